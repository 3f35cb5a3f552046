/*
 * Builds the main menu and turns it into a run within the same scene. init clears the last run's
 * counts, sets up the helicopter, obstacles and gui, and starts the listeners and the background
 * spawning; startGame later adds the physics body, the run's timers and its touch listener.
 * Notices change through a timer that also waits for the store, with isTouchable off meanwhile.
 * The short methods at the end are timer targets that pass fixed arguments on to the game objects.
 */
#include "scenes/GameScene.h"

#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/Events.h"
#include "engine/KeyValueStore.h"
#include "engine/Physics.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "game/StoreKeys.h"
#include "ui/KeyFocus.h"

std::unique_ptr<engine::Scene> GameScene::createScene(engine::Director& director) {
    auto scene = engine::Scene::createWithPhysics(director);
    // Without gravity the physics world pulls no body down; movement has to come from the game
    // objects.
    scene->getPhysicsWorld()->setGravity({0, 0});
    auto layer = std::make_unique<GameScene>(director);
    // A layer that cannot be set up is dropped: the scene then shows nothing rather than half a menu.
    GameScene* raw = scene->addChild(std::move(layer));
    if (!raw->init()) raw->removeFromParent();
    return scene;
}

GameScene::GameScene(engine::Director& director)
    : engine::LayerGradient(director), seed(director), tool(director) {}

bool GameScene::init() {
    if (!initWithColor({225, 180, 90, 255}, {85, 75, 130, 255}, {0, -1})) return false;
    engine::KeyValueStore& store = tool.store;
    {
        // Both counts are cleared in one batch. GameOverScene banks from these same entries, so it
        // has to finish before a new scene reaches this point.
        engine::KeyValueStore::Batch newRun(store, engine::KeyValueStore::Sync::Normal);
        store.setInt(keys::kCurrentCoins, 0);
        store.flush();
        store.setInt(keys::kCurrentScore, 0);
        store.flush();
    }
    // The helicopter comes first because the obstacles and the gui are both handed it.
    helicopter.init(this, seed, tool);
    obstacles.init(this, seed, tool, helicopter);
    gui.init(this, tool, &helicopter, true);
    gui.generate("main menu");
    tellSavingTrouble();
    isTutorialPending = store.getBool(keys::kTutorialNeeded1, true);
    // Either lesson still needed is enough; a missing entry counts as needed.
    if (!isTutorialPending) isTutorialPending = store.getBool(keys::kTutorialNeeded2, true);
    isTouchable = false;
    scheduleOnce(&GameScene::set_isTouchable, 0.1f);
    touching();
    contacting();
    onKeyReleasing();
    schedule(&GameScene::obs_spawnBG, 1.75f);
    return true;
}

void GameScene::tellSavingTrouble() {
    using Problem = engine::KeyValueStore::Problem;
    // Two short lines fit the notice board.
    const char* text = nullptr;
    // Each problem listed below sets a text, and None returns early, so the notice is not opened
    // without one.
    switch (tool.store.takeUnannouncedProblem()) {
        case Problem::None:
            return;
        case Problem::MovedAside:
            text = "DAMAGED SAVE MOVED ASIDE!";
            break;
        case Problem::ReadOnly:
            text = "READ-ONLY SAVE NOT UPDATED!";
            break;
        case Problem::InMemory:
            text = "NO SAVING THIS SESSION!";
            break;
        case Problem::WriteFailed:
            text = "SAVING FAILED! WILL RETRY.";
            break;
    }
    gui.savingMessage = text;
    gui.showNoticeBoard(true, "saving");
}

void GameScene::startGame() {
    tool.store.setInt(keys::kStartTime, static_cast<int>(tool.director.wallClockSeconds()));
    tool.store.flush();
    isGameStarted = true;
    helicopter.attachPhysicsBody();
    // Kept as the ceiling for heals: with a maximum of 100, a heal of 10 at 95 is dropped and one
    // at 90 is taken.
    heliMaxHP = helicopter.getHP();
    gui.heli_HPBar_update(heliMaxHP, heliMaxHP);
    gui.heli_PinaltyBar_update(heliStatus);
    schedule(&GameScene::obs_spawn, 1.0f);
    // The cast picks the timer overload, since scoreAddition also exists for int points. It adds 1
    // every 0.1 s, about 10 points a second.
    schedule(static_cast<void (GameScene::*)(float)>(&GameScene::scoreAddition), 0.1f);
    if (menuTouchListener) director_.events().removeEventListener(menuTouchListener);
    menuTouchListener = nullptr;
    // The focus is the menu's: a run has only the pause button, and the arrows fly.
    if (keyFocus) keyFocus->removeFromParent();
    keyFocus = nullptr;
    touching();
    checkingTutorialNeeds();
}

