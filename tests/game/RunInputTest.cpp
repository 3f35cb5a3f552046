// The game scene's input during a run: the two halves of the screen, the pause button and the
// back key, driven with touches as a player would.
#include <gtest/gtest.h>

#include "engine/KeyValueStore.h"
#include "engine/Physics.h"
#include "engine/Sprite.h"
#include "tests/game/GameFixture.h"

using engine::testing::AudioEvent;

namespace {
struct RunRig {
    std::unique_ptr<engine::testing::Device> device = gametest::makeDevice(gametest::headless());
    GameScene* gs = nullptr;
    float w = 1920, h = 1080;

    explicit RunRig(bool tutorialPending = false) {
        if (!tutorialPending) {
            device->store().setInt("IS TUTORIAL NEEDED 1", 0);
            device->store().setInt("IS TUTORIAL NEEDED 2", 0);
        }
        gs = gametest::launchToMenu(*device);
        engine::Point2 play = gs->gui.preBtns[0].unpressed->getPosition();
        device->tap(play.x, play.y);
        device->frames(1);
    }
    engine::Point2 velocity() const { return gs->helicopter.heliPhysicsBody->getVelocity(); }
    bool firing() const { return gs->isScheduled(&GameScene::heli_fire); }
    void begin(float x, float y = 500) {
        device->touchBegin(1, x, y);
        device->frames(1);
    }
    void end(float x, float y = 500) {
        device->touchEnd(1, x, y);
        device->frames(1);
    }
};
}  // namespace

TEST(RunInput, PlayStartsTheRunAndTheLeftHalfFlies) {
    RunRig run;
    ASSERT_TRUE(run.gs->isGameStarted);
    EXPECT_EQ(run.gs->gui.screen, "game");
    EXPECT_EQ(run.velocity(), (engine::Point2{0, -125}));
    run.begin(100);
    EXPECT_EQ(run.velocity(), (engine::Point2{0, 250}));
    run.end(100);
    EXPECT_EQ(run.velocity(), (engine::Point2{0, -125}));
}

TEST(RunInput, HalvesTable) {
    struct Case {
        const char* what;
        float from, to;
        bool firingAfterBegin, firingAfterEnd;
        float vyAfterEnd;
    };
    const float mid = 960;
    const Case cases[] = {
        {"the dividing line fires", mid, mid, true, false, -125},
        {"right half fires while held", 1500, 1500, true, false, -125},
        {"left then right stops nothing and does not fall", 100, 1500, false, false, 250},
        {"right then left falls and keeps firing", 1500, 100, true, true, -125},
    };
    for (const Case& c : cases) {
        RunRig run;
        run.begin(c.from);
        EXPECT_EQ(run.firing(), c.firingAfterBegin) << c.what;
        run.end(c.to);
        EXPECT_EQ(run.firing(), c.firingAfterEnd) << c.what;
        EXPECT_EQ(run.velocity().y, c.vyAfterEnd) << c.what;
    }
}

TEST(RunInput, AnInfectedHelicopterIgnoresBeginningsButNotEndings) {
    RunRig run;
    run.begin(1500);
    ASSERT_TRUE(run.firing());
    run.gs->isHeliControllable = false;
    run.end(1500);
    EXPECT_FALSE(run.firing());
    run.begin(1500);
    EXPECT_FALSE(run.firing());
    run.end(1500);
    run.begin(100);
    EXPECT_EQ(run.velocity().y, -125);
}

TEST(RunInput, PauseButtonAndBackKeyPauseOnceTheLessonsAreOver) {
    RunRig run;
    engine::Point2 pause = run.gs->gui.boards[run.gs->gui.btns[0].face].pos;
    run.begin(1500);
    run.device->touchBegin(2, pause.x, pause.y);
    run.device->frames(1);
    run.device->touchEnd(2, pause.x, pause.y);
    run.device->frames(1);
    EXPECT_FALSE(run.gs->isTouchable);
    EXPECT_FALSE(run.firing());
    EXPECT_TRUE(run.gs->isScheduled(&GameScene::goToPauseScene));
    int fan = run.device->store().getInt("ID FAN SOUND");
    run.device->advance(0.1);
    EXPECT_FALSE(run.device->recordingAudio().isPlaying("SOUNDS/fan.mp3")) << fan;

    RunRig second;
    size_t sounds = second.device->audio().size();
    second.device->backKey();
    second.device->frames(1);
    EXPECT_TRUE(second.gs->isScheduled(&GameScene::goToPauseScene));
    ASSERT_GT(second.device->audio().size(), sounds);
    EXPECT_EQ(second.device->audio().back().path, "SOUNDS/select_off.mp3");
}

TEST(RunInput, WithLessonsPendingThePauseButtonIsAPlainTouchAndTheBackKeyHandlesNotices) {
    RunRig run(true);
    ASSERT_TRUE(run.gs->isTutorialPending);
    engine::Point2 pause = run.gs->gui.boards[run.gs->gui.btns[0].face].pos;
    run.device->tap(pause.x, pause.y);
    EXPECT_FALSE(run.gs->isScheduled(&GameScene::goToPauseScene));
    EXPECT_TRUE(run.gs->isTouchable);
    run.device->backKey();
    run.device->frames(1);
    EXPECT_EQ(run.gs->gui.getNoticeDesignation(), "exit");
    EXPECT_FALSE(run.gs->isScheduled(&GameScene::goToPauseScene));
    EXPECT_EQ(run.device->audio().back().path, "SOUNDS/select_off.mp3");
}
