/*
 * Checks the director's scene stack and its timed transitions on a test device whose clock the
 * tests advance by hand. The first test follows stack depth and running scene through pushes, pops
 * and replacements until the application ends. The second renders at 64x64 and samples one pixel
 * during and after the transitions.
 */
#include <gtest/gtest.h>

#include "engine/DesktopShell.h"
#include "engine/Layer.h"
#include "tests/engine/TestApp.h"

using namespace engine;

TEST(Director, ReplacePushPopAndEnd) {
    auto device = enginetest::makeDevice([](Director& d) { return Scene::create(d); });
    Director& d = device->director();
    Scene* first = device->runningScene();
    auto second = Scene::create(d);
    // The next call takes ownership, so the address is kept for comparison.
    Scene* secondRaw = second.get();
    d.pushScene(std::move(second));
    EXPECT_EQ(device->runningScene(), secondRaw);
    EXPECT_EQ(d.sceneCount(), 2);
    d.popScene();
    EXPECT_EQ(device->runningScene(), first);
    auto third = Scene::create(d);
    Scene* thirdRaw = third.get();
    d.replaceSceneWithFade(std::move(third), 0.25);
    EXPECT_TRUE(d.isInTransition());
    // The incoming scene counts as running from the start of the fade, not from its end.
    EXPECT_EQ(device->runningScene(), thirdRaw);
    device->advance(0.25);
    EXPECT_FALSE(d.isInTransition());
    EXPECT_EQ(d.sceneCount(), 1);
    // Leaving a stack of overlays for a fresh scene releases every scene under them.
    d.pushScene(Scene::create(d));
    d.pushScene(Scene::create(d));
    auto fresh = Scene::create(d);
    Scene* freshRaw = fresh.get();
    d.replaceAllScenesWithFade(std::move(fresh), 0.25);
    device->advance(0.25);
    EXPECT_EQ(d.sceneCount(), 1);
    EXPECT_EQ(device->runningScene(), freshRaw);
    d.popScene();  // the last scene: the application ends
    EXPECT_TRUE(device->ended());
}

TEST(Director, FadeGoesThroughBlackAndCrossFadeBlends) {
    auto device = enginetest::makeDevice(
        [](Director& d) {
            auto s = Scene::create(d);
            s->addChild(LayerColor::create(d, {255, 255, 255, 255}));
            return s;
        },
        true, 64, 64);
    Director& d = device->director();
    auto red = [&d] {
        auto s = Scene::create(d);
        s->addChild(LayerColor::create(d, {255, 0, 0, 255}));
        return s;
    };
    d.replaceSceneWithFade(red(), 0.5);
    device->advance(0.25);  // half-way: black
    Rgba mid = device->pixel(10, 10);
    EXPECT_LT(mid.r + mid.g + mid.b, 30);
    // 0.25 + 0.3 goes past the 0.5 s duration, so red now stands alone.
    device->advance(0.3);
    EXPECT_EQ(device->pixel(10, 10).r, 255);
    EXPECT_EQ(device->pixel(10, 10).g, 0);

    auto white = Scene::create(d);
    white->addChild(LayerColor::create(d, {255, 255, 255, 255}));
    d.replaceSceneWithCrossFade(std::move(white), 0.5);
    device->advance(0.25);
    Rgba blend = device->pixel(10, 10);
    EXPECT_EQ(blend.r, 255);
    // Green rises from 0 in red to 255 in white, so half-way is about 128. Red is 255 in both
    // scenes and must not dip, as it would through black.
    EXPECT_NEAR(blend.g, 128, 12);
}
