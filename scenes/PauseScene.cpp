/*
 * Holds a run still behind its snapshot until the player resumes or quits. Key presses are turned
 * into touches, so both end as button names in onTouchEnded, while the back key has its own
 * shortcut. Switching notices goes through a short timer during which isTouchable keeps touches
 * out. Resuming drops the listeners, counts down and pops this scene after correcting the run's
 * start time in the store; quitting replaces the whole stack with a new game scene.
 */
#include "scenes/PauseScene.h"

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Events.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "game/StoreKeys.h"
#include "scenes/GameScene.h"
#include "ui/KeyControls.h"
#include "ui/KeyFocus.h"

namespace a = engine::actions;

namespace {
constexpr float kTouchDelaySeconds = 0.1f;
// The countdown is three beats of 0.75 s, 2.25 s in all, so the pop comes 0.05 s after the last
// number is gone. Longer beats need a longer delay here.
constexpr float kPopDelaySeconds = 2.3f;

// One beat of the countdown: the number swells while it fades out in its second half.
a::ActionPtr countdownStep() {
    // The delay and the fade add up to the 0.75 s of the swelling, so both parts end together. The
    // label is left at scale 1.5 and fully transparent, and has to be reset before the next beat.
    return a::spawn(a::scaleTo(0.75, 1.5f), a::sequence(a::delay(0.375), a::fadeOut(0.375)));
}
}  // namespace

std::unique_ptr<engine::Scene> PauseScene::createScene(engine::Director& director,
                                                       std::unique_ptr<engine::RenderTexture> snapshot) {
    auto scene = engine::Scene::create(director);
    // The scene owns the layer from here on; the plain pointer is kept only to finish the setup.
    PauseScene* layer = scene->addChild(std::make_unique<PauseScene>(director));
    // A layer that cannot be set up is dropped rather than shown half built.
    if (!layer->init(std::move(snapshot))) layer->removeFromParent();
    return scene;
}

// The clock is read at construction, so the length measured in popGameScene covers the countdown
// as well as the time spent on the notice.
PauseScene::PauseScene(engine::Director& director)
    : engine::Layer(director), tool(director), pauseStart(director.wallClockSeconds()) {}

bool PauseScene::init(std::unique_ptr<engine::RenderTexture> snapshot) {
    onKeyReleasing();
    // Only touches wait for this flag. The back key does not test it and works from the start.
    isTouchable = false;
    scheduleOnce(&PauseScene::set_isTouchable, kTouchDelaySeconds);
    touching();
    gui.init(this, tool, nullptr, false);
    gui.generate("paused");
    gui.showNoticeBoard(true, "paused");
    // Without a snapshot the notice still works; screenShot_ps then stays null, which is why it is
    // tested before each use.
    if (snapshot) {
        snapshot->setPosition(tool.visibleCenter());
        screenShot_ps = addChild(std::move(snapshot));
    }
    return true;
}

void PauseScene::touching() {
    auto listener = engine::TouchOneByOneListener::create();
    listener->swallowTouches = true;
    listener->onTouchBegan = [this](const engine::Touch& t) { return onTouchBegan(t); };
    listener->onTouchEnded = [this](const engine::Touch& t) { onTouchEnded(t); };
    listener->onTouchCancelled = [this](const engine::Touch&) { onTouchCancelled(); };
    touchListener = director_.events().addEventListenerWithSceneGraphPriority(std::move(listener), this);
}

void PauseScene::onKeyReleasing() {
    auto listener = engine::KeyboardListener::create();
    // A key for which the focus gives no point is ignored. Otherwise the key is held as a touch at
    // that point and follows the same path as a finger.
    listener->onKeyPressed = [this](engine::KeyCode key) {
        if (auto at = keyFocus->keyPressed(key)) director_.holdKeyAsTouch(key, *at);
    };
    listener->onKeyReleased = [this](engine::KeyCode key) { onBackKey(menuReleasedKey(key)); };
    keyListener = director_.events().addEventListenerWithSceneGraphPriority(std::move(listener), this);
    keyFocus = KeyFocus::attach(director_, *this, gui);
}

bool PauseScene::onTouchBegan(const engine::Touch& touch) {
    // A touch that begins while touches are off is still claimed, but it is not recorded as a
    // press.
    if (isTouchable) press.began(gui, touch.location);
    return true;
}

