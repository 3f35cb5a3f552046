#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/Assets.h"
#include "engine/DrawNode.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/RenderTexture.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "tests/engine/TestApp.h"

using namespace engine;

namespace {
std::unique_ptr<Scene> smallScene(Director& d) {
    auto scene = Scene::create(d);
    scene->addChild(LayerGradient::create(d, {225, 180, 90, 255}, {85, 75, 130, 255}, {0, -1}));
    auto box = DrawNode::create(2);
    box->drawSolidRect({-20, -10}, {20, 10}, {0, 0, 1, 1});
    box->setPosition({80, 60});
    scene->addChild(std::move(box), 1);
    auto dot = DrawNode::create();
    dot->drawSolidCircle({0, 0}, 10, 0, 40, {1, 0, 0, 1});
    dot->setPosition({240, 180});
    scene->addChild(std::move(dot), 2);
    return scene;
}
bool near(Rgba p, Rgba q, int tol = 3) {
    return std::abs(p.r - q.r) <= tol && std::abs(p.g - q.g) <= tol && std::abs(p.b - q.b) <= tol;
}
}  // namespace

TEST(Render, ScreenshotHasTheExpectedPixels) {
    auto device = enginetest::makeDevice(smallScene, true, 320, 240);
    device->frames(1);
    std::string png = ::testing::TempDir() + "quorvel_render_test_" + std::to_string(::getpid()) + ".png";
    ASSERT_TRUE(device->screenshot(png));
    int w = 0, h = 0;
    ASSERT_TRUE(readPngSize(png, w, h));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    std::filesystem::remove(png);
    // Gradient: amber at the top, purple at the bottom.
    EXPECT_TRUE(near(device->pixel(5, 239), {225, 180, 90, 255}, 4));
    EXPECT_TRUE(near(device->pixel(5, 0), {85, 75, 130, 255}, 4));
    EXPECT_TRUE(near(device->pixel(80, 60), {0, 0, 255, 255}));
    EXPECT_TRUE(near(device->pixel(240, 180), {255, 0, 0, 255}));
    // Just outside the rectangle is sky again.
    Rgba outside = device->pixel(80 + 25, 60);
    EXPECT_FALSE(near(outside, {0, 0, 255, 255}, 40));
}

TEST(Render, RenderTextureCapturesWhatWasDrawn) {
    RenderTexture* shot = nullptr;
    auto device = enginetest::makeDevice(
        [&](Director& d) {
            auto scene = smallScene(d);
            auto rt = RenderTexture::create(d, 320, 240);
            rt->begin();
            rt->visit(*scene);
            rt->end();
            shot = rt.get();
            // A fresh scene that shows only the snapshot.
            auto view = Scene::create(d);
            rt->setPosition({160, 120});
            view->addChild(std::move(rt));
            return view;
        },
        true, 320, 240);
    device->frames(1);
    ASSERT_TRUE(shot->hasCapture());
    EXPECT_TRUE(near(device->pixel(80, 60), {0, 0, 255, 255}));
    EXPECT_TRUE(near(device->pixel(240, 180), {255, 0, 0, 255}));
    EXPECT_TRUE(near(device->pixel(5, 239), {225, 180, 90, 255}, 4));
}

TEST(Render, LabelSizesFollowTheTextAndDimensions) {
    Label* free = nullptr;
    Label* boxed = nullptr;
    auto device = enginetest::makeDevice([&](Director& d) {
        auto scene = Scene::create(d);
        free = scene->addChild(Label::createWithSystemFont(d, "QUORVEL", "", 40));
        boxed = scene->addChild(Label::createWithSystemFont(d, "QUORVEL", "", 40, {300, 200},
                                                            TextHAlign::Center, TextVAlign::Center));
        return scene;
    });
    EXPECT_GT(free->getContentSize().width, 100);
    EXPECT_GT(free->getContentSize().height, 30);
    EXPECT_EQ(boxed->getContentSize(), (Size2{300, 200}));
    float before = free->getContentSize().width;
    free->setString("QUORVEL QUORVEL");
    EXPECT_GT(free->getContentSize().width, before * 1.5f);
}

// The renderer's shortcuts (opaque draws unblended, draws merged, solid shapes turned into
// fills the way SDL's software renderer would take them, draws off the frame skipped) leave every
// pixel as SDL alone draws it: shapes at odd positions, turned, see-through, partly and wholly off
// the frame, over a gradient, with pictures between them.
TEST(Render, ShortcutsDrawTheSamePixelsAsPlainSdl) {
    auto build = [](Director& d) {
        auto scene = Scene::create(d);
        scene->addChild(LayerGradient::create(d, {225, 180, 90, 255}, {85, 75, 130, 255}, {0, -1}));
        unsigned seed = 12345;
        auto next = [&seed](float lo, float hi) {
            seed = seed * 1103515245u + 12345u;
            return lo + (hi - lo) * static_cast<float>((seed >> 8) & 0xffff) / 65535.0f;
        };
        for (int i = 0; i < 60; ++i) {
            auto shape = DrawNode::create(next(1, 4));
            const float w = next(4, 80), h = next(4, 80);
            const Color4F fill{next(0, 1), next(0, 1), next(0, 1), i % 3 == 0 ? next(0.1f, 0.9f) : 1.0f};
            shape->drawSolidRect({-w / 2, -h / 2}, {w / 2, h / 2}, fill);
            shape->drawRect({-w / 2, -h / 2}, {w / 2, h / 2}, {0, 0, 0, 1});
            shape->drawRect({-w / 4, h / 4}, {-w / 2, -h / 4}, {1, 1, 1, i % 2 ? 1.0f : 0.5f});
            shape->drawSolidPoly({{-w / 2, h / 2 - 3}, {-w / 2, h / 2}, {w / 2, h / 2}}, {0, 0, 0, 0.125f});
            if (i % 4 == 0)
                shape->drawSolidCircle({0, 0}, w / 3, 0, 12 + i % 7, {1, 0, 0, i % 8 ? 1.0f : 0.4f});
            if (i % 5 == 0) shape->drawLine({-w, -h}, {w, h}, {0, 1, 0, 1});
            shape->setPosition(next(-100, 420), next(-100, 340));
            if (i % 6 == 5) shape->setRotation(next(-40, 40));
            if (i % 9 == 4) shape->setScale(next(0.5f, 1.5f));
            scene->addChild(std::move(shape), i % 3);
            if (i % 7 == 0) {
                auto coin = Sprite::create(d, "ITEMS/coin_1.png");
                coin->setPosition(next(-40, 360), next(-40, 280));
                coin->setRotation(i % 2 ? next(-30, 30) : 0);
                scene->addChild(std::move(coin), i % 3);
            }
        }
        return scene;
    };
    auto device = enginetest::makeDevice(build, true, 320, 240);
    device->frames(1);
    Renderer& r = *device->renderer();
    int w = 0, h = 0;
    device->director().drawFrame();
    std::vector<std::uint8_t> fast = r.readPixels(w, h);
    r.setPlain(true);
    device->director().drawFrame();
    std::vector<std::uint8_t> plain = r.readPixels(w, h);
    r.setPlain(false);
    ASSERT_EQ(fast.size(), plain.size());
    size_t differing = 0;
    for (size_t i = 0; i < fast.size(); i += 4) differing += !std::equal(&fast[i], &fast[i] + 4, &plain[i]);
    EXPECT_EQ(differing, 0u);
}
