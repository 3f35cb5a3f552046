// The five screens a GUI can show, and their removal.
#include <string>

#include "engine/DrawNode.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "game/StoreKeys.h"
#include "game/Tool.h"
#include "ui/GUI.h"

namespace {
constexpr const char* kCoinIcon = "ITEMS/coin_1.png";
// The frame of the play (and home) button: a square 3.29 units wide, 2.145 units in from the
// bottom-right corner.
constexpr float kCornerFrameInset = 2.145f;
// Half the side is 1.645 units, so a centre 2.145 units in leaves a gap of 0.5 units between the
// frame and both screen edges.
constexpr float kCornerFrameSide = 3.29f;

// Takes null, so callers can pass fields for nodes a screen did not build. The pointer is a copy:
// the caller must clear its own field afterwards.
void removeNode(engine::Node* node) {
    if (node) node->removeFromParent();
}
}  // namespace

// Records the screen name, which the touch code compares, then builds the nodes and sets the index
// ranges that the touch loops scan. Both ranges are inclusive, and kNone as the last index means
// the screen has no buttons of that kind. A name without a branch changes only `screen` and keeps
// the earlier ranges.
void GUI::generate(const std::string& name) {
    screen = name;
    if (name == "main menu") {
        buildMainMenu();
        setBtnsTag(0, 3);
        setPreBtnsTag(0, 2);
    } else if (name == "game") {
        buildGame();
        setBtnsTag(0, 0);
        // With kNone here, buttonDetection skips the prebuilt buttons and goes straight to
        // switchBtns.
        setPreBtnsTag(-1, kNone);
    } else if (name == "paused") {
        buildPaused();
        setBtnsTag(0, 3);
        setPreBtnsTag(-1, kNone);
    } else if (name == "game over") {
        buildGameOver();
        setBtnsTag(-1, kNone);
        // Only the home button, prebuilt index 3, can be hit on this screen.
        setPreBtnsTag(3, 3);
    } else if (name == "tutorial") {
        buildTutorial();
        setBtnsTag(-1, kNone);
        setPreBtnsTag(-1, kNone);
    }
}

// The order of the steps matters. Boards 0 and 1 come first because the play button, the arrows,
// the price boards and the buy button are placed from their positions and sizes. The notice parts
// are built early and hidden, and syncHeliPrice runs last because it works on boards, a button and
// labels made before it.
void GUI::buildMainMenu() {
    const engine::Size2 vs = visibleSize();
    const engine::Point2 o = visibleOrigin();
    const float fs = v() * 2 / 3;

    // Boards 0 and 1 take whatever boardStrings holds: empty on a fresh GUI.
    generateBoard(boardStrings, 0, 3,
                  {o.x + vs.width - kCornerFrameInset * u(), o.y + kCornerFrameInset * v()},
                  {kCornerFrameSide * u(), kCornerFrameSide * v()}, false, fs, 191, kWhite, kWhite);
    generateBoard(boardStrings, 1, 3, visibleCenter(), {8 * u(), 4 * v()}, false, fs, 191, kWhite, kWhite);

    // The row's centre lies half a unit plus a third of a unit below the top edge: with v() = 60
    // that is 50. The second row, at 7/6 plus 1/2, lies 100 below.
    const float topRowY = o.y + vs.height - v() / 3 - v() / 2;
    const std::string coins = std::to_string(tool->storedCount(keys::kTotalCoins));
    setBoardContentString(coins, kCoinIcon);
    engine::Size2 size = getBoardSize(coins);
    // The board is as wide as its text needs, so its centre moves with half the width and the
    // right edge stays half a unit from the screen's side.
    generateBoard(boardStrings, 3, 4, {o.x + vs.width - size.width / 2 - u() / 2, topRowY}, size, false, fs,
                  127, kSkyBlue, kGold);

    setBoardContentString("HIGH SCORE:", "");
    size = getBoardSize(boardStrings[0]);
    // The board is drawn at half the measured size, hence a quarter of the width here: a measured
    // width of 4 units gives a board 2 units wide, centred 1.5 units in, with its left edge at
    // 0.5.
    generateBoard(boardStrings, 11, 4, {o.x + size.width / 4 + u() / 2, topRowY}, size / 2, false, v() / 3,
                  127, kSkyBlue, kWhite);

    setBoardContentString(std::to_string(tool->storedCount(keys::kTotalScore)), "");
    size = getBoardSize(boardStrings[0]);
    generateBoard(boardStrings, 12, 4,
                  {o.x + size.width / 2 + u() / 2, o.y + vs.height - 7 * v() / 6 - v() / 2}, size, false, fs,
                  127, kSkyBlue, kWhite);

    generateDarkenNoticeBG(5);

    setBoardContentString("NOTICE", kCoinIcon);
    generateBoard(boardStrings, 6, 5, {}, {}, true, fs, 255, kWhite, kWhite);
    hideBoard(true, 6);

    setBoardContentString("NOTICE", "");
    // The second argument is the button's index and the third is the board that serves as its
    // face. hideButton must be given the same pair.
    generateButton(boardStrings, 1, 7, 5, {0, 0}, kWhite);
    generateButton(boardStrings, 2, 9, 5, {0, 0}, kWhite);
    hideButton(true, 1, 7);
    hideButton(true, 2, 9);

    generatePriceBoard();

    setBoardContentString("BUY", "");
    const Board& panel = boards[1];
    const float buyWidth = getBoardSize("BUY").width;
    // Mirrors the price board, which ends half a unit left of the panel's centre line: BUY starts
    // half a unit right of it, leaving one unit between them.
    generateButton(boardStrings, 0, 4, 4,
                   {panel.pos.x + buyWidth / 2 + u() / 2, panel.pos.y + panel.size.height / 2 + 2 * v() / 3},
                   kGreen);

    setBoardContentString("", "GUI/settings_sign.png");
    generateButton(boardStrings, 3, 14, 4, {o.x + vs.width - u(), o.y + vs.height - 2 * v()}, kSkyBlue);

    generatePrebuildButton("play", 4);
    generatePrebuildButton("arrow right", 4);
    generatePrebuildButton("arrow left", 4);

    syncHeliPrice();
}

