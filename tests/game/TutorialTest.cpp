// The lessons at the start of a run: which ones the stored flags ask for, when each is pushed,
// how it is left, and the demonstrations of lessons 3 and 4.
#include <gtest/gtest.h>

#include <vector>

#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "scenes/TutorialScene.h"
#include "tests/support/GameFixture.h"

namespace {
constexpr const char* kFan = "SOUNDS/fan.mp3";

// A run started from the menu with the two lesson flags as given (-1: never written).
struct LessonRig {
    std::unique_ptr<engine::testing::Device> device = gametest::makeDevice(gametest::headless());
    GameScene* gs = nullptr;

    LessonRig(int flag1, int flag2) {
        // A negative flag leaves the key out of the store altogether, which is the state of a
        // first start and asks for the lessons just as 1 does.
        if (flag1 >= 0) device->store().setInt("IS TUTORIAL NEEDED 1", flag1);
        if (flag2 >= 0) device->store().setInt("IS TUTORIAL NEEDED 2", flag2);
        gs = gametest::launchToMenu(*device);
        engine::Point2 play = gs->gui.preBtns[0].unpressed->getPosition();
        device->tap(play.x, play.y);
    }
    TutorialScene* lesson() { return device->findNode<TutorialScene>(); }
    // The default of -1 tells a key that was never written from one stored as 0.
    int stored(const char* key) { return device->store().getInt(key, -1); }
    // Plays until a lesson is pushed (at most `seconds`); the lesson number, or 0 for none.
    int waitForLesson(double seconds) {
        // The extra round covers rounding: 0.6 s allows 37 frames instead of 36. The lesson is
        // looked for before each frame, so one already on screen costs no time.
        for (int i = 0; i < static_cast<int>(seconds * 60) + 1; ++i) {
            if (TutorialScene* t = lesson()) return t->tutorialTag;
            device->frames(1);
        }
        // The last frame of the loop may have pushed the lesson, so it is looked for once more.
        return lesson() ? lesson()->tutorialTag : 0;
    }
};

// Seconds until a lesson can be left: the demonstrations need longer than the two pointing
// lessons.
double okSeconds(int lesson) { return lesson == 3 ? 3.0 : lesson == 4 ? 4.0 : 1.0; }
}  // namespace

TEST(Tutorial, TheFlagsDecideWhichLessonsRunEachHalfASecondOfPlayAfterTheLast) {
    struct Case {
        int flag1, flag2;
        std::vector<int> lessons;
    };
    // The first flag governs lessons 1 and 2, the second lessons 3 and 4, so {0, 1} starts
    // directly with lesson 3.
    const Case cases[] = {
        {-1, -1, {1, 2, 3, 4}},
        {0, 1, {3, 4}},
        {0, 0, {}},
    };
    for (const Case& c : cases) {
        LessonRig run(c.flag1, c.flag2);
        EXPECT_EQ(run.gs->isTutorialPending, !c.lessons.empty());
        std::vector<int> seen;
        for (int expected : c.lessons) {
            // Read after the tap that closed the previous lesson, so the half second is measured
            // from there and not from that lesson's start.
            const double before = run.device->time();
            const int n = run.waitForLesson(0.6);
            ASSERT_EQ(n, expected) << c.flag1 << c.flag2;
            EXPECT_NEAR(run.device->time() - before, 0.5, 0.05) << n;
            // Cleared right after lesson 2 is pushed, not before.
            if (n <= 2) {
                // During lesson 1 the key is still unwritten (-1); once lesson 2 is up it reads 0.
                EXPECT_EQ(run.stored("IS TUTORIAL NEEDED 1"), n == 2 ? 0 : -1);
            }
            // The pending mark falls as lesson 4 is pushed, while that lesson is still on screen.
            EXPECT_EQ(run.gs->isTutorialPending, n != 4);
            // The small margin carries the clock past the moment OK appears; a tap before it would
            // leave the lesson open and fail the next check.
            run.device->advance(okSeconds(n) + 0.05);
            run.device->tap(100, 100);
            ASSERT_EQ(run.lesson(), nullptr) << n;
            seen.push_back(n);
        }
        // Three seconds is six times the usual gap, enough to show that no further lesson follows.
        EXPECT_EQ(run.waitForLesson(3.0), 0);
        EXPECT_EQ(seen, c.lessons);
        EXPECT_FALSE(run.gs->isTutorialPending);
    }
}

