// A throwaway application for engine tests: runs one scene built by the test.
#pragma once

#include <functional>
#include <memory>

#include "engine/AppInfo.h"
#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "engine/testing/Device.h"

namespace enginetest {

// The identity the engine's tests run the desktop shell with: a game of no name in particular.
inline const engine::AppInfo kAppInfo{.name = "Quorvel",
                                      .id = "quorvel",
                                      .version = "1.0.0",
                                      .assetsMarker = "GRAPHICS",
                                      .envPrefix = "QUORVEL",
                                      .iconAsset = "",
                                      .pauseKey = engine::KeyCode::Other};

// Launching asks `build` for the scene and runs it, so a test describes its scene in one function
// and needs no application class of its own.
struct SceneApp : engine::Application {
    // May be empty; launching then runs a bare scene.
    std::function<std::unique_ptr<engine::Scene>(engine::Director&)> build;
    bool applicationDidFinishLaunching(engine::Director& d) override {
        // Set before `build` is called, so a builder that loads assets already finds them under
        // GRAPHICS.
        d.setSearchPaths({"GRAPHICS"});
        d.runWithScene(build ? build(d) : engine::Scene::create(d));
        return true;
    }
    // Together with the foreground handler this is what makes the device's background test stop
    // and resume the frame loop.
    void applicationDidEnterBackground(engine::Director& d) override { d.stopAnimation(); }
    void applicationWillEnterForeground(engine::Director& d) override { d.startAnimation(); }
};

// The device comes back already launched, so pointers that `build` fills in can be used at once.
inline std::unique_ptr<engine::testing::Device> makeDevice(
    std::function<std::unique_ptr<engine::Scene>(engine::Director&)> build, bool render = false,
    int width = 320, int height = 240) {
    engine::testing::DeviceOptions options;
    options.width = width;
    options.height = height;
    options.render = render;
    // Captures `build` by copy because the factory outlives this call's parameters.
    auto device = std::make_unique<engine::testing::Device>(options, [build] {
        auto app = std::make_unique<SceneApp>();
        app->build = build;
        return app;
    });
    device->launch();
    return device;
}

constexpr double kFrame = 1.0 / 60.0;

}  // namespace enginetest
