// Touches and the back key of the game scene: menu buttons before a run, flying, firing and
// pausing during one.
#include <algorithm>

#include "engine/Director.h"
#include "engine/Events.h"
#include "engine/KeyValueStore.h"
#include "game/StoreKeys.h"
#include "scenes/GameScene.h"
#include "ui/KeyControls.h"
#include "ui/KeyFocus.h"

// Picks the listener from isGameStarted as it stands at the call, so a change of that flag alters
// touch handling only once this runs again. Menus take fingers one at a time and act on named
// buttons, while a run takes them in groups, since one finger may climb while another fires.
void GameScene::touching() {
    if (!isGameStarted) {
        auto listener = engine::TouchOneByOneListener::create();
        listener->swallowTouches = true;
        listener->onTouchBegan = [this](const engine::Touch& t) { return onMenuTouchBegan(t); };
        listener->onTouchEnded = [this](const engine::Touch& t) { onMenuTouchEnded(t); };
        listener->onTouchCancelled = [this](const engine::Touch&) { onMenuTouchCancelled(); };
        menuTouchListener =
            director_.events().addEventListenerWithSceneGraphPriority(std::move(listener), this);
        return;
    }
    auto listener = engine::TouchAllAtOnceListener::create();
    listener->onTouchesBegan = [this](const std::vector<engine::Touch>& t) { onRunTouchesBegan(t); };
    listener->onTouchesEnded = [this](const std::vector<engine::Touch>& t) { onRunTouchesEnded(t); };
    // A touch taken back goes the same way as a lifted one, with the flag set. The finger still
    // has to be released, or the helicopter would go on climbing or firing for a finger that is
    // gone.
    listener->onTouchesCancelled = [this](const std::vector<engine::Touch>& t) {
        onRunTouchesEnded(t, true);
    };
    runTouchListener = director_.events().addEventListenerWithSceneGraphPriority(std::move(listener), this);
}

void GameScene::onKeyReleasing() {
    auto listener = engine::KeyboardListener::create();
    listener->onKeyPressed = [this](engine::KeyCode key) { onKeyPressed(key); };
    // The flag is tested at each release, not when the listener is made, so this one listener
    // serves both the menu and the run. Only the menu translates the key first.
    listener->onKeyReleased = [this](engine::KeyCode key) {
        onBackKey(isGameStarted ? key : menuReleasedKey(key));
    };
    director_.events().addEventListenerWithSceneGraphPriority(std::move(listener), this);
    keyFocus = KeyFocus::attach(director_, *this, gui);
}

bool GameScene::onMenuTouchBegan(const engine::Touch& touch) {
    // Every touch is claimed, so a second finger is swallowed and ignored while one is down.
    if (isTouchable) menuPress.began(gui, touch.location);
    return true;
}

// Acts on the button name that menuPress reports for the whole press. A name matching no branch,
// such as an empty one, changes nothing.
void GameScene::onMenuTouchEnded(const engine::Touch& touch) {
    if (!isTouchable) return;
    const std::string name = menuPress.ended(gui, touch.location);
    engine::KeyValueStore& store = tool.store;
    if (name == "play") {
        gui.remove("main menu");
        gui.generate("game");
        startGame();
    } else if (name == "settings") {
        gui.showNoticeBoard(true, "settings");
    } else if (name == "settings music") {
        // The old value is read before the write, and everything after it works from that copy.
        // With music on, was is true: 0 is stored, playBGMusic gets false and "select off" is
        // played.
        bool was = store.getBool(keys::kMusicOn);
        store.setInt(keys::kMusicOn, was ? 0 : 1);
        store.flush();
        gui_noticeBoardChange("settings", "settings", 0.1f);
        tool.playBGMusic(!was);
        tool.playSFX(was ? "select off" : "select on", 1.0f);
    } else if (name == "settings sound") {
        bool was = store.getBool(keys::kSoundOn);
        store.setInt(keys::kSoundOn, was ? 0 : 1);
        store.flush();
        tool.playFanSound(!was);
        gui_noticeBoardChange("settings", "settings", 0.1f);
        // Only switching on is heard here; switching off stays silent, unlike the music toggle.
        if (!was) tool.playSFX("select on", 1.0f);
    } else if (name == "buy") {
        gui.showNoticeBoard(true, "payment");
    } else if (name == "payment buy") {
        // The balance is worked out before anything is written, so a refused purchase leaves the
        // store alone. Having exactly the price is enough: 500 coins against a price of 500 leaves
        // 0, which passes the test below.
        int left = tool.storedCount(keys::kTotalCoins) - gui.getHeliPrice();
        if (left >= 0) {
            gui_noticeBoardChange("payment", "heli purchased", 0.1f);
            // The coins and the helicopter go together, and survive a power cut once shown.
            engine::KeyValueStore::Batch purchase(store);
            // The batch closes at the end of this block, so this write and the purchase call below
            // must both stay inside it.
            store.setInt(keys::kTotalCoins, left);
            store.flush();
            gui.set_heli_isPurchased();
        } else {
            gui_noticeBoardChange("payment", "not enough", 0.1f);
        }
    } else if (name == "payment cancel") {
        gui.showNoticeBoard(false, "payment");
    } else if (name == "not enough ok") {
        gui.showNoticeBoard(false, "not enough");
    } else if (name == "heli purchased ok") {
        gui.showNoticeBoard(false, "heli purchased");
    } else if (name == "saving ok") {
        gui.showNoticeBoard(false, "saving");
    } else if (name == "arrow left" || name == "arrow right") {
        // The swap comes first because the price and the purchased flag below have to concern the
        // helicopter now selected. The button and the board then get the same flag, so they change
        // together.
        helicopter.swap(name == "arrow left" ? -1 : 1);
        gui.syncHeliPrice();
        bool purchased = gui.get_heli_isPurchased();
        gui.hidePrebuildButton(!purchased, 0);
        gui.hideBoard(!purchased, 0);
    } else if (name == "exit yes") {
        director_.end();
    } else if (name == "exit no") {
        gui.showNoticeBoard(false, "exit");
    }
}

