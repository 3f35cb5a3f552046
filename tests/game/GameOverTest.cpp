// The end of a run: the game-over scene's results sequence, the totals it saves and the ways
// it leaves for a new game scene on the main menu.
#include <gtest/gtest.h>

#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "scenes/GameOverScene.h"
#include "tests/support/GameFixture.h"

namespace {
constexpr const char* kNewHighScore = "SOUNDS/new_high_score.mp3";
constexpr const char* kSelectOff = "SOUNDS/select_off.mp3";

// Serves both to seed the store and to state a case's expected result. Filled by position: {2000,
// 10, 1} means a best of 2000, 10 coins and the second lesson still due.
struct Saved {
    int totalScore = 0, totalCoins = 0, tutorial2 = 1;
};

// A run that ends with `coins` and `score`, over saved totals; the game-over scene is pushed at
// once (as 1 s after a wreck).
struct GameOverRig {
    std::unique_ptr<engine::testing::Device> device = gametest::makeDevice(gametest::headless());
    GameScene* gs = nullptr;
    GameOverScene* go = nullptr;

    GameOverRig(int coins, int score, Saved saved = {}) {
        engine::KeyValueStore& store = device->store();
        // Seeded before the launch, so the totals are already in the store when the first scene is
        // created.
        store.setInt("IS TUTORIAL NEEDED 1", 0);
        store.setInt("IS TUTORIAL NEEDED 2", saved.tutorial2);
        store.setInt("TOTAL SCORE", saved.totalScore);
        store.setInt("TOTAL COINS", saved.totalCoins);
        gs = gametest::launchToMenu(*device);
        engine::Point2 play = gs->gui.preBtns[0].unpressed->getPosition();
        device->tap(play.x, play.y);
        device->advance(0.5);
        // Written after "play" because a new game scene resets both values to 0 and a run keeps
        // adding points. No frame passes before goToGameOverScene, so the run ends with exactly
        // these numbers.
        store.setInt("CURRENT COINS", coins);
        store.setInt("CURRENT SCORE", score);
        gs->goToGameOverScene(0);
        go = device->findNode<GameOverScene>();
        // The origin for the times given to at(), which advances by what is still missing. Times
        // must therefore rise within a test: after at(3.0) and one more frame, at(4.0) advances
        // 59/60 s.
        pushedAt = device->time();
    }
    int stored(const char* key) { return device->store().getInt(key); }
    // Advances to `seconds` after the game-over scene was pushed.
    void at(double seconds) { device->advance(seconds - (device->time() - pushedAt)); }
    // Once this is true the scene is gone from the device, so `go` and references into its gui
    // must no longer be used.
    bool left() { return device->findNode<GameOverScene>() == nullptr; }
    double pushedAt = 0;
};
}  // namespace

// Integer division gives the texts: 95/10 = 9, 95/5 = 19, 95/3 = 31, 95/2 = 47 twice, then the
// full 95 for the remaining steps. Zero has to yield "0" from the first step on.
TEST(GameOver, CountUpTextsDivideByTenFiveThreeTwoTwoThenOne) {
    const auto texts = GUI::countUpTexts(95);
    const char* expected[] = {"9", "19", "31", "47", "47", "95", "95", "95", "95", "95"};
    for (int j = 0; j < GUI::kCountUpSteps; ++j) EXPECT_EQ(texts[j], expected[j]) << j;
    EXPECT_EQ(GUI::countUpTexts(0)[0], "0");
}

TEST(GameOver, PushedOverTheRunWithItsSnapshotAndTheGameOverNotice) {
    GameOverRig run(95, 1234, {2000, 10, 1});
    ASSERT_NE(run.go, nullptr);
    ASSERT_NE(run.go->screenShot_gos, nullptr);
    EXPECT_EQ(run.go->screenShot_gos->getParent(), run.go);
    EXPECT_EQ(run.go->gui.screen, "game over");
    EXPECT_EQ(run.go->gui.getNoticeDesignation(), "game over");
    EXPECT_EQ(run.gs->gui.boardsCount, 0) << "the in-run screen is taken down";
}

