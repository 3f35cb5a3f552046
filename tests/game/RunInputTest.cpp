// The game scene's input during a run: the two halves of the screen, the pause button and the
// back key, driven with touches as a player would.
#include <gtest/gtest.h>

#include <vector>

#include "engine/KeyValueStore.h"
#include "engine/Physics.h"
#include "engine/Sprite.h"
#include "scenes/PauseScene.h"
#include "scenes/TutorialScene.h"
#include "tests/support/GameFixture.h"

using engine::testing::AudioEvent;

namespace {
// Plays the run scene through touches and the back key, then checks the helicopter's vertical
// speed (250 rising, -125 sinking) and whether its firing callback is scheduled. A rig launches
// the menu, taps play and leaves a started run; each test then sends touches, lets frames pass and
// reads the scene. The tests share one rule: a finger keeps the role it took where it went down,
// until it is lifted or a pause or lesson forgets it. Scene fields are read directly, so an
// expectation holds only after the frames that follow its event.
struct RunRig {
    std::unique_ptr<engine::testing::Device> device = gametest::makeDevice(gametest::headless());
    GameScene* gs = nullptr;
    float w = 1920, h = 1080;

    // With tutorialPending false, both lesson flags are cleared before the launch, so the run
    // starts with no lesson to interrupt it. With true, the store is left as the device made it
    // and the lessons come up.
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
    // Firing is read from the schedule and not from bullets, so it can be checked one frame after
    // a touch.
    bool firing() const { return gs->isScheduled(&GameScene::heli_fire); }
    // begin and end always use finger 1. A test with several fingers at once must call the device
    // with its own ids.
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
    // The expected speed after the lift is -125 in every row: wherever the finger goes up, nothing
    // may keep the helicopter rising.
    struct Case {
        const char* what;
        float from, to;
        bool firingAfterBegin, firingAfterEnd;
        float vyAfterEnd;
    };
    // Half of the 1920 width. The exact middle belongs to the firing half, which the first row
    // pins down.
    const float mid = 960;
    // A finger ends what it began, wherever it is lifted.
    const Case cases[] = {
        {"the dividing line fires", mid, mid, true, false, -125},
        {"right half fires while held", 1500, 1500, true, false, -125},
        {"slid from left to right, it falls", 100, 1500, false, false, -125},
        {"slid from right to left, firing stops", 1500, 100, true, false, -125},
    };
    for (const Case& c : cases) {
        // A new rig for each row, so that no held finger or scheduled fire carries over from the
        // row before.
        RunRig run;
        run.begin(c.from);
        EXPECT_EQ(run.firing(), c.firingAfterBegin) << c.what;
        run.end(c.to);
        EXPECT_EQ(run.firing(), c.firingAfterEnd) << c.what;
        EXPECT_EQ(run.velocity().y, c.vyAfterEnd) << c.what;
    }
}

TEST(RunInput, EachFingerEndsWhatItBeganByItsId) {
    // One touch and the state expected right after it. Rising stands for 250 and not rising for
    // -125.
    struct Event {
        int finger;
        bool down;
        float x;
        bool rising, firing;  // afterwards
    };
    struct Case {
        const char* what;
        std::vector<Event> events;
    };
    const float left = 100, right = 1500;
    // In the first case finger 1 goes down at 100 and rises, finger 2 goes down at 1500 and fires,
    // then finger 1 is lifted at 1500. The speed must drop to -125 while firing goes on; judging
    // the lift by its position would stop the firing and leave the helicopter rising.
    const Case cases[] = {
        {"a flying finger lifted on the right leaves the other finger firing",
         {{1, true, left, true, false},
          {2, true, right, true, true},
          {1, false, right, false, true},
          {2, false, right, false, false}}},
        {"a firing finger lifted on the left leaves the other finger flying",
         {{1, true, right, false, true},
          {2, true, left, true, true},
          {1, false, left, true, false},
          {2, false, left, false, false}}},
        {"it rises until the last flying finger is lifted",
         {{1, true, left, true, false},
          {2, true, left, true, false},
          {1, false, left, true, false},
          {2, false, right, false, false}}},
        {"it fires until the last firing finger is lifted",
         {{1, true, right, false, true},
          {2, true, right, false, true},
          {2, false, left, false, true},
          {1, false, right, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RunRig run;
        for (size_t i = 0; i < c.events.size(); ++i) {
            const Event& e = c.events[i];
            if (e.down) {
                run.device->touchBegin(e.finger, e.x, 500);
            } else {
                run.device->touchEnd(e.finger, e.x, 500);
            }
            // A frame after each event lets it be checked alone, so a wrong step is reported by
            // its index and not hidden by a later one.
            run.device->frames(1);
            EXPECT_EQ(run.velocity().y, e.rising ? 250 : -125) << "after event " << i;
            EXPECT_EQ(run.firing(), e.firing) << "after event " << i;
        }
    }
}

TEST(RunInput, PausingLevelsTheHelicopterAndForgetsTheFingers) {
    for (bool byKey : {true, false}) {
        SCOPED_TRACE(byKey ? "back key" : "pause button with a second finger");
        RunRig run;
        run.device->touchBegin(1, 100, 500);
        run.device->touchBegin(2, 1500, 500);
        run.device->advance(0.5);
        // Without a rising helicopter here, the -125 expected after the pause would prove nothing.
        ASSERT_EQ(run.velocity().y, 250);
        if (byKey) {
            run.device->backKey();
            run.device->frames(1);
        } else {
            const engine::Point2 pause = run.gs->gui.boards[run.gs->gui.btns[0].face].pos;
            // Fingers 1 and 2 are still down, so the button needs a third id.
            run.device->touchBegin(3, pause.x, pause.y);
            run.device->frames(1);
            run.device->touchEnd(3, pause.x, pause.y);
            run.device->frames(1);
        }
        EXPECT_EQ(run.velocity().y, -125) << "levels as the pause begins";
        EXPECT_FALSE(run.firing());
        run.device->advance(0.2);
        ASSERT_NE(run.device->findNode<PauseScene>(), nullptr);
        // Both fingers are lifted while the pause scene is up; its back key resumes.
        run.device->touchEnd(1, 100, 500);
        run.device->touchEnd(2, 1500, 500);
        run.device->frames(1);
        run.device->backKey();
        run.device->advance(2.5);
        ASSERT_EQ(run.device->findNode<PauseScene>(), nullptr) << "resumed";
        // The height is taken after the resume and compared a second later, so the test sees real
        // movement and not just a speed that was set.
        const float y = run.gs->helicopter.heliBody[0]->getPositionY();
        run.device->advance(1.0);
        EXPECT_LT(run.gs->helicopter.heliBody[0]->getPositionY(), y) << "it sinks after the countdown";
        EXPECT_NEAR(run.gs->helicopter.heliBody[0]->getRotation(), 0, 1e-3f);
        EXPECT_FALSE(run.firing());
        // No finger is held any more: one new flying finger lifted makes it sink.
        run.device->touchBegin(4, 100, 500);
        run.device->frames(1);
        EXPECT_EQ(run.velocity().y, 250);
        // If finger 1 were still counted as flying, lifting finger 4 would leave the speed at 250.
        run.device->touchEnd(4, 100, 500);
        run.device->frames(1);
        EXPECT_EQ(run.velocity().y, -125);
    }
}

TEST(RunInput, ALessonForgetsTheFingersDownWhenItTakesOver) {
    RunRig run(true);
    run.device->touchBegin(1, 100, 500);
    run.device->frames(1);
    ASSERT_EQ(run.velocity().y, 250);
    // The first lesson comes 0.5 s into the run; the finger is lifted while it shows.
    while (!run.device->findNode<TutorialScene>()) run.device->frames(1);
    // Finger 1 is still down here: the lesson's arrival alone must end the flight, before any
    // lift.
    EXPECT_EQ(run.velocity().y, -125);
    run.device->touchEnd(1, 100, 500);
    run.device->advance(1.1);
    run.device->tap(1500, 500);  // leaves the lesson
    run.device->frames(2);
    ASSERT_EQ(run.device->findNode<TutorialScene>(), nullptr);
    run.device->touchBegin(2, 100, 500);
    run.device->frames(1);
    EXPECT_EQ(run.velocity().y, 250);
    run.device->touchEnd(2, 100, 500);
    run.device->frames(1);
    EXPECT_EQ(run.velocity().y, -125) << "no finger was left held";
}

TEST(RunInput, AnInfectedHelicopterIgnoresBeginningsButNotEndings) {
    RunRig run;
    run.begin(1500);
    ASSERT_TRUE(run.firing());
    // The flag is cleared while finger 1 is firing, so the lift that follows must still stop the
    // fire. Ignoring endings as well would leave it firing for good.
    run.gs->isHeliControllable = false;
    run.end(1500);
    EXPECT_FALSE(run.firing());
    run.begin(1500);
    EXPECT_FALSE(run.firing());
    // Lifts the ignored finger first, so the touch on the left is a new beginning of finger 1.
    run.end(1500);
    run.begin(100);
    EXPECT_EQ(run.velocity().y, -125);
}

TEST(RunInput, PauseButtonAndBackKeyPauseOnceTheLessonsAreOver) {
    RunRig run;
    engine::Point2 pause = run.gs->gui.boards[run.gs->gui.btns[0].face].pos;
    // Firing is started first so that its end can be put down to the pause.
    run.begin(1500);
    run.device->touchBegin(2, pause.x, pause.y);
    run.device->frames(1);
    run.device->touchEnd(2, pause.x, pause.y);
    run.device->frames(1);
    EXPECT_FALSE(run.gs->isTouchable);
    EXPECT_FALSE(run.firing());
    // The pause is still only scheduled at this point, so the callback is checked and not the
    // pause scene.
    EXPECT_TRUE(run.gs->isScheduled(&GameScene::goToPauseScene));
    int fan = run.device->store().getInt("ID FAN SOUND");
    run.device->advance(0.1);
    EXPECT_FALSE(run.device->recordingAudio().isPlaying("SOUNDS/fan.mp3")) << fan;

    RunRig second;
    // The count proves that the back key added a sound, so the last entry is not one left from the
    // launch.
    size_t sounds = second.device->audio().size();
    second.device->backKey();
    second.device->frames(1);
    EXPECT_TRUE(second.gs->isScheduled(&GameScene::goToPauseScene));
    ASSERT_GT(second.device->audio().size(), sounds);
    EXPECT_EQ(second.device->audio().back().path, "SOUNDS/select_off.mp3");
}

// The "exit" notice has no board on the run screen, so nothing could close it once the lessons
// are over; it closes when they hand over, and the pause button answers again.
TEST(RunInput, AnExitNoticeOpenedDuringTheLessonsDoesNotSilenceThePauseButton) {
    // Built by hand because the rig clears both lesson flags or neither, and this test needs only
    // the first cleared.
    auto device = gametest::makeDevice(gametest::headless());
    device->store().setInt("IS TUTORIAL NEEDED 1", 0);  // lessons 3 and 4 only
    GameScene* gs = gametest::launchToMenu(*device);
    const engine::Point2 play = gs->gui.preBtns[0].unpressed->getPosition();
    device->tap(play.x, play.y);
    device->backKey();
    device->frames(1);
    ASSERT_EQ(gs->gui.getNoticeDesignation(), "exit");
    for (int lesson = 3; lesson <= 4; ++lesson) {
        while (!device->findNode<TutorialScene>()) device->frames(1);
        device->advance(4.1);
        device->tap(1500, 500);  // leaves the lesson
        device->frames(2);
        ASSERT_EQ(device->findNode<TutorialScene>(), nullptr) << "lesson " << lesson;
    }
    ASSERT_FALSE(gs->isTutorialPending);
    EXPECT_EQ(gs->gui.getNoticeDesignation(), "");
    const engine::Point2 pause = gs->gui.boards[gs->gui.btns[0].face].pos;
    // Counted just before the tap, since earlier taps may have played the same sound.
    const int clicks = device->recordingAudio().countPlays("SOUNDS/select_on.mp3");
    device->tap(pause.x, pause.y);
    EXPECT_EQ(device->recordingAudio().countPlays("SOUNDS/select_on.mp3"), clicks + 1);
    EXPECT_TRUE(gs->isScheduled(&GameScene::goToPauseScene));
}

TEST(RunInput, WithLessonsPendingThePauseButtonIsAPlainTouchAndTheBackKeyHandlesNotices) {
    RunRig run(true);
    ASSERT_TRUE(run.gs->isTutorialPending);
    engine::Point2 pause = run.gs->gui.boards[run.gs->gui.btns[0].face].pos;
    run.device->tap(pause.x, pause.y);
    EXPECT_FALSE(run.gs->isScheduled(&GameScene::goToPauseScene));
    // A real pause would have made this false, as the test with the lessons over shows.
    EXPECT_TRUE(run.gs->isTouchable);
    run.device->backKey();
    run.device->frames(1);
    EXPECT_EQ(run.gs->gui.getNoticeDesignation(), "exit");
    EXPECT_FALSE(run.gs->isScheduled(&GameScene::goToPauseScene));
    // The back key plays this same sound when it pauses, so only the notice and the schedule tell
    // the two outcomes apart.
    EXPECT_EQ(run.device->audio().back().path, "SOUNDS/select_off.mp3");
}
