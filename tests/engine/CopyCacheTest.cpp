// Pictures the software renderer keeps stretched and tinted (engine/CopyCache.cpp), against SDL
// stretching and tinting them on every copy.
#include <gtest/gtest.h>

#include <vector>

#include "engine/DrawLog.h"
#include "engine/DrawNode.h"
#include "engine/Layer.h"
#include "engine/RenderTexture.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "engine/testing/PictureCompare.h"
#include "tests/engine/TestApp.h"

using namespace engine;

TEST(CopyCache, KeptCopiesLookAsSdlDrawsThemEveryTime) {
    std::vector<Sprite*> coins;
    auto device = enginetest::makeDevice(
        [&](Director& d) {
            auto scene = Scene::create(d);
            scene->addChild(LayerGradient::create(d, {225, 180, 90, 255}, {85, 75, 130, 255}, {0, -1}));
            for (int i = 0; i < 12; ++i) {
                auto coin = Sprite::create(d, "ITEMS/coin_1.png");
                coin->setPosition(30.0f + 24.3f * i, 40.0f + 15.7f * i);
                coin->setContentSize(coin->getContentSize() * (0.4f + 0.13f * i));
                if (i % 3 == 1) coin->setColor({255, 120, 40});
                if (i % 4 == 2) coin->setOpacity(127);
                coin->setFlippedX(i % 5 == 3);
                coins.push_back(scene->addChild(std::move(coin), 1));
            }
            return scene;
        },
        true, 320, 240);
    device->frames(2);  // a tint is kept from its second copy
    Renderer& r = *device->renderer();
    DrawLog log;
    DrawProbe::observe(r, &log);
    device->director().drawFrame();
    DrawProbe::observe(r, nullptr);
    int w = 0, h = 0;
    std::vector<std::uint8_t> kept = r.readPixels(w, h);
    DrawProbe::setPlain(r, true);
    device->director().drawFrame();
    std::vector<std::uint8_t> plain = r.readPixels(w, h);
    DrawProbe::setPlain(r, false);
    // Stretched alike, so no edge moves; SDL's plain blend and its tinting blend round apart by a
    // level or two.
    auto d = engine::testing::comparePictures(kept.data(), plain.data(), w, h, w * 4,
                                              engine::testing::PictureTolerance{3, 0, 0});
    EXPECT_TRUE(d.same()) << d.beyond << " pixels, up to " << d.largest;
    // Every coin is copied untinted from a kept picture.
    int copies = 0;
    for (const DrawCall& c : log.calls) {
        if (c.kind != DrawCall::Copy || c.w >= 100) continue;
        ++copies;
        EXPECT_EQ(c.color, (Rgba{255, 255, 255, 255}));
    }
    EXPECT_EQ(copies, 12);
}

// A capture drawn stretched shows what it holds now, not what it held when its copy was kept.
TEST(CopyCache, RecapturedPictureIsNotShownStale) {
    RenderTexture* shot = nullptr;
    DrawNode* square = nullptr;
    auto device = enginetest::makeDevice(
        [&](Director& d) {
            auto scene = Scene::create(d);
            auto s = DrawNode::create();
            s->drawSolidRect({0, 0}, {100, 100}, {1, 0, 0, 1});
            square = s.get();
            auto rt = RenderTexture::create(d, 100, 100);
            rt->setPosition({160, 120});
            rt->setContentSize({150, 150});
            shot = scene->addChild(std::move(rt));
            scene->addChild(std::move(s))->setVisible(false);
            return scene;
        },
        true, 320, 240);
    auto capture = [&] {
        square->setVisible(true);
        shot->begin();
        shot->visit(*square);
        shot->end();
        square->setVisible(false);
        device->frames(1);
    };
    capture();
    EXPECT_EQ(device->pixel(160, 120), (Rgba{255, 0, 0, 255}));
    square->clear();
    square->drawSolidRect({0, 0}, {100, 100}, {0, 0, 1, 1});
    capture();
    EXPECT_EQ(device->pixel(160, 120), (Rgba{0, 0, 255, 255}));
}
