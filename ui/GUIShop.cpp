// The helicopter shop of the main menu: picture buttons, the price and unlock boards, the stats
// labels and what a purchase records.
#include <cstdio>
#include <string>

#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "game/Helicopter.h"
#include "game/StoreKeys.h"
#include "game/Tool.h"
#include "ui/GUI.h"

namespace {
constexpr const char* kCoinIcon = "ITEMS/coin_1.png";
// The arrows sit this many units in from the shop panel's sides.
constexpr float kArrowInset = 0.82f;

// A row's position is the button's index in preBtns, in the switch of generatePrebuildButton and
// in the touch code's tables, so reordering rows means changing all of them.
struct PrebuildRow {
    const char* name;
    const char* unpressed;
    const char* pressed;
};
constexpr PrebuildRow kPrebuilds[GUI::kPreBtns] = {
    {"play", "GUI/play_button_unpressed.png", "GUI/play_button_pressed.png"},
    {"arrow left", "GUI/arrow_button_unpressed_1.png", "GUI/arrow_button_pressed_1.png"},
    {"arrow right", "GUI/arrow_button_unpressed_2.png", "GUI/arrow_button_pressed_2.png"},
    {"home", "GUI/home_button_unpressed.png", "GUI/home_button_pressed.png"},
};
}  // namespace

// Looks the name up to get the index and builds two pictures, of which one shows at a time. An
// unknown name builds nothing. Positions come from boards 0 and 1, which must already exist.
void GUI::generatePrebuildButton(const std::string& name, int z) {
    int i = 0;
    while (i < kPreBtns && name != kPrebuilds[i].name) ++i;
    if (i == kPreBtns) return;
    const Board& panel = boards[1];
    engine::Point2 centre;
    switch (i) {
        case 0:
            centre = boards[0].pos;
            break;
        case 1:
            centre = {panel.pos.x - panel.size.width / 2 + kArrowInset * u(), panel.pos.y};
            break;
        case 2:
            centre = {panel.pos.x + panel.size.width / 2 - kArrowInset * u(), panel.pos.y};
            break;
        // Home lands here. On the game-over screen board 1 is the corner frame, not the shop
        // panel.
        default:
            centre = panel.pos;
            break;
    }
    auto unpressed = picture(kPrebuilds[i].unpressed);
    unpressed->setPosition(centre);
    preBtns[i].unpressed = layer->addChild(std::move(unpressed), z);
    auto pressed = picture(kPrebuilds[i].pressed);
    // The pressed picture sits a tenth of a unit lower and further left, so that swapping the two
    // looks like a push.
    pressed->setPosition(centre - engine::Point2{0.1f * u(), 0.1f * v()});
    pressed->setVisible(false);
    preBtns[i].pressed = layer->addChild(std::move(pressed), z);
    // The flag outlives a screen, so a button hidden earlier has to be marked visible again when
    // it is rebuilt.
    preBtnHidden[i] = false;
}

// Gives the centre for a board above the shop panel. Uncentred, the right edge of the text's board
// ends half a unit left of the panel's centre line: a text 3 units wide is centred 2 units left.
// The centre is one text height above the panel's top edge.
engine::Point2 GUI::priceBoardPos(const std::string& text, bool centred) const {
    const Board& panel = boards[1];
    const engine::Size2 t = getBoardSize(text);
    const float x = centred ? panel.pos.x : panel.pos.x - (t.width / 2 + u() / 2);
    return {x, panel.pos.y + panel.size.height / 2 + t.height};
}

// Creates board 2 for the price, board 13 for the unlock condition, and the two stats labels,
// which start empty. syncHeliPrice then fills them and picks what shows, so it must run after
// this.
void GUI::generatePriceBoard() {
    const float s = uiScale();
    const std::string price = std::to_string(helis[getCurrentSelected()].price);
    const engine::Size2 t = getBoardSize(price);
    generateBoard({price, kCoinIcon}, 2, 3, priceBoardPos(price, false), t, false, t.height, 255, kWhite,
                  kGold);

    const std::string unlock = "REACH XXXX HIGH SCORE";
    const engine::Size2 ut = getBoardSize(unlock);
    // The board is cut by one unit and then scaled to three quarters: a text 9 units wide gets a
    // board 6 units wide.
    generateBoard({unlock, ""}, 13, 3, priceBoardPos(unlock, true),
                  {(ut.width - u()) * 3 / 4, ut.height * 3 / 4}, false, ut.height * 3 / 4, 255, kWhite, kRed);
    hideBoard(true, 13);

    const Board& panel = boards[1];
    const float y = panel.pos.y - panel.size.height / 2 + 120 * s;
    auto fr = tool->myLabel("", 60 * s);
    fr->enableItalics();
    fr->setColor({63, 0, 255});
    fr->setPosition(panel.pos.x - panel.size.width / 8, y);
    frLabel = layer->addChild(std::move(fr), 3);
    auto hp = tool->myLabel("", 60 * s);
    hp->enableItalics();
    hp->setColor({255, 31, 63});
    hp->setPosition(panel.pos.x + panel.size.width / 8, y);
    hpLabel = layer->addChild(std::move(hp), 3);
}

