// The run's score and coins.
#include "engine/KeyValueStore.h"
#include "scenes/GameScene.h"

void GameScene::scoreAddition(int points) {
    engine::KeyValueStore& store = tool.store;
    store.setInt("CURRENT SCORE", store.getInt("CURRENT SCORE") + points);
    store.flush();
}

void GameScene::coinCollect(engine::Point2) {}
