// Launching the real game on the headless device, and reaching its scenes as a player would.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

// From a tough run's start: two minutes of flying in presses of touch 1 (0.3 s held, 0.45 s let
// go, 160 times), so every pattern row is open. `afterPress` runs after each press (a hash, say).
inline void flyToLateRun(engine::testing::Device& device, const std::function<void()>& afterPress = {}) {
    for (int i = 0; i < 160; ++i) {
        device.touchBegin(1, 100, 500);
        device.advance(0.3);
        device.touchEnd(1, 100, 500);
        device.advance(0.45);
        if (afterPress) afterPress();
    }
}

// A game scene on the main menu, or with a run started by the scene itself (lessons off) on
// `model` and no front buildings, which would scroll into the helicopter and its shots.
struct RunRig {
    std::unique_ptr<engine::testing::Device> device;
    GameScene* gs = nullptr;
    float U = 0;  // the play area's grid unit

    explicit RunRig(bool run = true, int model = 0, engine::testing::DeviceOptions options = headless()) {
        device = makeDevice(options);
        engine::KeyValueStore& store = device->store();
        skipLessons(*device);
        store.setInt("IS HELICOPTER " + std::to_string(model + 1) + " PURCHASED", 1);
        store.setInt("CURRENT SELECTED", model);
        gs = launchToMenu(*device);
        U = 120 * store.getFloat("SCALE RATE");
        if (run) {
            gs->startGame();
            gs->unschedule(&GameScene::obs_spawn);
        }
    }
    Helicopter& heli() { return gs->helicopter; }
    engine::Sprite* body() { return heli().heliBody[heli().currentSelected]; }
    // Sounds played since `from` (an index into the audio log).
    std::vector<std::string> playedSince(size_t from) const {
        std::vector<std::string> out;
        const auto& log = device->audio();
        for (size_t i = from; i < log.size(); ++i)
            if (log[i].kind == engine::testing::AudioEvent::Play) out.push_back(log[i].path);
        return out;
    }
    int plays(size_t from, const std::string& path) const {
        int n = 0;
        for (const std::string& played : playedSince(from)) n += played == path;
        return n;
    }
};

}  // namespace gametest
