// The pause scene over a run: how it opens, what stands still, resuming, quitting and the
// settings toggles, driven with touches and the back key.
#include <gtest/gtest.h>

#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "scenes/PauseScene.h"
#include "tests/support/GameFixture.h"

namespace {
constexpr const char* kFan = "SOUNDS/fan.mp3";

// A run started from the menu with no lessons, ready to pause.
struct PauseRig {
    // The rig owns the device, while gs is a plain pointer into the scene the device runs. After a
    // quit has replaced that scene, gs serves only for comparing addresses and must not be
    // dereferenced.
    std::unique_ptr<engine::testing::Device> device = gametest::makeDevice(gametest::headless());
    GameScene* gs = nullptr;

    PauseRig() {
        // Both flags have to be in the store before the launch below, so that the run begins
        // without lessons that would get in the way of the pause button.
        device->store().setInt("IS TUTORIAL NEEDED 1", 0);
        device->store().setInt("IS TUTORIAL NEEDED 2", 0);
        gs = gametest::launchToMenu(*device);
        // The position is read from the live button, so a changed menu layout does not break the
        // tap.
        engine::Point2 play = gs->gui.preBtns[0].unpressed->getPosition();
        device->tap(play.x, play.y);
        device->advance(1.0);
    }
    int stored(const char* key) { return device->store().getInt(key); }
    PauseScene* pause() { return device->findNode<PauseScene>(); }
    void tapPauseButton() {
        // A button holds no position of its own here: its face is an index into boards, and the
        // board has the point to tap.
        engine::Point2 p = gs->gui.boards[gs->gui.btns[0].face].pos;
        device->tap(p.x, p.y);
    }
    // Opens the pause scene and waits until it takes touches.
    PauseScene* open() {
        tapPauseButton();
        // The scene opens 0.1 s after the tap, and the rest of the 0.25 s lets it start taking
        // touches. The result is null if it did not open, so callers assert on it before going on.
        device->advance(0.25);
        return pause();
    }
    // Taps button n of the pause scene's open notice.
    void tapButton(int n) {
        // The pause scene must be open, as the pointer is used unchecked. The index n counts
        // within the notice now showing, so the same n means another button once the notice
        // changes.
        PauseScene* ps = pause();
        engine::Point2 p = ps->gui.boards[ps->gui.btns[n].face].pos;
        device->tap(p.x, p.y);
    }
    bool showsText(const std::string& text) {
        // Matches the whole text of a visible label; hidden labels and other node types do not
        // count.
        for (const auto& n : device->nodes())
            if (n.type == "label" && n.text == text && n.visible) return true;
        return false;
    }
};
// Values repeat because each notice numbers its buttons from 0: kResume and kYes are both 0, and
// the open notice decides which one is tapped.
enum Button { kResume = 0, kQuit = 1, kMusic = 2, kSound = 3, kYes = 0, kNo = 1 };
}  // namespace

TEST(PauseScene, OpensATenthAfterThePauseButtonOrBackKeyAndFreezesTheRun) {
    for (bool byKey : {false, true}) {
        PauseRig run;
        if (byKey) {
            run.device->backKey();
            run.device->frames(1);
        } else {
            run.tapPauseButton();
        }
        EXPECT_EQ(run.pause(), nullptr) << "not before 0.1 s";
        run.device->advance(0.1);
        PauseScene* ps = run.pause();
        ASSERT_NE(ps, nullptr) << byKey;
        ASSERT_NE(ps->screenShot_ps, nullptr);
        EXPECT_EQ(ps->screenShot_ps->getParent(), ps);
        EXPECT_EQ(ps->screenShot_ps->getPosition(), (engine::Point2{960, 540}));
        EXPECT_EQ(ps->gui.getNoticeDesignation(), "paused");
        EXPECT_FALSE(run.device->recordingAudio().isPlaying(kFan));

        const int score = run.stored("CURRENT SCORE");
        run.device->advance(5.0);
        EXPECT_EQ(run.stored("CURRENT SCORE"), score) << "the run's timers stand still";
        EXPECT_EQ(run.pause(), ps);
    }
}

