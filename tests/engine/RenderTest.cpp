/*
 * Draws small scenes on a test device and checks the result at three levels: finished pixels, node
 * sizes and the individual draw calls. Most tests share one scene of a gradient, a blue box and a
 * red dot, whose positions double as the coordinates at which pixels are read. A device is built
 * from a function that returns the scene, and a frame has to run before its pixels mean anything.
 * Pixel coordinates start at the bottom left, with y growing upwards.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/Assets.h"
#include "engine/DrawLog.h"
#include "engine/DrawNode.h"
#include "engine/Label.h"
#include "engine/Layer.h"
#include "engine/RenderTexture.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "tests/engine/TestApp.h"

using namespace engine;

namespace {
// The box covers x 60 to 100 and y 50 to 70, and the dot reaches 10 around (240, 180). The tests
// read pixels at both centres and in the bare gradient at x = 5, so moving a shape means moving
// those reads too.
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
// The tolerance is inclusive and applies to each channel separately; alpha is not compared.
bool near(Rgba p, Rgba q, int tol = 3) {
    return std::abs(p.r - q.r) <= tol && std::abs(p.g - q.g) <= tol && std::abs(p.b - q.b) <= tol;
}
}  // namespace

TEST(Render, ScreenshotHasTheExpectedPixels) {
    auto device = enginetest::makeDevice(smallScene, true, 320, 240);
    device->frames(1);
    // The process id keeps test processes running at the same time from writing to the same file.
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
    // x = 105 is 5 past the box's right edge. The wide tolerance of 40 makes the check stricter
    // here, since even a bluish blend would count as near and fail.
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
            // The pointer is taken before the move below empties rt. It stays usable because the
            // node then belongs to the view, which the device keeps.
            shot = rt.get();
            // A fresh scene that shows only the snapshot.
            auto view = Scene::create(d);
            // The middle of the 320 by 240 view, so the snapshot lines up with it and the pixel
            // positions of the original scene still apply. That scene is gone once this function
            // returns, so the colours can only come from the capture.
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
    // Only lower bounds, because the exact width and height depend on the font the system
    // supplies.
    EXPECT_GT(free->getContentSize().width, 100);
    EXPECT_GT(free->getContentSize().height, 30);
    EXPECT_EQ(boxed->getContentSize(), (Size2{300, 200}));
    float before = free->getContentSize().width;
    free->setString("QUORVEL QUORVEL");
    // No frame runs between the change and this check, so setString has to update the size itself.
    EXPECT_GT(free->getContentSize().width, before * 1.5f);
}

// The draw log sees each call the renderer makes to SDL while it is attached, and nothing after.
TEST(Render, AttachedLogSeesTheFrameCalls) {
    auto device = enginetest::makeDevice(smallScene, true, 320, 240);
    device->frames(1);
    Renderer& r = *device->renderer();
    DrawLog log;
    DrawProbe::observe(r, &log);
    device->director().drawFrame();
    // Detached before the checks, since a failed ASSERT returns early and the log, declared after
    // the device, is destroyed before it.
    DrawProbe::observe(r, nullptr);
    // The gradient is a copy of its cached picture, the blue box a fill, the red dot geometry.
    int copies = 0, fills = 0, triangles = 0;
    for (const DrawCall& c : log.calls) {
        copies += c.kind == DrawCall::Copy;
        if (c.kind == DrawCall::Fill) {
            ++fills;
            EXPECT_EQ(c.color, (Rgba{0, 0, 255, 255}));
        }
        if (c.kind == DrawCall::Geometry) {
            triangles += c.vertexCount / 3;
            // Geometry calls refer to ranges of one shared vertex list, so each range has to end
            // inside it.
            ASSERT_LE(static_cast<size_t>(c.firstVertex + c.vertexCount), log.vertices.size());
        }
    }
    EXPECT_EQ(copies, 1);
    EXPECT_EQ(fills, 1);
    // A loose minimum, which leaves the renderer free to choose how finely it divides the circle.
    EXPECT_GE(triangles, 8);
    const size_t seen = log.calls.size();
    device->director().drawFrame();
    EXPECT_EQ(log.calls.size(), seen);
}
