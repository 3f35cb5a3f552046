// Shape nodes on the software renderer: pictures kept of their shapes, circles as fine as their
// size on the target needs.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/DrawLog.h"
#include "engine/DrawNode.h"
#include "engine/Layer.h"
#include "engine/RenderTexture.h"
#include "engine/Renderer.h"
#include "engine/testing/PictureCompare.h"
#include "tests/engine/TestApp.h"

using namespace engine;

namespace {
constexpr Color4F kBody{0.39f, 0.42f, 0.45f, 1}, kWindow{1, 0.91f, 0.24f, 1}, kBlack{0, 0, 0, 1};

// An opaque block with an outline, windows and a see-through shade over its top.
std::unique_ptr<DrawNode> block(float w, float h) {
    auto n = DrawNode::create(2);
    n->drawSolidRect({-w / 2, -h / 2}, {w / 2, h / 2}, kBody);
    n->drawRect({-w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}, {w / 2, -h / 2}, kBlack);
    n->drawSolidPoly({{-w / 2, h / 2 - 12}, {-w / 2, h / 2}, {w / 2, h / 2}}, {1, 1, 1, 0.125f});
    for (float x : {-w / 4, w / 4}) {
        n->drawSolidRect({x - 8, -8}, {x + 8, 8}, kWindow);
        n->drawRect({x - 8, -8}, {x + 8, 8}, kBlack);
    }
    return n;
}

struct Stage {
    DrawNode* node = nullptr;
    std::unique_ptr<engine::testing::Device> device;
    explicit Stage(std::function<std::unique_ptr<DrawNode>()> make) {
        device = enginetest::makeDevice(
            [&](Director& d) {
                auto scene = Scene::create(d);
                scene->addChild(LayerGradient::create(d, {225, 180, 90, 255}, {85, 75, 130, 255}, {0, -1}));
                node = scene->addChild(make(), 1);
                return scene;
            },
            true, 320, 240);
    }
    // The frame's pixels and the calls that drew it.
    std::vector<std::uint8_t> frame(DrawLog* log = nullptr) {
        Renderer& r = *device->renderer();
        DrawProbe::observe(r, log);
        device->director().drawFrame();
        DrawProbe::observe(r, nullptr);
        int w = 0, h = 0;
        return r.readPixels(w, h);
    }
    // The frame drawn with and without the node's picture.
    engine::testing::PictureDifference cachedAgainstShapes(engine::testing::PictureTolerance tolerance = {}) {
        node->setCached(true);
        frame();  // makes the picture
        std::vector<std::uint8_t> cached = frame();
        node->setCached(false);
        std::vector<std::uint8_t> shapes = frame();
        return engine::testing::comparePictures(cached.data(), shapes.data(), 320, 240, 320 * 4, tolerance);
    }
};

int count(const DrawLog& log, DrawCall::Kind kind) {
    int n = 0;
    for (const DrawCall& c : log.calls) n += c.kind == kind;
    return n;
}

int solidTriangles(const DrawLog& log) {
    int n = 0;
    for (const DrawCall& c : log.calls)
        if (c.kind == DrawCall::Geometry && !c.texture) n += c.vertexCount / 3;
    return n;
}
}  // namespace

// Wherever the block stands between pixels, its picture looks as its shapes do and is copied in
// one unblended call.
TEST(DrawNode, CachedBlockLooksAsItsShapesAndIsOneOpaqueCopy) {
    for (Point2 at : {Point2{160, 120}, Point2{160.25f, 120.5f}, Point2{99.5f, 140.75f},
                      Point2{200.8f, 80.2f}, Point2{-20.4f, 60.6f}}) {
        Stage stage([] { return block(90, 130); });
        stage.node->setPosition(at);
        EXPECT_TRUE(stage.cachedAgainstShapes().same()) << at.x << ", " << at.y;
        stage.node->setCached(true);
        stage.frame();  // makes the picture
        DrawLog log;
        stage.frame(&log);
        EXPECT_EQ(count(log, DrawCall::Copy), 2) << "the gradient and the block";
        for (const DrawCall& c : log.calls) EXPECT_TRUE(c.kind != DrawCall::Copy || !c.blend);
        EXPECT_EQ(count(log, DrawCall::Fill) + count(log, DrawCall::Geometry), 0);
    }
}