TEST(PauseScene, ResumeAndBackKeyCountDownThenPopAndMoveStartTimeByThePause) {
    for (bool byKey : {false, true}) {
        PauseRig run;
        const int startTime = run.stored("START TIME");
        run.tapPauseButton();
        run.device->advance(0.1);
        PauseScene* ps = run.pause();
        ASSERT_NE(ps, nullptr);
        // Taken once the scene is up, since the start time is expected to move by the span from
        // here to the pop.
        const std::int64_t pausedAt = run.device->wallClock();
        run.device->advance(12.0);
        if (byKey) {
            run.device->backKey();
            run.device->frames(1);
        } else {
            run.tapButton(kResume);
        }
        EXPECT_TRUE(ps->leaving);
        EXPECT_EQ(ps->gui.getNoticeDesignation(), "");
        EXPECT_TRUE(run.showsText("3"));
        // The countdown is sampled at 0.8 s for "2" and at 0.8 + 0.75 = 1.55 s for "1".
        run.device->advance(0.8);
        EXPECT_TRUE(run.showsText("2"));
        run.device->advance(0.75);
        EXPECT_TRUE(run.showsText("1"));
        // Input is gone during the countdown: the back key no longer does anything.
        run.device->backKey();
        // This brings the countdown to 2.15 s, just short of the pop at 2.3 s.
        run.device->advance(0.6);
        EXPECT_NE(run.pause(), nullptr) << "the pop waits 2.3 s";
        // Single frames let the clock be read right at the pop, which the exact START TIME check
        // needs. The limit of 20 ends the loop if the pop never comes, and the checks below then
        // fail.
        for (int i = 0; i < 20 && run.pause(); ++i) run.device->frames(1);
        const std::int64_t poppedAt = run.device->wallClock();
        EXPECT_EQ(run.device->findNode<GameScene>(), run.gs) << "popped back to the run";
        EXPECT_EQ(run.pause(), nullptr);
        EXPECT_EQ(run.stored("START TIME"), startTime + (poppedAt - pausedAt));
        // 12 s of pause plus 2.3 s of countdown is 14.3 s, so the shift is at least 14 even in
        // whole seconds.
        EXPECT_GE(run.stored("START TIME"), startTime + 14);
        EXPECT_TRUE(run.device->recordingAudio().isPlaying(kFan)) << "the rotor loop restarts";

        const int score = run.stored("CURRENT SCORE");
        run.device->advance(1.0);
        EXPECT_GT(run.stored("CURRENT SCORE"), score) << "the run goes on";
    }
}

TEST(PauseScene, QuitAsksFirstAndThenOpensAFreshMenuWithoutSavingTheRun) {
    PauseRig run;
    // Distinct amounts, set after the run has started, show what quitting does with coins: the
    // total must stay 40 rather than become 47, and the run's 7 must be cleared.
    run.device->store().setInt("TOTAL COINS", 40);
    run.device->store().setInt("CURRENT COINS", 7);
    PauseScene* ps = run.open();
    ASSERT_NE(ps, nullptr);

    run.tapButton(kQuit);
    // A change of notice takes time, so each tap or key here is followed by 0.15 s before the next
    // one relies on the new buttons.
    run.device->advance(0.15);
    EXPECT_EQ(ps->gui.getNoticeDesignation(), "quit");
    run.device->backKey();
    run.device->advance(0.15);
    EXPECT_EQ(ps->gui.getNoticeDesignation(), "paused") << "the back key goes back to the notice";
    EXPECT_FALSE(ps->leaving);
    run.tapButton(kQuit);
    run.device->advance(0.15);
    run.tapButton(kNo);
    run.device->advance(0.15);
    EXPECT_EQ(ps->gui.getNoticeDesignation(), "paused");
    run.tapButton(kQuit);
    run.device->advance(0.15);
    run.tapButton(kYes);
    run.device->advance(0.4);

    GameScene* fresh = run.device->findNode<GameScene>();
    ASSERT_NE(fresh, nullptr);
    EXPECT_NE(fresh, run.gs);
    EXPECT_FALSE(fresh->isGameStarted);
    EXPECT_EQ(fresh->gui.screen, "main menu");
    // One remaining scene means that both the pause scene and the run beneath it are gone, not
    // merely covered by the new menu.
    EXPECT_EQ(run.device->director().sceneCount(), 1) << "the abandoned run is released";
    EXPECT_EQ(run.stored("TOTAL COINS"), 40);
    EXPECT_EQ(run.stored("CURRENT COINS"), 0);
    EXPECT_EQ(run.stored("CURRENT SCORE"), 0);
}