// Brings the shop in line with the selected helicopter. Owned hides the price, the buy button and
// the unlock board; unlocked but not owned shows price and buy; locked shows only the score to
// reach. Run it after a change of selection or ownership.
void GUI::syncHeliPrice() {
    const HeliSlot& h = helis[getCurrentSelected()];
    const bool owned = h.isPurchased != 0;
    hideBoard(owned, 2);
    hideButton(owned, 0, 4);

    // Without a current helicopter the labels keep the text they have.
    if (heli) {
        frLabel->setString("FR: " + std::to_string(heli->getFR()));
        hpLabel->setString("HP: " + std::to_string(heli->getHP()));
    }
    if (owned) {
        hideBoard(true, 13);
        return;
    }
    if (h.isUnlocked) {
        const std::string price = std::to_string(h.price);
        setBoardString(2, price, textUnit(), priceBoardPos(price, false));
        hideBoard(true, 13);
        return;
    }
    // The calls above have just shown these for a model that is not owned, so the locked case has
    // to hide them again.
    hideBoard(true, 2);
    hideButton(true, 0, 4);
    char text[48];
    // The fixed text takes 17 characters and an int at most 11, so 48 bytes hold the longest
    // result with its terminator.
    std::snprintf(text, sizeof text, "REACH %d HIGH SCORE", h.scoreToUnlock);
    const engine::Point2 centre = priceBoardPos(text, true);
    setBoardString(13, text, textUnit() * 0.75f, centre);
    const engine::Size2 t = getBoardSize(text);
    const engine::Size2 size{(t.width - u()) * 3 / 4, t.height * 3 / 4};
    setBoardSize(13, size, centre);
    // Lowered by a quarter of its height, on the shop panel's centre line.
    setBoardSize(13, size, {boards[1].pos.x, centre.y - size.height / 4});
    // Comes after the last resize, so that the text is centred on the board's final position.
    boards[13].content->setPosition(boards[13].pos);
    hideBoard(false, 13);
}

bool GUI::get_heli_isPurchased() const { return helis[getCurrentSelected()].isPurchased != 0; }

int GUI::getHeliPrice() const { return helis[getCurrentSelected()].price; }

// Records the purchase in the store and in helis, then refreshes the menu. It neither checks nor
// deducts the price; the coin total is read back from the store, so a deduction must be stored
// beforehand to show here.
void GUI::set_heli_isPurchased() {
    engine::KeyValueStore& store = tool->store;
    const int k = getCurrentSelected();
    // Store keys count the models from 1 and helis counts from 0, so index 0 is saved under number
    // 1.
    store.setInt(keys::heliPurchased(k + 1), 1);
    store.flush();
    helis[k].isPurchased = 1;

    const std::string coins = std::to_string(tool->storedCount(keys::kTotalCoins));
    const engine::Size2 t = getBoardSize(coins);
    const engine::Point2 corner = visibleOrigin() + engine::Point2{visibleSize().width, visibleSize().height};
    // The new total may have a different width, so the centre is worked out again from the
    // top-right corner, keeping the margin of half a unit.
    setBoardString(3, coins, textUnit(),
                   corner - engine::Point2{t.width / 2, t.height / 2} - engine::Point2{u() / 2, v() / 2});
    syncHeliPrice();
    // An owned helicopter can be flown, so the play button and its frame, board 0, come back.
    hidePrebuildButton(false, 0);
    hideBoard(false, 0);
}

// Callers index helis with the result directly. A stored -1 or kHelis comes back as 0, and the
// store itself is not corrected.
int GUI::getCurrentSelected() const {
    const int k = tool->store.getInt(keys::kCurrentSelected);
    // The store is outside the program's control: a value out of range shows the first model
    // rather than reading past the table.
    return k >= 0 && k < kHelis ? k : 0;
}
