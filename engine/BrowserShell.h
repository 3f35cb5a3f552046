// The browser host: the page's canvas is the window, the browser's animation frames are the frame
// loop. The page (web/index.html) sizes the canvas to the browser window at the device's pixel
// ratio, loads the data package and calls main once the phone is held sideways.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/AppInfo.h"
#include "engine/Application.h"

namespace engine {

// Starts the application and hands the frame loop to the browser; returns at once. Returns 1 when
// the canvas or the app cannot start (the page is told why), else 0.
// `app` names the page's game (its canvas's title); engine messages reach the page as
// "<app.id>: message".
int runBrowser(const AppInfo& app, const std::function<std::unique_ptr<Application>()>& makeApp);

}  // namespace engine
