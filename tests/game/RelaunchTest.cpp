// The game loaded again inside a living app, where the audio engine and its loops live on.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "engine/KeyValueStore.h"
#include "scenes/GameOverScene.h"
#include "scenes/PauseScene.h"
#include "scenes/SplashScene.h"
#include "scenes/TutorialScene.h"
#include "tests/support/GameFixture.h"

namespace {
// Looped sounds started and never stopped, by path.
std::map<std::string, int> loopsPlaying(const engine::testing::Device& device) {
    // Keyed by id because a Stop event is matched by its id alone. Two loops of one path therefore
    // count as two, and stopping one leaves the other playing.
    std::map<int, std::string> playing;
    for (const auto& e : device.audio()) {
        if (e.kind == engine::testing::AudioEvent::Play && e.loop) playing[e.id] = e.path;
        // Stops are not filtered: erasing the id of a sound that never looped finds nothing and
        // changes nothing.
        if (e.kind == engine::testing::AudioEvent::Stop) playing.erase(e.id);
    }
    std::map<std::string, int> byPath;
    for (const auto& [id, path] : playing) ++byPath[path];
    return byPath;
}
}  // namespace

TEST(Relaunch, TheLastLaunchsMusicAndRotorStopAndOneOfEachPlaysOnTheNewMenu) {
    auto device = gametest::makeDevice(gametest::headless());
    gametest::launchToMenu(*device);
    // The whole map is compared, so a loop of some other path fails the test just as a second
    // rotor would.
    const std::map<std::string, int> one{{"SOUNDS/fan.mp3", 1}, {"SOUNDS/zombies_horde.mp3", 1}};
    ASSERT_EQ(loopsPlaying(*device), one);
    // The second round relaunches a launch that was itself a relaunch. A loop left behind each
    // time would show as 2 after the first round and 3 after the second.
    for (int launch = 0; launch < 2; ++launch) {
        device->relaunch();
        device->advance(gametest::kToGameScene + 0.2);
        ASSERT_NE(gametest::gameScene(*device), nullptr);
        EXPECT_EQ(loopsPlaying(*device), one) << "after relaunch " << launch + 1;
    }
}

namespace {
// A run on the main menu's "play", lessons off unless `lessons`.
GameScene* startRun(engine::testing::Device& device, bool lessons) {
    // This comes before the launch, so the game already finds the lessons off when it starts.
    if (!lessons) gametest::skipLessons(device);
    GameScene* gs = gametest::launchToMenu(device);
    const engine::Point2 play = gs->gui.preBtns[0].unpressed->getPosition();
    device.tap(play.x, play.y);
    return gs;
}
// A player with 100 coins whose run of 7 coins and 500 points has been on the game-over scene
// for `seconds`.
std::unique_ptr<engine::testing::Device> gameOverShowing(double seconds) {
    auto device = gametest::makeDevice(gametest::headless());
    device->store().setInt("TOTAL COINS", 100);
    GameScene* gs = startRun(*device, false);
    // Written after the run has begun and right before the scene change, so the game over finds
    // these results and not the run's own. Banking them once turns 100 coins into 107.
    device->store().setInt("CURRENT COINS", 7);
    device->store().setInt("CURRENT SCORE", 500);
    gs->goToGameOverScene(0);
    device->advance(seconds);
    return device;
}
}  // namespace

TEST(Relaunch, LeavesOnlyTheNewSplashWhereverTheOldLaunchWas) {
    struct Case {
        const char* where;
        std::function<void(engine::testing::Device&)> reach;
    };
    const Case cases[] = {
        {"paused",
         [](engine::testing::Device& d) {
             GameScene* gs = startRun(d, false);
             d.advance(0.5);
             const engine::Point2 pause = gs->gui.boards[gs->gui.btns[0].face].parts[0]->getPosition();
             d.tap(pause.x, pause.y);
             d.advance(0.3);
             // A failed assertion in here leaves only the lambda, not the test; the scene count
             // checked after the call is what stops the case.
             ASSERT_NE(d.findNode<PauseScene>(), nullptr);
         }},
        {"in a lesson",
         [](engine::testing::Device& d) {
             startRun(d, true);
             d.advance(1.0);
             ASSERT_NE(d.findNode<TutorialScene>(), nullptr);
         }},
        {"on the game over",
         [](engine::testing::Device& d) {
             GameScene* gs = startRun(d, false);
             gs->goToGameOverScene(0);
             d.advance(0.5);
             ASSERT_NE(d.findNode<GameOverScene>(), nullptr);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        auto device = gametest::makeDevice(gametest::headless());
        c.reach(*device);
        // The second scene is the one over the game scene. Without it the relaunch would have
        // nothing extra to clear and the checks below would prove little.
        ASSERT_EQ(device->director().sceneCount(), 2);
        device->relaunch();
        device->frames(1);
        EXPECT_EQ(device->director().sceneCount(), 1);
        EXPECT_NE(device->findNode<SplashScene>(), nullptr);
        device->advance(gametest::kToGameScene + 0.2);
        // Still one after the splash has made way: the game scene takes its place and is not
        // stacked on top of it.
        EXPECT_EQ(device->director().sceneCount(), 1);
        EXPECT_NE(gametest::gameScene(*device), nullptr);
    }
}

TEST(Relaunch, ResultsTheGameOverShowedAreBankedOnceWhenARelaunchTearsItDown) {
    // The relaunch comes at three different ages of the scene, because the banked total must not
    // depend on how much of its sequence has been shown.
    for (double shownSeconds : {0.1, 1.5, 4.0}) {
        SCOPED_TRACE(shownSeconds);
        auto device = gameOverShowing(shownSeconds);
        ASSERT_NE(device->findNode<GameOverScene>(), nullptr);
        device->relaunch();
        device->advance(gametest::kToGameScene + 0.2);
        EXPECT_EQ(device->store().getInt("TOTAL COINS"), 107);
        EXPECT_EQ(device->store().getInt("TOTAL SCORE"), 500);
        device->advance(8);  // the old scene's sequence would have ended long ago
        EXPECT_EQ(device->store().getInt("TOTAL COINS"), 107) << "banked once";
    }
}

TEST(Relaunch, ResultsTheGameOverShowedAreBankedWhenTheAppGoesToTheBackground) {
    auto device = gameOverShowing(1.5);
    // Unlike a relaunch, this leaves the scene alive, so its sequence still runs to its end
    // afterwards. Banking a second time there would give 114 coins.
    device->enterBackground();
    device->frames(1);
    EXPECT_EQ(device->store().getInt("TOTAL COINS"), 107);
    EXPECT_EQ(device->store().getInt("TOTAL SCORE"), 500);
    device->enterForeground();
    device->advance(8);  // the sequence ends and leaves for the menu
    EXPECT_NE(gametest::gameScene(*device), nullptr);
    EXPECT_EQ(device->store().getInt("TOTAL COINS"), 107) << "banked once";
}
