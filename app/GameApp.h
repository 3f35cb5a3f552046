// The game's application class: sets up the display scaling and runs the first scene.
#pragma once

#include "engine/Application.h"

class GameApp : public engine::Application {
public:
    bool applicationDidFinishLaunching(engine::Director& director) override;
    void applicationDidEnterBackground(engine::Director& director) override;
    void applicationWillEnterForeground(engine::Director& director) override;

    // The scale rate for a frame of width x height: only the sum of the two sides counts.
    static float scaleRateFor(float width, float height);
};
