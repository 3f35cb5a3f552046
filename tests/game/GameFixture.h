// Launching the real game on the headless device, and reaching its scenes as a player would.
#pragma once

#include <memory>
#include <string>

#include "app/GameApp.h"
#include "engine/KeyValueStore.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "engine/testing/Device.h"
#include "scenes/GameScene.h"

namespace gametest {

constexpr double kFrame = 1.0 / 60.0;
// Splash (2 s), cross-fade (0.25 s), title (2 s), cross-fade (0.25 s).
constexpr double kToGameScene = 4.5;

inline std::unique_ptr<engine::testing::Device> makeDevice(engine::testing::DeviceOptions options = {}) {
    return std::make_unique<engine::testing::Device>(options, [] { return std::make_unique<GameApp>(); });
}

inline engine::testing::DeviceOptions headless(int width = 1920, int height = 1080) {
    engine::testing::DeviceOptions o;
    o.width = width;
    o.height = height;
    o.render = false;
    return o;
}

// The game scene's layer in the running scene, or null.
inline GameScene* gameScene(engine::testing::Device& device) { return device.findNode<GameScene>(); }

// A player who has seen every lesson: runs start without them.
inline void skipLessons(engine::testing::Device& device) {
    device.store().setInt("IS TUTORIAL NEEDED 1", 0);
    device.store().setInt("IS TUTORIAL NEEDED 2", 0);
}

// Launches and plays through the splash and the title to the main menu (touchable).
inline GameScene* launchToMenu(engine::testing::Device& device) {
    device.launch();
    device.advance(kToGameScene + 0.2);
    return gameScene(device);
}

// For benchmarks: from a launched device without lessons, presses "play", makes the helicopter
// tough enough to outlast any frame count (a benchmark measures the frame, not the player) and
// holds touch 2 on the right half, so the run fires from its first frame. Returns the game scene.
inline GameScene* startToughRun(engine::testing::Device& device) {
    skipLessons(device);
    GameScene* gs = launchToMenu(device);
    const engine::Point2 play = gs->gui.preBtns[0].unpressed->getPosition();
    device.tap(play.x, play.y);
    gs->helicopter.stats[0].HP = 1 << 30;
    gs->heliMaxHP = 1 << 30;
    device.touchBegin(2, 1500, 500);
    return gs;
}

}  // namespace gametest