void GUI::buildGame() {
    const engine::Size2 vs = visibleSize();
    const engine::Point2 o = visibleOrigin();
    const float fs = v() * 2 / 3;
    const engine::Size2 counter{1.4f * u(), fs};
    // The counters have a fixed width of 1.4 units, so a centre 0.7 + 0.5 units in keeps their
    // right edge half a unit from the side, however many digits they show.
    const float right = o.x + vs.width - 0.7f * u() - u() / 2;

    setBoardContentString("0", kCoinIcon);
    generateBoard(boardStrings, 0, 5, {right, o.y + vs.height - v() / 3 - v() / 2}, counter, false, fs, 127,
                  kSkyBlue, kGold);
    setBoardContentString("0", "");
    generateBoard(boardStrings, 1, 5, {right, o.y + vs.height - 7 * v() / 6 - v() / 2}, counter, false, fs,
                  127, kSkyBlue, kWhite);
    setBoardContentString("", "GUI/pause_sign.png");
    generateButton(boardStrings, 0, 2, 5, {o.x + u(), o.y + vs.height - v() / 3 - v() / 2}, kSkyBlue);
}

void GUI::buildPaused() {
    generateDarkenNoticeBG(1);
    setBoardContentString("NOTICE", "");
    generateBoard(boardStrings, 0, 2, {}, {}, true, v() * 2 / 3, 255, kWhite, kWhite);
    hideBoard(true, 0);
    // Buttons 0 to 3 use boards 1, 3, 5 and 7 as faces, while board 0 is the notice itself.
    // switchBtns names these buttons "1" to "4".
    for (int n = 0; n < 4; ++n) generateButton(boardStrings, n, 1 + 2 * n, 3, {0, 0}, kWhite);
    // Hidden buttons are passed over by switchBtns, so none of them answers until it is shown
    // again.
    for (int n = 0; n < 4; ++n) hideButton(true, n, 1 + 2 * n);
}

void GUI::buildGameOver() {
    const engine::Size2 vs = visibleSize();
    const engine::Point2 o = visibleOrigin();
    const float fs = v() * 2 / 3;
    setBoardContentString("", "");
    generateDarkenNoticeBG(7);
    generateBoard(boardStrings, 0, 7, {}, {}, true, fs, 255, kWhite, kWhite);
    hideBoard(true, 0);
    generateBoard(boardStrings, 1, 7,
                  {o.x + vs.width - kCornerFrameInset * u(), o.y + kCornerFrameInset * v()},
                  {kCornerFrameSide * u(), kCornerFrameSide * v()}, false, fs, 191, kWhite, kWhite);
    // Home is centred on board 1, so that board has to be built first.
    generatePrebuildButton("home", 7);
    preBtns[3].unpressed->setVisible(false);
    preBtns[3].pressed->setVisible(false);
    // Must follow generatePrebuildButton, which clears this flag. While it is set, buttonDetection
    // and press_prebtn both ignore the button.
    preBtnHidden[3] = true;
    hideBoard(true, 1);
}

void GUI::buildTutorial() {
    const float s = scaleRate();
    setBoardContentString("", "");
    generateBoard(boardStrings, 0, 0, visibleCenter(), {1440 * s, 720 * s}, false, v() * 2 / 3, 191, kWhite,
                  kWhite);
}

// Works on the boards below boardsCount, so that count must still be the old screen's. With
// partsOnly, just the background sprites go; content, icon and title stay on the layer and their
// pointers stay set.
void GUI::removeBoards(bool partsOnly) {
    for (int b = 0; b < boardsCount && b < kBoards; ++b) {
        Board& board = boards[b];
        if (board.parts[0]) {
            // The loop variable is a reference to the pointer, so the null is written into the
            // board's own array.
            for (engine::Sprite*& part : board.parts) {
                removeNode(part);
                part = nullptr;
            }
        }
        if (partsOnly) continue;
        removeNode(board.content);
        removeNode(board.icon);
        // The title label goes with its title bar.
        removeNode(board.titleBar);
        board.content = nullptr;
        board.icon = nullptr;
        board.titleBar = nullptr;
        board.title = nullptr;
    }
}

// Acts on the name it is given and does not look at `screen`. Call it before generate builds the
// next screen: the main menu branch still needs the prebuilt range that generate overwrites.
void GUI::remove(const std::string& name) {
    if (name == "main menu") {
        for (int i = preBtnsTag.first; i <= preBtnsTag.last; ++i) {
            if (i < 0 || !preBtns[i].unpressed) continue;
            removeNode(preBtns[i].unpressed);
            removeNode(preBtns[i].pressed);
            preBtns[i] = {};
        }
        removeBoards(false);
        removeNode(darkenBG);
        darkenBG = nullptr;
        removeNode(frLabel);
        removeNode(hpLabel);
        frLabel = hpLabel = nullptr;
    } else if (name == "game") {
        removeBoards(false);
    } else if (name == "paused") {
        removeBoards(false);
        removeNode(darkenBG);
        darkenBG = nullptr;
    } else if (name == "tutorial") {
        removeBoards(true);
    }
    // Reset last, because removeBoards uses the count as its limit.
    boardsCount = 0;
}