void GameScene::onMenuTouchCancelled() {
    if (isTouchable) menuPress.cancelled(gui);
}

namespace {
// The visible origin is added because the visible area need not start at x = 0. With an origin of
// 100 and a width of 800 the middle is 500: x = 499 is left, while 500 itself counts as right.
bool onLeftHalf(const Tool& tool, engine::Point2 p) {
    return p.x < tool.visibleOrigin.x + 0.5f * tool.visibleSize.width;
}
}  // namespace

// Starts climbing for a finger on the left half and firing for one on the right, and notes each
// finger in heldFingers so that onRunTouchesEnded can undo exactly that.
void GameScene::onRunTouchesBegan(const std::vector<engine::Touch>& touches) {
    if (!isTouchable) return;
    for (const engine::Touch& touch : touches) {
        const std::string name = gui.buttonDetection('b', touch.location, {0, 0});
        if (!isTutorialPending) gui.press(name, 'b');
        // A finger skipped here is never entered in heldFingers, so lifting it later neither drops
        // the helicopter nor stops the gun.
        if (name == "pause" || !isHeliControllable) continue;
        const bool left = onLeftHalf(tool, touch.location);
        heldFingers[touch.id] = left;
        if (left) {
            helicopter.fly();
        } else if (!isScheduled(&GameScene::heli_fire)) {
            // Scheduled only when not already running, so a second finger on the right leaves the
            // firing rhythm of 0.1 s undisturbed.
            schedule(&GameScene::heli_fire, 0.1f);
        }
    }
}

void GameScene::onRunTouchesEnded(const std::vector<engine::Touch>& touches, bool cancelled) {
    // Lifts arriving while touches are off are not seen at all, which is why pauseRun empties
    // heldFingers itself through letGo.
    if (!isTouchable) return;
    for (const engine::Touch& touch : touches) {
        // A cancelled touch gets an empty name, so it can never count as a tap on "pause".
        const std::string name =
            cancelled ? std::string() : gui.buttonDetection('e', touch.startLocation, touch.location);
        gui.press(name, 'e');
        if (name == "pause" && !isTutorialPending) {
            pauseRun();
            // The remaining touches of the group can be skipped: pauseRun has already released
            // every held finger.
            return;
        }
        // A finger ends what it began, wherever it is lifted: fingers slide across the middle.
        auto held = heldFingers.find(touch.id);
        if (held == heldFingers.end()) continue;
        const bool left = held->second;
        // Erased before the search, or the finger would find itself. With two fingers on the left,
        // lifting one finds the other and the climb goes on; lifting the second finds none and the
        // helicopter falls.
        heldFingers.erase(held);
        const bool another = std::any_of(heldFingers.begin(), heldFingers.end(),
                                         [left](const auto& finger) { return finger.second == left; });
        if (another) continue;
        if (left) {
            helicopter.fall();
        } else {
            unschedule(&GameScene::heli_fire);
        }
    }
}

// Brings flight and fire to rest without waiting for the fingers to lift. The map must be emptied
// too: a leftover entry would count as another finger on its side and keep a later lift from
// ending the climb or the fire.
void GameScene::letGo() {
    helicopter.fall();
    unschedule(&GameScene::heli_fire);
    heldFingers.clear();
}

void GameScene::onBackKey(engine::KeyCode key) {
    if (key != engine::KeyCode::Back) return;
    // Lessons still pending are treated like the menu, so the back key opens or closes a notice
    // then and does not pause the run.
    if (!isGameStarted || isTutorialPending) {
        const std::string open = gui.getNoticeDesignation();
        // While a notice change is on its way no notice is open, and one opened now would be
        // relabelled only in part by the change arriving over it.
        if (isScheduled(&GameScene::gui_showNoticeBoard)) {
        } else if (open == "payment" || open == "exit" || open == "not enough" || open == "heli purchased" ||
                   open == "settings" || open == "saving") {
            gui.showNoticeBoard(false, open);
        } else {
            gui.showNoticeBoard(true, "exit");
        }
    } else {
        pauseRun();
    }
    tool.playSFX("select off", 1.0f);
}

// Touches go off at once, so a second tap on "pause" within the 0.1 s before the scene change is
// ignored. Their return is scheduled here as well, so that the flag is not left off for the
// resumed run.
void GameScene::pauseRun() {
    isTouchable = false;
    scheduleOnce(&GameScene::set_isTouchable, 0.1f);
    letGo();
    scheduleOnce(&GameScene::goToPauseScene, 0.1f);
}
