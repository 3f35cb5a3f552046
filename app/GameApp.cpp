#include "app/GameApp.h"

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