void PauseScene::onTouchEnded(const engine::Touch& touch) {
    if (!isTouchable) return;
    const std::string name = press.ended(gui, touch.location);
    engine::KeyValueStore& store = tool.store;
    if (name == "paused resume") {
        prepareToPopGameScene();
    } else if (name == "paused music") {
        // The old setting decides everything that follows: with music on, 0 is stored, the music
        // is told to stop and "select off" is played.
        const bool was = store.getBool(keys::kMusicOn);
        store.setInt(keys::kMusicOn, was ? 0 : 1);
        store.flush();
        // Showing "paused" again rebuilds its toggles from the new settings.
        gui_noticeBoardChange("paused", "paused", kTouchDelaySeconds);
        tool.playBGMusic(!was);
        tool.playSFX(was ? "select off" : "select on", 1.0f);
    } else if (name == "paused sound") {
        const bool was = store.getBool(keys::kSoundOn);
        store.setInt(keys::kSoundOn, was ? 0 : 1);
        store.flush();
        gui_noticeBoardChange("paused", "paused", kTouchDelaySeconds);
        // The rotor loop is left alone: it restarts on resume when sound is on.
        if (!was) tool.playSFX("select on", 1.0f);
    } else if (name == "paused quit") {
        // Quitting takes two steps: this only swaps in the confirmation, and "quit no" swaps the
        // first notice back.
        gui_noticeBoardChange("paused", "quit", kTouchDelaySeconds);
    } else if (name == "quit no") {
        gui_noticeBoardChange("quit", "paused", kTouchDelaySeconds);
    } else if (name == "quit yes") {
        // The run is abandoned: nothing is added to the totals, the new scene resets the run keys.
        isTouchable = false;
        if (screenShot_ps) screenShot_ps->runAction(a::removeSelf());
        // The run under this scene is over: it goes with the stack rather than waiting under the new one.
        director_.replaceAllScenesWithFade(GameScene::createScene(director_), 0.25);
    }
}

void PauseScene::onTouchCancelled() {
    if (isTouchable) press.cancelled(gui);
}

// Steps back one level: from the confirmation to "paused", and from anywhere else to the run. The
// leaving flag keeps a second countdown from starting over the first.
void PauseScene::onBackKey(engine::KeyCode key) {
    if (key != engine::KeyCode::Back) return;
    if (gui.getNoticeDesignation() == "quit") {
        gui_noticeBoardChange("quit", "paused", kTouchDelaySeconds);
    } else if (!leaving) {
        prepareToPopGameScene();
    }
    tool.playSFX("select on", 1.0f);
}

void PauseScene::gui_noticeBoardChange(const std::string& from, const std::string& to, float delaySeconds) {
    // Kept in a member because the timer target receives only a float. Pressing quit closes
    // "paused" now, and 0.1 s later gui_showNoticeBoard reads "quit" from here.
    pendingNotice = to;
    gui.showNoticeBoard(false, from);
    isTouchable = false;
    // Both timers get the same delay, so touches come back together with the new notice.
    scheduleOnce(&PauseScene::set_isTouchable, delaySeconds);
    scheduleOnce(&PauseScene::gui_showNoticeBoard, delaySeconds);
}

void PauseScene::gui_showNoticeBoard(float) { gui.showNoticeBoard(true, pendingNotice); }

void PauseScene::set_isTouchable(float) { isTouchable = true; }

// Commits to resuming: from here no input can change the outcome, and only the countdown and the
// final pop remain.
void PauseScene::prepareToPopGameScene() {
    isTouchable = false;
    leaving = true;
    director_.events().removeEventListener(touchListener);
    director_.events().removeEventListener(keyListener);
    // The listeners are gone after the removal, so the pointers are cleared rather than left
    // dangling.
    touchListener = nullptr;
    keyListener = nullptr;
    // A notice change still pending would reopen "paused" over the countdown.
    unschedule(&PauseScene::gui_showNoticeBoard);
    // Without this, a pending timer would switch isTouchable back on during the countdown.
    unschedule(&PauseScene::set_isTouchable);
    gui.showNoticeBoard(false, "paused");

    auto made = tool.myLabel("3", 0);
    made->setPosition(tool.visibleCenter());
    made->enableOutline({0, 127, 255, 127}, 3);
    engine::Label* label = addChild(std::move(made), 1);
    // Each call between beats undoes what the last beat left, restoring scale and opacity before
    // showing the next number. "2" appears at 0.75 s and "1" at 1.5 s, and the label removes
    // itself at 2.25 s.
    label->runAction(a::sequence(countdownStep(), a::call([label] {
                                     label->setScale(1);
                                     label->setString("2");
                                     label->setOpacity(255);
                                 }),
                                 countdownStep(), a::call([this, label] {
                                     // The screen is kept through the first two beats and taken
                                     // down as "1" appears, before the pop.
                                     gui.remove("paused");
                                     label->setScale(1);
                                     label->setString("1");
                                     label->setOpacity(255);
                                 }),
                                 countdownStep(), a::removeSelf()));
    scheduleOnce(&PauseScene::popGameScene, kPopDelaySeconds);
}

void PauseScene::popGameScene(float) {
    engine::KeyValueStore& store = tool.store;
    // Moving the start by the pause keeps the elapsed time unchanged. A run started at 900 and
    // paused at 1000 has lasted 100 s; popped at 1012, its start becomes 912, and 1012 - 912 is
    // again 100.
    const std::int64_t paused = director_.wallClockSeconds() - pauseStart;
    store.setInt(keys::kStartTime, store.getInt(keys::kStartTime) + static_cast<int>(paused));
    store.flush();
    // Read now and not remembered from the pause's beginning, because the sound toggle may have
    // changed it meanwhile.
    if (store.getBool(keys::kSoundOn)) tool.playFanSound(true);
    if (screenShot_ps) screenShot_ps->runAction(a::removeSelf());
    director_.popScene();
}
