// Passing to the scenes pushed over a run: pause, lessons, game over.
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "game/StoreKeys.h"
#include "scenes/GameOverScene.h"
#include "scenes/GameScene.h"
#include "scenes/PauseScene.h"
#include "scenes/TutorialScene.h"

void GameScene::goToPauseScene(float) {
    if (tool.store.getBool(keys::kSoundOn)) director_.audio().stop(tool.store.getInt(keys::kFanSoundId));
    director_.pushScene(PauseScene::createScene(director_, getRenTex()));
}

void GameScene::goToGameOverScene(float) {
    gui.remove("game");
    // The scene about to show the results reads them now; a shot landing later in this frame must
    // not bank more than it shows.
    isResultFinal = true;
    director_.pushScene(GameOverScene::createScene(director_, getRenTex()));
}

void GameScene::checkingTutorialNeeds() {
    engine::KeyValueStore& store = tool.store;
    if (store.getBool(keys::kTutorialNeeded1, true)) {
        scheduleOnce(&GameScene::tut_tut1, 0.5f);
        scheduleOnce(&GameScene::tut_tut2, 1.0f);
        scheduleOnce(&GameScene::tut_tut3, 1.5f);
        scheduleOnce(&GameScene::tut_tut4, 2.0f);
    } else if (store.getBool(keys::kTutorialNeeded2, true)) {
        scheduleOnce(&GameScene::tut_tut3, 0.5f);
        scheduleOnce(&GameScene::tut_tut4, 1.0f);
    }
}

namespace {
// The steps every lesson prompt shares; lesson is 1..4.
void pushLesson(GameScene& gs, int lesson) {
    if (lesson == 4) {
        gs.isTutorialPending = false;
        // The back key may have opened "exit" during the lessons. It has no board on the run
        // screen, so nothing could close it from here on, and while open it keeps the pause
        // button from answering.
        const std::string open = gs.gui.getNoticeDesignation();
        if (!open.empty()) gs.gui.showNoticeBoard(false, open);
    }
    gs.letGo();
    engine::KeyValueStore& store = gs.tool.store;
    // The rotor stays silent from the first lesson shown until the last one closes.
    if ((lesson == 1 || lesson == 3) && store.getBool(keys::kSoundOn))
        gs.tool.director.audio().stop(store.getInt(keys::kFanSoundId));
    gs.tool.director.pushScene(TutorialScene::createScene(gs.tool.director, gs.getRenTex(), lesson));
    if (lesson == 2) {
        store.setInt(keys::kTutorialNeeded1, 0);
        store.flush();
    }
}
}  // namespace

void GameScene::tut_tut1(float) { pushLesson(*this, 1); }
void GameScene::tut_tut2(float) { pushLesson(*this, 2); }
void GameScene::tut_tut3(float) { pushLesson(*this, 3); }
void GameScene::tut_tut4(float) { pushLesson(*this, 4); }