// Where the picture would be see-through, turned, faded or stretched in one direction, the
// shapes are drawn as they are: pixel for pixel as without a picture.
TEST(DrawNode, CachedShapesDrawnAsTheyAreWhereAPictureWouldNotDo) {
    struct Case {
        const char* what;
        std::function<std::unique_ptr<DrawNode>()> make;
    };
    const Case cases[] = {
        {"a disc leaves its corners see-through",
         [] {
             auto n = DrawNode::create();
             n->drawSolidCircle({0, 0}, 30, 0, 40, {1, 0, 0, 1});
             return n;
         }},
        {"turned",
         [] {
             auto n = block(90, 130);
             n->setRotation(20);
             return n;
         }},
        {"faded",
         [] {
             auto n = block(90, 130);
             n->setOpacity(128);
             return n;
         }},
    };
    for (const Case& c : cases) {
        Stage stage(c.make);
        stage.node->setPosition({150.3f, 110.6f});
        EXPECT_TRUE(stage.cachedAgainstShapes(engine::testing::PictureTolerance{0, 0, 0}).same()) << c.what;
    }
}

TEST(DrawNode, PictureFollowsChangedShapesAndScale) {
    Stage stage([] { return block(90, 130); });
    stage.node->setPosition({160, 120});
    stage.node->setCached(true);
    stage.frame();
    stage.node->clear();
    stage.node->drawSolidRect({-40, -40}, {40, 40}, {0, 0, 1, 1});
    stage.frame();
    EXPECT_EQ(stage.device->pixel(160, 120), (Rgba{0, 0, 255, 255}));
    stage.node->setScale(2);
    stage.frame();
    EXPECT_EQ(stage.device->pixel(160 + 70, 120), (Rgba{0, 0, 255, 255}));
    EXPECT_TRUE(stage.cachedAgainstShapes().same());
}

// A picture made while a render texture captures (captures nest) lands in the picture, and the
// capture goes on into its own texture.
TEST(DrawNode, PictureMadeDuringACapture) {
    RenderTexture* shot = nullptr;
    auto device = enginetest::makeDevice(
        [&](Director& d) {
            auto scene = Scene::create(d);
            scene->addChild(LayerGradient::create(d, {225, 180, 90, 255}, {85, 75, 130, 255}, {0, -1}));
            auto b = DrawNode::create();
            b->drawSolidRect({-40, -40}, {40, 40}, {0, 0, 1, 1});
            b->setCached(true);
            b->setPosition({80, 60});
            scene->addChild(std::move(b), 1);
            auto rt = RenderTexture::create(d, 320, 240);
            rt->begin();
            rt->visit(*scene);
            rt->end();
            shot = rt.get();
            auto view = Scene::create(d);
            rt->setPosition({160, 120});
            view->addChild(std::move(rt));
            return view;
        },
        true, 320, 240);
    device->frames(1);
    ASSERT_TRUE(shot->hasCapture());
    EXPECT_EQ(device->pixel(80, 60), (Rgba{0, 0, 255, 255}));
    const Rgba sky = device->pixel(240, 200);
    EXPECT_GT(sky.r, 150);
    EXPECT_EQ(sky.a, 255);
}

// A circle takes the segments its radius in pixels needs, up to those asked for, and looks like
// the circle of every segment asked for.
TEST(DrawNode, CirclesTakeTheirSegmentsFromTheirSizeOnTheTarget) {
    struct Case {
        float radius, scale;
        int atMost;  // segments at a quarter-pixel tolerance
    };
    for (const Case& c :
         {Case{6, 1, 11}, Case{6, 0.5f, 8}, Case{20, 1, 20}, Case{20, 3, 35}, Case{60, 1, 35}}) {
        Stage stage([&] {
            auto n = DrawNode::create();
            n->drawSolidCircle({0, 0}, c.radius, 0, 100, {1, 0, 0, 0.8f});
            n->setScale(c.scale);
            return n;
        });
        stage.node->setPosition({160.3f, 120.7f});
        DrawLog fine, exact;
        std::vector<std::uint8_t> few = stage.frame(&fine);
        stage.node->setCurveTolerance(0);
        std::vector<std::uint8_t> all = stage.frame(&exact);
        EXPECT_LE(solidTriangles(fine), c.atMost) << c.radius << " x " << c.scale;
        EXPECT_GE(solidTriangles(fine), c.atMost - 2) << c.radius << " x " << c.scale;
        EXPECT_EQ(solidTriangles(exact), 100);
        EXPECT_TRUE(engine::testing::comparePictures(few.data(), all.data(), 320, 240, 320 * 4).same());
    }
}