TEST(GameOver, TheSequenceCountsUpThenCountsDownToTheMainMenu) {
    {
        GameOverRig run(95, 1234, {2000, 10, 1});
        ASSERT_NE(run.go, nullptr);
        GUI& gui = run.go->gui;
        struct Step {
            double at;
            const char *coins, *high, *score;
        };
        // Ten steps of 0.1 s make one second for each value: coins, then the best, then the score.
        // Sampling 0.05 s after a tick keeps clear of the boundary: at 1.15 the best shows its
        // first step, 2000/10 = 200, and at 2.15 the score shows 1234/10 = 123.
        const Step steps[] = {
            {0.05, "0", "0", "0"},       {0.15, "9", "0", "0"},        {0.35, "31", "0", "0"},
            {1.05, "95", "0", "0"},      {1.15, "95", "200", "0"},     {2.05, "95", "2000", "0"},
            {2.15, "95", "2000", "123"}, {3.05, "95", "2000", "1234"},
        };
        for (const Step& s : steps) {
            run.at(s.at);
            EXPECT_EQ(gui.coinsValue->getString(), s.coins) << s.at;
            EXPECT_EQ(gui.highScoreValue->getString(), s.high) << s.at;
            EXPECT_EQ(gui.scoreValue->getString(), s.score) << s.at;
        }
        // The coin icon follows the right end of the coins value.
        EXPECT_GT(gui.gameOverCoin->getPositionX(),
                  gui.coinsValue->getPositionX() + gui.coinsValue->getContentSize().width / 2);
        EXPECT_EQ(gui.newHighScoreLabel, nullptr) << "no celebration below the best";
        EXPECT_EQ(run.device->recordingAudio().countPlays(kNewHighScore), 0);
        // The countdown starts when the third count-up ends at 3 s and drops by one each second,
        // so 0 shows at 6.05, shortly before the scene leaves by itself at 6.25.
        ASSERT_NE(gui.mainMenuCountdown, nullptr);
        EXPECT_EQ(gui.mainMenuCountdown->getString(), "Main Menu in 3");
        EXPECT_TRUE(gui.preBtns[3].unpressed->isVisibleInTree());
        run.at(4.05);
        EXPECT_EQ(gui.mainMenuCountdown->getString(), "Main Menu in 2");
        run.at(6.05);
        EXPECT_EQ(gui.mainMenuCountdown->getString(), "Main Menu in 0");
    }
}

TEST(GameOver, ANewBestIsCelebratedAndTheSceneStaysLonger) {
    // The default Saved has a best of 0, so 50 beats it.
    GameOverRig run(0, 50);
    ASSERT_NE(run.go, nullptr);
    GUI& gui = run.go->gui;
    // No coins and no best: those count-ups take no time, the score counts up in the first second.
    run.at(1.05);
    // The best shows the new score, not the stored 0 it started from.
    EXPECT_EQ(gui.highScoreValue->getString(), "50");
    EXPECT_EQ(gui.scoreValue->getString(), "50");
    ASSERT_NE(gui.newHighScoreLabel, nullptr);
    EXPECT_EQ(run.device->recordingAudio().countPlays(kNewHighScore), 1);
    EXPECT_EQ(gui.mainMenuCountdown, nullptr) << "the countdown waits for the rising text";
    // The celebration takes 1.5 s after the count-up ends at 1 s. By 2.55 its label has faded out
    // and the countdown has taken over.
    run.at(2.55);
    ASSERT_NE(gui.mainMenuCountdown, nullptr);
    EXPECT_EQ(gui.newHighScoreLabel->getOpacity(), 0);
}

