// The autopilot the robustness tests and the benchmarks play with: it flies as a fair player
// would, inside the play area and without shooting survivors, and keeps a run going.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/KeyValueStore.h"
#include "engine/Sprite.h"
#include "scenes/GameOverScene.h"
#include "scenes/TutorialScene.h"
#include "tests/support/Autopilot.h"
#include "tests/support/GameFixture.h"

namespace {
constexpr double kMinute = 60;
}

TEST(Autopilot, FliesAMinuteInsideThePlayAreaWithoutShootingASurvivor) {
    // Three different cities: the buildings and what they carry follow the wall clock.
    for (std::int64_t clock : {1700000000LL, 1700001234LL, 1700005555LL}) {
        SCOPED_TRACE(clock);
        engine::testing::DeviceOptions options = gametest::headless();
        options.wallClockStart = clock;
        auto device = gametest::makeDevice(options);
        gametest::skipLessons(*device);
        gametest::launchToMenu(*device);
        gametest::Autopilot pilot(*device);
        ASSERT_TRUE(pilot.tapPlay());
        GameScene* gs = pilot.run();
        ASSERT_NE(gs, nullptr);
        engine::Sprite* body = gs->helicopter.heliBody[gs->helicopter.currentSelected];
        const float U = 120 * gs->tool.scaleRate();
        const float top = gs->tool.visibleCenter().y + 6 * U, bottom = top - 12 * U;

        float low = top, high = bottom;
        bool shotASurvivor = false;
        for (int frame = 0; frame < kMinute * 60; ++frame) {
            pilot.frame();
            ASSERT_EQ(gametest::gameScene(*device), gs) << "wrecked after " << frame / 60.0 << " s";
            ASSERT_TRUE(gs->isHeliAlive) << "wrecked after " << frame / 60.0 << " s";
            low = std::min(low, body->getPositionY());
            high = std::max(high, body->getPositionY());
            shotASurvivor =
                shotASurvivor || std::count(std::begin(gs->heliStatus), std::end(gs->heliStatus), 1);
        }
        const float half = body->getContentSize().height / 2;
        EXPECT_GT(low - half, bottom);
        EXPECT_LT(high + half, top);
        EXPECT_FALSE(shotASurvivor) << "no survivor shot: no red penalty light";
        EXPECT_GT(device->store().getInt("CURRENT SCORE"), 600) << "kills on top of the time";
        EXPECT_GT(device->store().getInt("CURRENT COINS"), 0) << "survivors picked up";
        EXPECT_GT(pilot.counts().climbs, 10);
        EXPECT_GT(pilot.counts().triggers, 0);
        EXPECT_GT(pilot.counts().heldFire, 0);
    }
}

TEST(Autopilot, TapsTheLessonsAwayAndKeepsOffTheScreensAfterTheRun) {
    auto device = gametest::makeDevice(gametest::headless());
    gametest::launchToMenu(*device);  // a new player: four lessons at the start of the run
    gametest::Autopilot pilot(*device);
    ASSERT_TRUE(pilot.tapPlay());
    pilot.play(30);
    EXPECT_EQ(pilot.counts().lessonTaps, 4);
    EXPECT_EQ(device->findNode<TutorialScene>(), nullptr);
    ASSERT_NE(pilot.run(), nullptr) << "the run goes on after the lessons";

    // Left alone the helicopter soon sinks into a building; the autopilot's fingers stay off the
    // game-over scene and the menu after it.
    for (int i = 0; i < 60 * kMinute && !device->findNode<GameOverScene>(); ++i) device->frames(1);
    ASSERT_NE(device->findNode<GameOverScene>(), nullptr);
    const int coins = device->store().getInt("TOTAL COINS") + device->store().getInt("CURRENT COINS");
    for (int i = 0; i < 60 * 9; ++i) pilot.frame();
    GameScene* menu = gametest::gameScene(*device);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->gui.screen, "main menu");
    EXPECT_EQ(pilot.run(), nullptr);
    EXPECT_EQ(device->store().getInt("TOTAL COINS"), coins);
}
