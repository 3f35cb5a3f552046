#include <gtest/gtest.h>

#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Physics.h"
#include "engine/RenderTexture.h"
#include "tests/game/GameFixture.h"

TEST(GameScene, StatusHistoryRule) {
    struct Case {
        int before[3];
        int s;
        int after[3];
    };
    const Case cases[] = {
        {{0, 0, 0}, 1, {0, 0, 1}}, {{0, 0, 1}, 1, {0, 1, 1}}, {{0, 1, 1}, 1, {1, 1, 1}},
        {{1, 1, 1}, 0, {1, 1, 0}}, {{2, 0, 1}, 2, {2, 2, 0}}, {{1, 0, 2}, 1, {1, 1, 0}},
        {{0, 1, 2}, 1, {2, 1, 1}}, {{2, 2, 0}, 2, {2, 2, 2}}, {{2, 1, 2}, 2, {2, 2, 2}},
        {{1, 2, 2}, 2, {2, 2, 2}}, {{2, 2, 2}, 2, {2, 2, 2}}, {{0, 1, 0}, 2, {1, 0, 2}},
    };
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    for (const Case& c : cases) {
        std::copy(c.before, c.before + 3, gs->heliStatus);
        gs->setHeliStatus(c.s);
        EXPECT_EQ(std::vector<int>(gs->heliStatus, gs->heliStatus + 3),
                  std::vector<int>(c.after, c.after + 3))
            << c.before[0] << c.before[1] << c.before[2] << " + " << c.s;
    }
}

TEST(GameScene, InitialisationResetsTheRunAndBlocksTouchesBriefly) {
    auto device = gametest::makeDevice(gametest::headless());
    device->store().setInt("CURRENT SCORE", 77);
    device->store().setInt("CURRENT COINS", 5);
    device->store().setInt("IS TUTORIAL NEEDED 1", 0);
    device->launch();
    device->advance(4.0);
    // The game scene is created at 4.0 s (after the title) and the frame in which it arrives.
    while (!gametest::gameScene(*device)) device->frames(1);
    GameScene* gs = gametest::gameScene(*device);
    EXPECT_EQ(device->store().getInt("CURRENT SCORE"), 0);
    EXPECT_EQ(device->store().getInt("CURRENT COINS"), 0);
    EXPECT_TRUE(gs->isTutorialPending);  // the second lesson is still due
    EXPECT_FALSE(gs->isTouchable);
    EXPECT_TRUE(gs->isScheduled(&GameScene::obs_spawnBG));
    EXPECT_FALSE(gs->isScheduled(&GameScene::obs_spawn));
    ASSERT_NE(gs->getScene()->getPhysicsWorld(), nullptr);
    EXPECT_EQ(gs->getScene()->getPhysicsWorld()->getGravity(), (engine::Point2{0, 0}));
    device->advance(0.1);
    EXPECT_TRUE(gs->isTouchable);
    EXPECT_FALSE(gs->isGameStarted);
    EXPECT_NE(gs->menuTouchListener, nullptr);
    EXPECT_EQ(gs->runTouchListener, nullptr);
}

TEST(GameScene, StartGameStoresTheTimeAndSwitchesToTheRunListener) {
    auto device = gametest::makeDevice(gametest::headless());
    gametest::skipLessons(*device);
    GameScene* gs = gametest::launchToMenu(*device);
    gs->startGame();
    EXPECT_EQ(device->store().getInt("START TIME"), device->wallClock());
    EXPECT_TRUE(gs->isGameStarted);
    EXPECT_EQ(gs->menuTouchListener, nullptr);
    EXPECT_NE(gs->runTouchListener, nullptr);
    EXPECT_TRUE(gs->isScheduled(&GameScene::obs_spawn));
    int score = device->store().getInt("CURRENT SCORE");
    device->advance(1.0);
    EXPECT_EQ(device->store().getInt("CURRENT SCORE"), score + 10);  // a point every 0.1 s
}

TEST(GameScene, SnapshotCoversExactlyTheVisibleArea) {
    auto options = gametest::headless(1280, 720);
    options.render = true;
    auto device = gametest::makeDevice(options);
    GameScene* gs = gametest::launchToMenu(*device);
    auto shot = gs->getRenTex();
    EXPECT_EQ(shot->pixelWidth(), 1280);
    EXPECT_EQ(shot->pixelHeight(), 720);
    EXPECT_EQ(shot->getPosition(), (engine::Point2{640, 360}));
    EXPECT_TRUE(shot->hasCapture());
    std::vector<std::uint8_t> px = shot->readPixels();
    ASSERT_EQ(px.size(), 1280u * 720 * 4);
    // The top row is the amber end of the sky.
    EXPECT_NEAR(px[0], 225, 4);
    EXPECT_NEAR(px[1], 180, 4);
    EXPECT_NEAR(px[2], 90, 4);
}

TEST(GameScene, NoticeChangeClosesAtOnceAndOpensAfterTheDelay) {
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    gs->gui_noticeBoardChange("payment", "not enough", 0.1f);
    EXPECT_EQ(gs->pendingNotice, "not enough");
    EXPECT_FALSE(gs->isTouchable);
    EXPECT_TRUE(gs->isScheduled(&GameScene::gui_showNoticeBoard));
    device->advance(0.1);
    EXPECT_TRUE(gs->isTouchable);
    EXPECT_FALSE(gs->isScheduled(&GameScene::gui_showNoticeBoard));
}
