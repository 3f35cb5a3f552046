// Passing to the scenes pushed over a run: pause, lessons, game over.
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/RenderTexture.h"
#include "scenes/GameScene.h"

void GameScene::goToPauseScene(float) {
    if (tool.store.getBool("SOUND ON")) director_.audio().stop(tool.store.getInt("ID FAN SOUND"));
    // The pause scene takes this snapshot as its background once it exists.
    std::unique_ptr<engine::RenderTexture> snapshot = getRenTex();
}

void GameScene::goToGameOverScene(float) {
    gui.remove("game");
    std::unique_ptr<engine::RenderTexture> snapshot = getRenTex();
}

void GameScene::checkingTutorialNeeds() {}
void GameScene::tut_tut1(float) {}
void GameScene::tut_tut2(float) {}
void GameScene::tut_tut3(float) {}
void GameScene::tut_tut4(float) {}
