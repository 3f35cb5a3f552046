/*
 * Drives the real game scene on a headless device and checks its state directly: the helicopter's
 * three-slot status history, the reset at initialisation, the switch from menu to run, the
 * snapshot and the delayed notice board. Each test builds its own device, so stored values and
 * scenes do not carry over between tests. The scene is reached through the splash and title, after
 * which tests either tap "play" or call its methods themselves. Time moves only when a test
 * advances the device, which lets a check fall between a call and its delayed effect.
 */
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "engine/Sprite.h"

#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Physics.h"
#include "engine/RenderTexture.h"
#include "tests/support/GameFixture.h"

// The rule behind the table: if two or more slots hold s, all three become s. If S0 alone holds
// it, the result is s, s, old S1, so {2, 0, 1} + 2 gives {2, 2, 0}. Otherwise S0 drops out, the
// rest move down and s goes last: {0, 1, 2} + 1 gives {1, 2, 1}.
TEST(GameScene, StatusHistoryRule) {
    struct Case {
        int before[3];
        int s;
        int after[3];
    };
    // By which slots already hold s: all three; S0 and S1; S0 and S2; S1 and S2; S0 alone; S1
    // alone; S2 alone; none.
    const Case cases[] = {
        {{2, 2, 2}, 2, {2, 2, 2}}, {{2, 2, 0}, 2, {2, 2, 2}}, {{2, 1, 2}, 2, {2, 2, 2}},
        {{1, 2, 2}, 2, {2, 2, 2}}, {{0, 1, 1}, 1, {1, 1, 1}}, {{2, 0, 1}, 2, {2, 2, 0}},
        {{1, 0, 2}, 1, {1, 1, 0}}, {{0, 1, 2}, 1, {1, 2, 1}}, {{2, 0, 1}, 0, {0, 1, 0}},
        {{0, 0, 1}, 1, {0, 1, 1}}, {{1, 1, 1}, 0, {1, 1, 0}}, {{0, 0, 0}, 1, {0, 0, 1}},
        {{0, 1, 0}, 2, {1, 0, 2}},
    };
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    for (const Case& c : cases) {
        // Overwrites the whole history, so one scene serves all cases and none depends on the case
        // before it.
        std::copy(c.before, c.before + 3, gs->heliStatus);
        gs->setHeliStatus(c.s);
        EXPECT_EQ(std::vector<int>(gs->heliStatus, gs->heliStatus + 3),
                  std::vector<int>(c.after, c.after + 3))
            << c.before[0] << c.before[1] << c.before[2] << " + " << c.s;
    }
}

