// The game's application class: sets up the display scaling and runs the first scene.
#pragma once

#include "engine/AppInfo.h"
#include "engine/Application.h"

class GameApp : public engine::Application {
public:
    bool applicationDidFinishLaunching(engine::Director& director) override;
    void applicationDidEnterBackground(engine::Director& director) override;
    void applicationWillEnterForeground(engine::Director& director) override;

    // Who the game is, for the platform layer: its name, files, version and assets.
    static engine::AppInfo info();

    // The play area's height in pixels at scale rate 1 (12 grid units of 120).
    static constexpr float kPlayAreaHeightAtRateOne = 1440;

    // The scale rate for a frame of width x height: the launch table picks a rate from the sum of
    // the two sides, capped at height / 1440 so that the play area always fits the screen's
    // height. On a capped screen a portrait and a landscape frame no longer share a rate.
    static float scaleRateFor(float width, float height);
};