TEST(GameOver, LeavesByItselfAndSavesTheTotalsOnce) {
    struct Case {
        const char* what;
        int coins, score;
        Saved before;
        double leavesAt;
        Saved after;
    };
    // The cases sit on the edges of three rules. Only a score above the best replaces it, so 2000
    // against 2000 changes nothing. Coins are added whatever the score. The second lesson is
    // retired by a run of more than 300 points. A new best prolongs the stay by 1.5 s, from 6.25
    // to 7.75, while count-ups of zero do not shorten it, as the last case shows.
    const Case cases[] = {
        {"below the best", 95, 1234, {2000, 10, 1}, 6.25, {2000, 105, 0}},
        {"a low score adds its coins", 4, 120, {2000, 10, 1}, 6.25, {2000, 14, 1}},
        {"equal to the best", 5, 2000, {2000, 10, 0}, 6.25, {2000, 15, 0}},
        {"a new best of 300 keeps the lessons", 3, 300, {100, 0, 1}, 7.75, {300, 3, 1}},
        {"301 retires the lessons", 3, 301, {100, 0, 1}, 7.75, {301, 3, 0}},
        {"a fresh install, nothing earned", 0, 0, {0, 0, 1}, 6.25, {0, 0, 1}},
    };
    for (const Case& c : cases) {
        GameOverRig run(c.coins, c.score, c.before);
        ASSERT_NE(run.go, nullptr) << c.what;
        // Checking just before and a little after the expected time brackets the moment of
        // leaving; the 0.35 s also gives the change of scene time to finish.
        run.at(c.leavesAt - 0.05);
        EXPECT_FALSE(run.left()) << c.what;
        EXPECT_EQ(run.stored("TOTAL COINS"), c.before.totalCoins) << c.what << ": nothing saved yet";
        run.at(c.leavesAt + 0.35);
        EXPECT_TRUE(run.left()) << c.what;
        GameScene* fresh = run.device->findNode<GameScene>();
        ASSERT_NE(fresh, nullptr) << c.what;
        // A different pointer shows that a new game scene was built rather than the old run being
        // uncovered again.
        EXPECT_NE(fresh, run.gs) << c.what;
        EXPECT_EQ(fresh->gui.screen, "main menu") << c.what;
        EXPECT_EQ(run.device->director().sceneCount(), 1) << c.what << ": the finished run is released";
        EXPECT_EQ(run.stored("TOTAL SCORE"), c.after.totalScore) << c.what;
        EXPECT_EQ(run.stored("TOTAL COINS"), c.after.totalCoins) << c.what;
        EXPECT_EQ(run.stored("IS TUTORIAL NEEDED 2"), c.after.tutorial2) << c.what;
        // The reset done by the new game scene's initialisation, after the totals have taken the
        // run's results.
        EXPECT_EQ(run.stored("CURRENT SCORE"), 0) << c.what;
    }
}

TEST(GameOver, TheBackKeyLeavesOnlyAfterHalfTheShowAndAlwaysClicks) {
    GameOverRig run(95, 1234, {2000, 10, 1});
    ASSERT_NE(run.go, nullptr);
    run.at(3.0);
    // Earlier taps may have clicked too, so the checks compare with this count instead of with
    // zero.
    const int clicks = run.device->recordingAudio().countPlays(kSelectOff);
    run.device->backKey();
    run.device->frames(1);
    EXPECT_FALSE(run.left());
    EXPECT_EQ(run.device->recordingAudio().countPlays(kSelectOff), clicks + 1);
    EXPECT_EQ(run.stored("TOTAL COINS"), 10);

    run.at(4.0);
    // Past the halfway point the key saves within one frame: 10 + 95 = 105 coins. The scene itself
    // is checked for only after the change has had time to finish.
    run.device->backKey();
    run.device->frames(1);
    EXPECT_EQ(run.stored("TOTAL COINS"), 105);
    EXPECT_EQ(run.device->recordingAudio().countPlays(kSelectOff), clicks + 2);
    run.device->advance(0.35);
    EXPECT_TRUE(run.left());
    // Runs to about 7.4 s after the push, well past the 6.25 s at which the scene would have left
    // by itself.
    run.device->advance(3.0);
    EXPECT_EQ(run.stored("TOTAL COINS"), 105) << "the cancelled timer does not save again";
}

TEST(GameOver, HomeWorksOnceTheCountdownShowsIt) {
    GameOverRig run(95, 1234, {2000, 10, 1});
    ASSERT_NE(run.go, nullptr);
    // Read while the scene is fresh: the button already has its place before the countdown shows
    // it, so the same point can be tapped early and late.
    const engine::Point2 home = run.go->gui.preBtns[3].unpressed->getPosition();
    run.at(1.0);
    run.device->tap(home.x, home.y);
    EXPECT_FALSE(run.left()) << "no live button before the countdown";
    run.at(3.05);
    run.device->tap(home.x, home.y);
    EXPECT_EQ(run.stored("TOTAL COINS"), 105);
    run.device->advance(0.35);
    EXPECT_TRUE(run.left());
    // Again goes beyond 6.25 s, so a leave timer still pending after the tap would have fired by
    // now.
    run.device->advance(4.0);
    EXPECT_EQ(run.stored("TOTAL COINS"), 105);
}
