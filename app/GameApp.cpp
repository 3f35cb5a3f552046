#include "app/GameApp.h"

#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Scene.h"
#include "scenes/SplashScene.h"

float GameApp::scaleRateFor(float width, float height) {
    float s = width + height;
    if (s > 3500) return 1.0f;
    if (s > 2500) return 0.75f;
    if (s > 1500) return 0.5f;
    return 0.375f;
}

bool GameApp::applicationDidFinishLaunching(engine::Director& director) {
    // Loaded again inside a living app, the game finds the last launch's music and rotor loops
    // still playing under the ids it stored. In a fresh process those ids name nothing yet, and
    // stopping them does nothing.
    for (const char* key : {"ID BG MUSIC", "ID FAN SOUND"})
        if (const int id = director.store().getInt(key)) director.audio().stop(id);
    engine::View* view = director.getView();
    if (!view) view = director.createView("Quorvel");
    engine::Size2 frame = view->frameSize;
    director.store().setFloat("SCALE RATE", scaleRateFor(frame.width, frame.height));
    director.store().flush();
    director.setDesignResolution(frame, engine::ResolutionPolicy::NoBorder);
    director.setSearchPaths({"GRAPHICS"});
    director.runWithScene(SplashScene::createScene(director));
    return true;
}

void GameApp::applicationDidEnterBackground(engine::Director& director) { director.stopAnimation(); }

void GameApp::applicationWillEnterForeground(engine::Director& director) { director.startAnimation(); }