// Shot victims, zombie contacts and pick-ups, made by real contacts in a run, fill the history
// by the rule: one status held by one slot takes a second one, so no three alike come of
// alternating ones.
TEST(GameScene, StatusHistoryFollowsThePlayersContacts) {
    // A shot victim records status 1, a zombie contact 2 and a picked-up victim 0.
    enum Step { Shoot, Zombie, PickUp };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::array<int, 3>> after;  // the history after each step
    };
    // In the first case the third step meets {0, 1, 2}, where S1 alone holds 1, so it shifts to
    // {1, 2, 1}: two alike, not three. The pick-up then pushes a 0 in, giving {2, 1, 0}.
    const Case cases[] = {
        {"shot victims",
         {Shoot, Zombie, Shoot, PickUp, Shoot},
         {{0, 0, 1}, {0, 1, 2}, {1, 2, 1}, {2, 1, 0}, {1, 0, 1}}},
        {"zombie contacts",
         {Zombie, Shoot, Zombie, PickUp, Zombie},
         {{0, 0, 2}, {0, 2, 1}, {2, 1, 2}, {1, 2, 0}, {2, 0, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto device = gametest::makeDevice(gametest::headless());
        gametest::skipLessons(*device);
        GameScene* gs = gametest::launchToMenu(*device);
        const engine::Point2 play = gs->gui.preBtns[0].unpressed->getPosition();
        device->tap(play.x, play.y);
        // Has to follow the tap on "play", since starting the run is what schedules this spawner.
        gs->unschedule(&GameScene::obs_spawn);  // nothing else comes near
        Obstacles& obs = gs->obstacles;
        engine::Sprite* heli = gs->helicopter.heliBody[gs->helicopter.currentSelected];
        const engine::Size2 hull = heli->getContentSize();
        int next = 0;  // a fresh pool sprite for every step
        for (size_t i = 0; i < c.steps.size(); ++i) {
            SCOPED_TRACE(i);
            const int n = next++;
            if (c.steps[i] == Shoot) {
                // Ahead of the gun, a little below it: the helicopter sinks while it fires.
                const engine::Point2 gun =
                    heli->getPosition() + engine::Point2{hull.width / 4, -hull.height / 4};
                // Placed anew from the helicopter's current position at each step, because it
                // moves between steps.
                obs.victims[n]->setPosition(gun + engine::Point2{300, -30});
                device->touchBegin(1, 1500, 500);
                // Gives the shot up to 120 frames, 2 s, to land. A victim that is hit goes back to
                // the hidden point, which ends the wait early.
                for (int f = 0; f < 120 && obs.victims[n]->getPosition() != obs.hiddenPoint(); ++f)
                    device->frames(1);
                // Ends the fire before the next step, so that a later victim meant for picking up
                // is not shot instead.
                device->touchEnd(1, 1500, 500);
                device->frames(1);
                ASSERT_EQ(obs.victims[n]->getPosition(), obs.hiddenPoint()) << "the victim was shot";
            } else {
                // Victims serve both kinds of step: hit by a shot they record 1, touched by the
                // helicopter 0.
                engine::Sprite* actor = c.steps[i] == Zombie ? obs.zombies[n] : obs.victims[n];
                actor->setPosition(heli->getPosition());
                device->frames(2);
                ASSERT_NE(actor->getPosition(), heli->getPosition()) << "the helicopter touched it";
            }
            EXPECT_EQ((std::array<int, 3>{gs->heliStatus[0], gs->heliStatus[1], gs->heliStatus[2]}),
                      c.after[i]);
        }
        // Three equal slots are what the history must not reach here; the missile, the lost
        // control and the text are the visible signs of a penalty.
        EXPECT_FALSE(gs->isScheduled(&GameScene::heli_punishmentMissile)) << "no punishment";
        EXPECT_TRUE(gs->isHeliControllable) << "not infected";
        for (const auto& info : device->nodes()) EXPECT_NE(info.text, "PUNISHMENT!!!");
    }
}

TEST(GameScene, InitialisationResetsTheRunAndBlocksTouchesBriefly) {
    auto device = gametest::makeDevice(gametest::headless());
    // Leftovers of an earlier run, so that the zeros below prove a reset rather than an empty
    // store.
    device->store().setInt("CURRENT SCORE", 77);
    device->store().setInt("CURRENT COINS", 5);
    device->store().setInt("IS TUTORIAL NEEDED 1", 0);
    device->launch();
    // Stops short of the menu and goes on frame by frame, because the touch block lasts at most
    // 0.1 s and launchToMenu would advance past it.
    device->advance(4.0);
    // The game scene is created at 4.0 s (after the title) and the frame in which it arrives.
    while (!gametest::gameScene(*device)) device->frames(1);
    GameScene* gs = gametest::gameScene(*device);
    EXPECT_EQ(device->store().getInt("CURRENT SCORE"), 0);
    EXPECT_EQ(device->store().getInt("CURRENT COINS"), 0);
    EXPECT_TRUE(gs->isTutorialPending);  // the second lesson is still due
    EXPECT_FALSE(gs->isTouchable);
    // The background spawner already runs behind the menu, while obstacles wait for startGame.
    EXPECT_TRUE(gs->isScheduled(&GameScene::obs_spawnBG));
    EXPECT_FALSE(gs->isScheduled(&GameScene::obs_spawn));
    ASSERT_NE(gs->getScene()->getPhysicsWorld(), nullptr);
    EXPECT_EQ(gs->getScene()->getPhysicsWorld()->getGravity(), (engine::Point2{0, 0}));
    device->advance(0.1);
    EXPECT_TRUE(gs->isTouchable);
    EXPECT_FALSE(gs->isGameStarted);
    // One listener is set at a time: the menu's here, the run's after startGame.
    EXPECT_NE(gs->menuTouchListener, nullptr);
    EXPECT_EQ(gs->runTouchListener, nullptr);
}

TEST(GameScene, StartGameStoresTheTimeAndSwitchesToTheRunListener) {
    auto device = gametest::makeDevice(gametest::headless());
    gametest::skipLessons(*device);
    GameScene* gs = gametest::launchToMenu(*device);
    // Called directly, with no frame in between, so the stored start time must equal the device's
    // clock exactly.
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
    // headless() turns rendering off, but this test reads real pixels back.
    options.render = true;
    auto device = gametest::makeDevice(options);
    GameScene* gs = gametest::launchToMenu(*device);
    auto shot = gs->getRenTex();
    EXPECT_EQ(shot->pixelWidth(), 1280);
    EXPECT_EQ(shot->pixelHeight(), 720);
    // The centre of a 1280 x 720 screen, so the picture covers it from edge to edge.
    EXPECT_EQ(shot->getPosition(), (engine::Point2{640, 360}));
    EXPECT_TRUE(shot->hasCapture());
    std::vector<std::uint8_t> px = shot->readPixels();
    // Four bytes per pixel, rows from the top, so px[0] to px[2] are the colour of the top left
    // pixel.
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
    // The new notice is only remembered at first; touches stay blocked until gui_showNoticeBoard
    // has run after the 0.1 s delay.
    EXPECT_EQ(gs->pendingNotice, "not enough");
    EXPECT_FALSE(gs->isTouchable);
    EXPECT_TRUE(gs->isScheduled(&GameScene::gui_showNoticeBoard));
    device->advance(0.1);
    EXPECT_TRUE(gs->isTouchable);
    // The callback is a one-off: it is no longer scheduled once the board has been shown.
    EXPECT_FALSE(gs->isScheduled(&GameScene::gui_showNoticeBoard));
}