// Each call gives the row one more slot of `s`, until all three hold it. With no match the row
// shifts left and `s` enters last; with one match the pair is kept side by side or at both ends,
// and one other value is dropped. From {0, 0, 0}, three calls with 2 give {0, 0, 2}, {0, 2, 2} and
// {2, 2, 2}; {0, 2, 1} with 2 gives {2, 1, 2}. Contacts act on a full row: three 2s infect the
// helicopter, three 1s start the punishment.
void GameScene::setHeliStatus(int s) {
    int* h = heliStatus;
    bool in0 = h[0] == s, in1 = h[1] == s, in2 = h[2] == s;
    if (in0 && in1 && in2) return;
    if ((in0 && in1) || (in0 && in2) || (in1 && in2)) {
        h[0] = h[1] = h[2] = s;
    } else if (in0) {
        h[2] = h[1];
        h[1] = s;
    } else if (in1) {
        h[0] = s;
        h[1] = h[2];
        h[2] = s;
    } else if (in2) {
        h[0] = h[1];
        h[1] = s;
    } else {
        h[0] = h[1];
        h[1] = h[2];
        h[2] = s;
    }
}

void GameScene::gui_noticeBoardChange(const std::string& from, const std::string& to, float delay) {
    // Timer targets take only a float, so the next notice's name waits in this member.
    pendingNotice = to;
    gui.showNoticeBoard(false, from);
    isTouchable = false;
    scheduleOnce(&GameScene::gui_showNoticeBoard, delay);
}

// While the store is not durable this reschedules itself, and the menu stays closed to touches
// until the notice has opened.
void GameScene::gui_showNoticeBoard(float) {
    // "heli purchased" says the coins are spent and the helicopter is the player's: not before
    // that is on the disk. The disk's sync is over long before the delay nearly always.
    if (!tool.store.durable()) return scheduleOnce(&GameScene::gui_showNoticeBoard, 0);
    gui.showNoticeBoard(true, pendingNotice);
    isTouchable = true;
}

void GameScene::set_isTouchable(float) { isTouchable = true; }

std::unique_ptr<engine::RenderTexture> GameScene::getRenTex() {
    auto shot = engine::RenderTexture::create(director_, static_cast<int>(tool.visibleSize.width),
                                              static_cast<int>(tool.visibleSize.height));
    shot->setPosition(tool.visibleOrigin +
                      engine::Point2{tool.visibleSize.width * 0.5f, tool.visibleSize.height * 0.5f});
    shot->begin();
    // Visiting the parent draws the whole scene, not just this layer; without a parent nothing is
    // drawn into the texture.
    if (getParent()) shot->visit(*getParent());
    shot->end();
    return shot;
}

// Also called after a wreck, which removes this scene's listeners, so that shots and blasts still
// count.
void GameScene::contacting() {
    auto listener = engine::ContactListener::create();
    listener->onContactBegin = [this](engine::PhysicsBody& a, engine::PhysicsBody& b) {
        return onContactBegin(a, b);
    };
    director_.events().addEventListenerWithSceneGraphPriority(std::move(listener), this);
}

void GameScene::obs_spawnBG(float) { obstacles.spawn(false); }
void GameScene::obs_spawn(float) { obstacles.spawn(true); }
void GameScene::heli_fire(float) { helicopter.fire("heli"); }
// Scheduled with interval 0 during a punishment, so it keeps asking for missiles until a zombie or
// victim is picked up.
void GameScene::heli_punishmentMissile(float) { helicopter.fire("pinalty"); }
void GameScene::scoreAddition(float) { scoreAddition(1); }
void GameScene::silenceRotor(float) {
    if (tool.store.getBool(keys::kSoundOn)) director_.audio().stop(tool.store.getInt(keys::kFanSoundId));
}
