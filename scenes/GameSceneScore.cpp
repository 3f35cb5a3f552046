// The run's score and coins: kept in the store while the run lasts, shown on the "game" screen's
// boards 1 (score) and 0 (coins) in the top right corner.
#include <string>

#include "engine/KeyValueStore.h"
#include "game/StoreKeys.h"
#include "scenes/GameScene.h"

namespace {

// Adds `n` to the stored count `key` and returns the value it had.
int addToStored(Tool& tool, const char* key, int n) {
    const int old = tool.storedCount(key);
    tool.store.setInt(key, Tool::addCounts(old, n));
    tool.store.flush();
    return old;
}

// Shows `value` on `board`, right-aligned against the play band `rowsDown` board heights below
// its top (a taller screen's bars cover the rest of the visible area). The board is placed by the previous
// value's width, so a label that gains a digit moves to its new width only at the next update.
void showCounter(GUI& gui, const Tool& tool, int board, int old, int value, float rowsDown) {
    // The counters live on the "game" screen only: the score timer and shots still in flight keep
    // counting after the wreck takes the screen down, and the store alone records them then.
    if (gui.screen != "game" || !gui.boards[board].content) return;
    const float u = gui.btnUnit.width;
    const engine::Size2 unit{2 * u / 5, 2 * u / 3};
    const engine::Size2 size = gui.getBoardSize(std::to_string(old));
    const engine::Rect band = GUI::layoutBand(tool);
    const engine::Point2 at{band.maxX() - 0.5f * size.width - 0.5f * u,
                            band.maxY() - rowsDown * size.height - 0.5f * u};
    gui.setBoardString(board, std::to_string(value), unit, at);
}

}  // namespace

void GameScene::scoreAddition(int points) {
    if (isResultFinal) return;
    const int old = addToStored(tool, keys::kCurrentScore, points);
    showCounter(gui, tool, 1, old, Tool::addCounts(old, points), 1.75f);
}

void GameScene::coinCollect(engine::Point2 position) {
    if (isResultFinal) return;
    // The coin and its points belong together.
    engine::KeyValueStore::Batch together(tool.store, engine::KeyValueStore::Sync::Normal);
    const int old = addToStored(tool, keys::kCurrentCoins, 1);
    gui.coinCollectAnimation(position);
    showCounter(gui, tool, 0, old, Tool::addCounts(old, 1), 0.5f);
    scoreAddition(20);
}