TEST(PauseScene, MusicAndSoundToggleAndTheNoticeShowsTheNewSetting) {
    struct Case {
        Button button;
        const char* key;
        const char* offText;
        const char* onText;
    };
    const Case cases[] = {{kMusic, "MUSIC ON", "MUSIC: OFF", "MUSIC: ON"},
                          {kSound, "SOUND ON", "SOUND: OFF", "SOUND: ON"}};
    for (const Case& c : cases) {
        PauseRig run;
        PauseScene* ps = run.open();
        ASSERT_NE(ps, nullptr);
        // The toggle flips the stored value, so the off-then-on sequence below holds only when the
        // setting starts at 1.
        ASSERT_EQ(run.stored(c.key), 1);
        run.tapButton(c.button);
        // The setting is stored at once, but the label changes only when the notice is shown
        // again, and touches are refused until then. The second tap therefore needs the wait.
        EXPECT_EQ(run.stored(c.key), 0) << c.key;
        EXPECT_FALSE(ps->isTouchable);
        run.device->advance(0.15);
        EXPECT_EQ(ps->gui.getNoticeDesignation(), "paused");
        EXPECT_TRUE(run.showsText(c.offText)) << c.key;
        run.tapButton(c.button);
        run.device->advance(0.15);
        EXPECT_EQ(run.stored(c.key), 1) << c.key;
        EXPECT_TRUE(run.showsText(c.onText)) << c.key;
    }
}

TEST(PauseScene, SoundSwitchedOffWhilePausedKeepsTheRotorSilentAfterResuming) {
    PauseRig run;
    PauseScene* ps = run.open();
    ASSERT_NE(ps, nullptr);
    run.tapButton(kSound);
    run.device->advance(0.15);
    run.tapButton(kResume);
    run.device->advance(2.5);
    // The rotor is silent during a pause as well, so the silence below proves something only after
    // the pop, which 2.5 s covers.
    ASSERT_EQ(run.pause(), nullptr);
    EXPECT_FALSE(run.device->recordingAudio().isPlaying(kFan));
}

TEST(PauseScene, ASecondFingerCancelsTheHeldButton) {
    PauseRig run;
    PauseScene* ps = run.open();
    ASSERT_NE(ps, nullptr);
    engine::Point2 resume = ps->gui.boards[ps->gui.btns[kResume].face].pos;
    run.device->touchBegin(1, resume.x, resume.y);
    run.device->frames(1);
    // The second finger lands away from the button while the first still holds it. Lifting the
    // first would otherwise count as a tap on resume and set leaving.
    run.device->touchBegin(2, 10, 10);
    run.device->frames(1);
    run.device->touchEnd(1, resume.x, resume.y);
    run.device->frames(1);
    EXPECT_FALSE(ps->leaving);
    EXPECT_EQ(ps->gui.getNoticeDesignation(), "paused");
}

TEST(PauseScene, TheBackKeyRightAfterAToggleDoesNotReopenTheNoticeOverTheCountdown) {
    PauseRig run;
    PauseScene* ps = run.open();
    ASSERT_NE(ps, nullptr);
    run.tapButton(kMusic);
    // No time passes after the toggle, so its reopening of the notice is still pending when the
    // key starts the countdown. The key works even though touches are off at this moment.
    run.device->backKey();
    run.device->frames(1);
    ASSERT_TRUE(ps->leaving);
    // Twice the 0.15 s in which a toggled notice normally returns, so a reopening that was not
    // cancelled would show up in both checks.
    run.device->advance(0.3);
    EXPECT_EQ(ps->gui.getNoticeDesignation(), "");
    EXPECT_FALSE(run.showsText("RESUME"));
}