TEST(Tutorial, ALessonIsPushedOverASnapshotAndTheRunStandsStill) {
    LessonRig run(0, 1);
    ASSERT_EQ(run.waitForLesson(0.6), 3);
    TutorialScene* t = run.lesson();
    ASSERT_NE(t->screenShot_ts, nullptr);
    EXPECT_EQ(t->screenShot_ts->getParent(), t);
    // The middle of the default 1920 by 1080 screen, so the snapshot covers the stopped game.
    EXPECT_EQ(t->screenShot_ts->getPosition(), (engine::Point2{960, 540}));
    EXPECT_FALSE(run.device->recordingAudio().isPlaying(kFan)) << "the rotor is silent during lessons";
    const int score = run.stored("CURRENT SCORE");
    // A running game gains 100 points in ten seconds, so two seconds would show if the score were
    // still counting.
    run.device->advance(2.0);
    EXPECT_EQ(run.stored("CURRENT SCORE"), score);
}

TEST(Tutorial, OnlyLeavableOnceOkShowsAndStartTimeMovesByTheLessonsLength) {
    struct Case {
        int lesson;
        double tooEarly, inTime;
        bool byKey;
    };
    // Times count from the lesson's start. Lesson 3 opens its exit at 3 s, so 2.9 is refused and
    // 3.1 accepted, by tap or by back key.
    const Case cases[] = {{3, 0.5, 3.1, false}, {3, 2.9, 3.1, true}, {4, 3.5, 4.1, false}};
    for (const Case& c : cases) {
        LessonRig run(0, 1);
        int n = run.waitForLesson(0.6);
        if (c.lesson == 4) {
            // Lesson 4 has no shortcut: lesson 3 must first be sat through and closed.
            run.device->advance(3.1);
            run.device->tap(100, 100);
            n = run.waitForLesson(0.6);
        }
        ASSERT_EQ(n, c.lesson);
        const std::int64_t enteredAt = run.device->wallClock();
        const int startTime = run.stored("START TIME");
        auto leaveNow = [&] {
            if (c.byKey) {
                // The key press is acted on in the next frame, so one has to run before the result
                // is checked.
                run.device->backKey();
                run.device->frames(1);
            } else {
                run.device->tap(300, 300);
            }
        };
        run.device->advance(c.tooEarly);
        leaveNow();
        EXPECT_NE(run.lesson(), nullptr) << c.lesson << " at " << c.tooEarly;
        run.device->advance(c.inTime - c.tooEarly);
        ASSERT_NE(run.lesson()->okLabel, nullptr);
        // With a demonstration on screen the OK label sits low: 540 - 405 = 135 points up.
        EXPECT_EQ(run.lesson()->okLabel->getPosition(), (engine::Point2{960, 540 - 4.5f * 120 * 0.75f}));
        leaveNow();
        EXPECT_EQ(run.lesson(), nullptr) << c.lesson;
        // The obstacle bands go by the time since "START TIME". Shifting it by the seconds spent
        // in the lesson keeps reading time from making the run harder.
        EXPECT_EQ(run.stored("START TIME"), startTime + (run.device->wallClock() - enteredAt)) << c.lesson;
        // After lesson 3 the rotor stays silent, since lesson 4 comes half a second later.
        EXPECT_EQ(run.device->recordingAudio().isPlaying(kFan), c.lesson == 4)
            << "the rotor is back after lesson 4";
    }
}

