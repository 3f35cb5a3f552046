/*
 * Shows the results of a finished run, adds them to the stored totals and replaces the scene stack
 * with a new game scene. The end of the sequence, the "home" button and the back key all lead to
 * goToMainMenuScene, which banks the run and then has leaveOnceSaved wait for the store. hasLeft
 * and hasBanked make leaving and banking happen once, however these routes overlap. Banking must
 * come before the new scene is built, because GameScene::init sets the run's coins and score back
 * to 0.
 */
#include "scenes/GameOverScene.h"

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Events.h"
#include "engine/KeyValueStore.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "game/StoreKeys.h"
#include "scenes/GameScene.h"
#include "ui/KeyControls.h"
#include "ui/KeyFocus.h"

namespace {
// A run above this score has shown that the player tells zombies from victims.
constexpr int kScoreToRetireLessons = 300;
}  // namespace

std::unique_ptr<engine::Scene> GameOverScene::createScene(engine::Director& director,
                                                          std::unique_ptr<engine::RenderTexture> snapshot) {
    auto scene = engine::Scene::create(director);
    GameOverScene* layer = scene->addChild(std::make_unique<GameOverScene>(director));
    if (!layer->init(std::move(snapshot))) layer->removeFromParent();
    return scene;
}

GameOverScene::GameOverScene(engine::Director& director) : engine::Layer(director), tool(director) {}

// Does nothing when the run was already banked on leaving, or when init never got as far as
// showing results.
GameOverScene::~GameOverScene() { bankResults(); }

bool GameOverScene::init(std::unique_ptr<engine::RenderTexture> snapshot) {
    gui.init(this, tool, nullptr, false);
    gui.generate("game over");
    gui.showNoticeBoard(true, "game over");
    if (snapshot) {
        snapshot->setPosition(tool.visibleCenter());
        screenShot_gos = addChild(std::move(snapshot), 0);
    }
    // From here on a teardown banks the run too; before this point the totals stay untouched.
    hasShownResults = true;
    // The sequence returns its own length, which sets both timers: for 6 seconds, the scene leaves
    // at 6 and the back key can leave from 3.
    const float showSeconds =
        gui.gameOverSequence(tool.storedCount(keys::kCurrentCoins), tool.storedCount(keys::kCurrentScore));
    scheduleOnce(&GameOverScene::goToMainMenuScene, showSeconds);
    scheduleOnce(&GameOverScene::set_isAvailableToLeave, showSeconds / 2);
    touching();
    onKeyReleasing();
    return true;
}

void GameOverScene::touching() {
    auto listener = engine::TouchOneByOneListener::create();
    listener->swallowTouches = true;
    listener->onTouchBegan = [this](const engine::Touch& t) { return onTouchBegan(t); };
    listener->onTouchEnded = [this](const engine::Touch& t) { onTouchEnded(t); };
    listener->onTouchCancelled = [this](const engine::Touch&) { onTouchCancelled(); };
    director_.events().addEventListenerWithSceneGraphPriority(std::move(listener), this);
}

void GameOverScene::onKeyReleasing() {
    auto listener = engine::KeyboardListener::create();
    listener->onKeyPressed = [this](engine::KeyCode key) {
        if (auto at = keyFocus->keyPressed(key)) director_.holdKeyAsTouch(key, *at);
    };
    listener->onKeyReleased = [this](engine::KeyCode key) { onBackKey(menuReleasedKey(key)); };
    director_.events().addEventListenerWithSceneGraphPriority(std::move(listener), this);
    // The key press handler above uses this pointer without a check, so it must be set before the
    // first key arrives.
    keyFocus = KeyFocus::attach(director_, *this, gui);
}

bool GameOverScene::onTouchBegan(const engine::Touch& touch) {
    press.began(gui, touch.location);
    return true;
}

void GameOverScene::onTouchEnded(const engine::Touch& touch) {
    if (press.ended(gui, touch.location) == "home") {
        // The timer is dropped because the scene is leaving now; a late call would still stop at
        // hasLeft.
        unschedule(&GameOverScene::goToMainMenuScene);
        goToMainMenuScene(0);
    }
}

void GameOverScene::onTouchCancelled() { press.cancelled(gui); }

// Before half time the key only plays its sound; the scene stays and its timer keeps running.
void GameOverScene::onBackKey(engine::KeyCode key) {
    if (key != engine::KeyCode::Back) return;
    if (isAvailableToLeave) {
        unschedule(&GameOverScene::goToMainMenuScene);
        goToMainMenuScene(0);
    }
    tool.playSFX("select off", 1.0f);
}

void GameOverScene::bankResults() {
    if (!hasShownResults || hasBanked) return;
    hasBanked = true;
    engine::KeyValueStore& store = tool.store;
    {
        // The run is banked whole or not at all, and once shown it survives a power cut.
        engine::KeyValueStore::Batch banking(store);
        // A total of 120 and a run of 30 store 150; a sum past the int range stays at the maximum.
        store.setInt(keys::kTotalCoins, Tool::addCounts(tool.storedCount(keys::kTotalCoins),
                                                        tool.storedCount(keys::kCurrentCoins)));
        store.flush();
        const int score = tool.storedCount(keys::kCurrentScore);
        // Only a strictly better score is written: a best of 200 survives runs of 150 and of 200.
        if (tool.storedCount(keys::kTotalScore) < score) {
            store.setInt(keys::kTotalScore, score);
            store.flush();
        }
        // A score of 300 keeps the lessons and 301 retires them; a missing entry counts as still
        // needed.
        if (score > kScoreToRetireLessons && store.getBool(keys::kTutorialNeeded2, true)) {
            store.setInt(keys::kTutorialNeeded2, 0);
            store.flush();
        }
    }
}

void GameOverScene::goToMainMenuScene(float) {
    if (hasLeft) return;
    hasLeft = true;
    bankResults();
    // The menu shows the new totals: not before they are on the disk. Its sync takes a
    // millisecond or so; the menu comes a frame later.
    schedule(&GameOverScene::leaveOnceSaved, 0);
}

// Runs again and again until the store is durable, then unschedules itself so that the scenes are
// replaced once.
void GameOverScene::leaveOnceSaved(float) {
    if (!tool.store.durable()) return;
    unschedule(&GameOverScene::leaveOnceSaved);
    if (screenShot_gos) screenShot_gos->runAction(engine::actions::removeSelf());
    // The run under this scene is over: it goes with the stack rather than waiting under the new one.
    director_.replaceAllScenesWithFade(GameScene::createScene(director_), 0.25);
}

void GameOverScene::set_isAvailableToLeave(float) { isAvailableToLeave = true; }
