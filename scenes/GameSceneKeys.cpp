// Keys and gamepad buttons of the game scene, each held as a finger of its own.
#include "engine/Director.h"
#include "scenes/GameScene.h"
#include "ui/KeyControls.h"
#include "ui/KeyFocus.h"

void GameScene::onKeyPressed(engine::KeyCode key) {
    std::optional<engine::Point2> at;
    if (!isGameStarted) {
        if (keyFocus) at = keyFocus->keyPressed(key);
    } else if (KeyRole role = runKeyRole(key); role == KeyRole::Pause) {
        at = gui.keyButtonPoint(role);
    } else if (role == KeyRole::Climb || role == KeyRole::Fire) {
        at = keyFingerPoint(tool, role == KeyRole::Climb);
    }
    if (at) director_.holdKeyAsTouch(key, *at);
}