TEST(Tutorial, TheFirstLessonsPointAtTheHalfToHold) {
    struct Case {
        int lesson;
        const char* prompt;
        float x;
    };
    const Case cases[] = {{1, "TAP TO FLY", 0.25f * 1920}, {2, "TAP TO SHOOT", 0.75f * 1920}};
    // One run serves both cases, because lesson 2 only comes once lesson 1 has been closed.
    LessonRig run(-1, -1);
    for (const Case& c : cases) {
        ASSERT_EQ(run.waitForLesson(0.6), c.lesson);
        TutorialScene* t = run.lesson();
        EXPECT_EQ(t->promptLabel->getString(), c.prompt);
        EXPECT_EQ(t->promptLabel->getPosition(), (engine::Point2{c.x, 0.7f * 1080}));
        EXPECT_EQ(t->finger->getPosition(), (engine::Point2{c.x, 0.4f * 1080}));
        EXPECT_TRUE(t->finger->isVisible());
        run.device->advance(0.5);
        EXPECT_NEAR(t->finger->getScale(), 1.0f, 0.05f) << "the finger pulses";
        // Together with the half second above this makes 1.05 s, just past the moment OK appears.
        run.device->advance(0.55);
        EXPECT_EQ(t->okLabel->getPosition(), (engine::Point2{960, 540}));
        run.device->tap(100, 100);
    }
}

TEST(Tutorial, TheDemonstrationsAlternateTheirVerdicts) {
    // The instants lie on both sides of each verdict. In lesson 3 the victim has no icon at 0.3 s
    // and the wrong sign at 0.8 s; the zombie has none at 1.4 s and the right sign at 2.3 s.
    struct Check {
        double at;  // seconds into the lesson
        bool victimShown, rightIcon, wrongIcon;
    };
    struct Case {
        int lesson;
        std::vector<Check> checks;
    };
    // Lesson 3: a shot on the victim is wrong, on the zombie right. Lesson 4: touching the
    // victim is right, the zombie wrong.
    const Case cases[] = {
        {3,
         {{0.3, true, false, false},
          {0.8, true, false, true},
          {1.4, false, false, false},
          {2.3, false, true, false}}},
        {4,
         {{0.5, true, false, false},
          {1.3, true, true, false},
          {1.9, false, false, false},
          {3.3, false, false, true}}},
    };
    for (const Case& c : cases) {
        LessonRig run(0, 1);
        int n = run.waitForLesson(0.6);
        if (c.lesson == 4) {
            run.device->advance(3.1);
            run.device->tap(100, 100);
            n = run.waitForLesson(0.6);
        }
        ASSERT_EQ(n, c.lesson);
        TutorialScene* t = run.lesson();
        EXPECT_EQ(t->promptLabel->getString(), "CONSIDER!");
        EXPECT_FALSE(t->finger->isVisible());
        EXPECT_EQ(t->gui.screen, "tutorial");
        // Only lesson 3 demonstrates shooting, so lesson 4 leaves the bullet null.
        EXPECT_EQ(t->bullet != nullptr, c.lesson == 3);
        const double start = run.device->time();
        for (const Check& k : c.checks) {
            // Advancing by what is left to the target keeps rounding in earlier steps from adding
            // up.
            run.device->advance(k.at - (run.device->time() - start));
            EXPECT_EQ(t->isVictimShown, k.victimShown) << c.lesson << " at " << k.at;
            EXPECT_EQ(t->victim->isVisible(), k.victimShown) << c.lesson << " at " << k.at;
            // Exactly one of the two figures is visible at each instant, and isVictimShown says
            // which.
            EXPECT_EQ(t->zombie->isVisible(), !k.victimShown) << c.lesson << " at " << k.at;
            EXPECT_EQ(t->rightIcon->isVisible(), k.rightIcon) << c.lesson << " at " << k.at;
            EXPECT_EQ(t->wrongIcon->isVisible(), k.wrongIcon) << c.lesson << " at " << k.at;
        }
    }
}
