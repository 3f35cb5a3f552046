// The software renderer's shortcuts against SDL used plainly (engine/SoftwareFills.cpp).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/DrawLog.h"
#include "engine/DrawNode.h"
#include "engine/Layer.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "tests/engine/TestApp.h"

using namespace engine;

// The renderer's shortcuts (opaque draws unblended, draws merged, solid shapes turned into
// fills the way SDL's software renderer would take them, draws off the frame skipped) leave every
// pixel as SDL alone draws it: shapes at odd positions, turned, see-through, partly and wholly off
// the frame, over a gradient, with pictures between them.
TEST(SoftwareFills, ShortcutsDrawTheSamePixelsAsPlainSdl) {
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
    DrawProbe::setPlain(r, true);
    device->director().drawFrame();
    std::vector<std::uint8_t> plain = r.readPixels(w, h);
    DrawProbe::setPlain(r, false);
    ASSERT_EQ(fast.size(), plain.size());
    size_t differing = 0;
    for (size_t i = 0; i < fast.size(); i += 4) differing += !std::equal(&fast[i], &fast[i] + 4, &plain[i]);
    EXPECT_EQ(differing, 0u);
}
