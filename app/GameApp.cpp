#include "app/GameApp.h"

#include <algorithm>

#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Scene.h"
#include "game/StoreKeys.h"
#include "scenes/GameOverScene.h"
#include "scenes/SplashScene.h"

float GameApp::scaleRateFor(float width, float height) {
    const float s = width + height;
    float rate = 0.375f;
    if (s > 3500)
        rate = 1.0f;
    else if (s > 2500)
        rate = 0.75f;
    else if (s > 1500)
        rate = 0.5f;
    // The play area is 12 grid units of 120 x rate: on a screen shorter than that at the table's
    // rate (a 19.5:9 phone, 21:9, 800x480) the rate shrinks until the play area fills the height,
    // so the floor, the ceiling and a hull resting on either stay on screen.
    return std::min(rate, height / kPlayAreaHeightAtRateOne);
}

engine::AppInfo GameApp::info() {
    return {.name = "Quorvel",
            .id = "quorvel",
            .version = QUORVEL_VERSION,
            .assetsMarker = "GRAPHICS",
            .envPrefix = "QUORVEL",
            .iconAsset = "icons/quorvel-128.png",
            .pauseKey = engine::KeyCode::P};
}

bool GameApp::applicationDidFinishLaunching(engine::Director& director) {
    // Loaded again inside a living app, the game finds the last launch's music and rotor loops
    // still playing under the ids it stored. In a fresh process those ids name nothing yet, and
    // stopping them does nothing.
    for (const char* key : {keys::kMusicId, keys::kFanSoundId})
        if (const int id = director.store().getInt(key)) director.audio().stop(id);
    engine::View* view = director.getView();
    if (!view) view = director.createView("Quorvel");
    engine::Size2 frame = view->frameSize;
    director.store().setFloat(keys::kScaleRate, scaleRateFor(frame.width, frame.height));
    director.store().flush();
    director.setDesignResolution(frame, engine::ResolutionPolicy::NoBorder);
    director.setSearchPaths({"GRAPHICS"});
    director.runWithScene(SplashScene::createScene(director));
    return true;
}

void GameApp::applicationDidEnterBackground(engine::Director& director) {
    // A phone may kill an app in the background without a word: results on show are banked now.
    if (engine::Scene* running = director.getRunningScene())
        for (const auto& child : running->getChildren())
            if (auto* gameOver = dynamic_cast<GameOverScene*>(child.get())) gameOver->bankResults();
    director.stopAnimation();
}

void GameApp::applicationWillEnterForeground(engine::Director& director) { director.startAnimation(); }
