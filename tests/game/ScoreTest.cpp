// The run's score and coins: the store, the two counters on the "game" screen and where they sit.
#include <gtest/gtest.h>

#include <string>

#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Physics.h"
#include "engine/Sprite.h"
#include "tests/support/GameFixture.h"

using engine::Point2;

namespace {

// Each rig plays up to the moment a run has begun: launch to the menu, a tap on the play button's
// own position, then one frame so that the run is under way before a test reads anything.
struct ScoreRig {
    std::unique_ptr<engine::testing::Device> device;
    GameScene* gs = nullptr;

    explicit ScoreRig(engine::testing::DeviceOptions options = gametest::headless()) {
        device = gametest::makeDevice(options);
        // Both flags must be in the store before the tap that starts the run. At 0 they ask for no
        // lesson, and a lesson would hold the score still while a test advances time.
        device->store().setInt("IS TUTORIAL NEEDED 1", 0);
        device->store().setInt("IS TUTORIAL NEEDED 2", 0);
        gs = gametest::launchToMenu(*device);
        const Point2 play = gs->gui.preBtns[0].unpressed->getPosition();
        device->tap(play.x, play.y);
        device->frames(1);
    }
    int score() { return device->store().getInt("CURRENT SCORE"); }
    int coins() { return device->store().getInt("CURRENT COINS"); }
    // Board 0 shows the coins and board 1 the score. The text is read from the label, so a test
    // can tell a stale display from a wrong stored value.
    std::string shown(int board) const { return gs->gui.boards[board].content->getString(); }
};

}  // namespace

TEST(Score, TenSecondsOfARunAddAHundred) {
    ScoreRig rig;
    // Nothing else may happen: the helicopter leaves the world, so it meets no building or edge.
    rig.gs->helicopter.heliPhysicsBody->removeFromWorld();
    // The baseline is read after the rig's own frame, so whatever the run has scored by then is
    // not counted as part of the ten seconds.
    const int before = rig.score();
    rig.device->advance(10.0);
    EXPECT_EQ(rig.score(), before + 100);
    EXPECT_EQ(rig.shown(1), std::to_string(before + 100));
}

TEST(Score, ACoinAddsOneCoinAndTwentyPointsInTheSameStep) {
    ScoreRig rig;
    const int before = rig.score();
    rig.gs->coinCollect({800, 600});
    EXPECT_EQ(rig.coins(), 1);
    EXPECT_EQ(rig.score(), before + 20);
    EXPECT_EQ(rig.shown(0), "1");
    EXPECT_EQ(rig.shown(1), std::to_string(before + 20));
    // Each coin plays on a flip-book of its own: the first moves set 0 and the second set 1, so
    // two coins taken close together do not pull each other's picture away.
    EXPECT_EQ(rig.gs->gui.coinFrames[0][0]->getPosition(), (Point2{800, 600}));
    rig.gs->coinCollect({100, 200});
    EXPECT_EQ(rig.coins(), 2);
    EXPECT_EQ(rig.gs->gui.coinFrames[1][0]->getPosition(), (Point2{100, 200}));
}

// A counter is placed by the width of the value it showed before, against the right edge.
TEST(Score, CountersArePlacedByThePreviousValuesWidth) {
    struct Case {
        int board;
        const char* key;
        int stored;  // the value before the update
        float rowsDown;
    };
    const Case cases[] = {
        {0, "CURRENT COINS", 8, 0.5f},    {0, "CURRENT COINS", 9, 0.5f},     {0, "CURRENT COINS", 10, 0.5f},
        {0, "CURRENT COINS", 99, 0.5f},   {1, "CURRENT SCORE", 9, 1.75f},    {1, "CURRENT SCORE", 99, 1.75f},
        {1, "CURRENT SCORE", 100, 1.75f}, {1, "CURRENT SCORE", 9999, 1.75f},
    };
    for (auto size : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{2560, 1440}}) {
        ScoreRig rig(gametest::headless(size.first, size.second));
        // One layout unit in screen points. At 1280 wide the scale rate is 0.5, so u is 75 and the
        // margin of half a unit is 37.5.
        const float u = 150 * rig.gs->tool.scaleRate();
        for (const Case& c : cases) {
            rig.device->store().setInt(c.key, c.stored);
            if (c.board == 0) {
                // A coin also raises the score by 20, which does not disturb later score cases
                // because each case stores its own starting value first.
                rig.gs->coinCollect({500, 500});
            } else {
                rig.gs->scoreAddition(1);
            }
            const std::string what = std::string(c.key) + " from " + std::to_string(c.stored) + " at " +
                                     std::to_string(size.first);
            // Measured from the old text. Going from 9 to 10, the counter is placed by the width
            // of "9" although it already shows "10".
            const engine::Size2 previous = rig.gs->gui.getBoardSize(std::to_string(c.stored));
            const GUI::Board& board = rig.gs->gui.boards[c.board];
            EXPECT_EQ(rig.shown(c.board), std::to_string(c.stored + 1)) << what;
            EXPECT_FLOAT_EQ(board.pos.x, size.first - 0.5f * previous.width - 0.5f * u) << what;
            EXPECT_FLOAT_EQ(board.pos.y, size.second - c.rowsDown * previous.height - 0.5f * u) << what;
        }
    }
}

TEST(Score, TheStoreKeepsCountingOnceTheGameScreenIsGone) {
    ScoreRig rig;
    rig.gs->gui.remove("game");
    const int before = rig.score();
    rig.gs->scoreAddition(5);
    rig.gs->coinCollect({300, 300});
    // 5 points added directly and 20 from the coin. Neither call may depend on the labels that
    // went with the screen.
    EXPECT_EQ(rig.score(), before + 25);
    EXPECT_EQ(rig.coins(), 1);
}
