// The browser host: the page's canvas is the window, the browser's animation frames are the frame
// loop. The page (web/index.html) sizes the canvas to the browser window at the device's pixel
// ratio, loads the data package and calls main once the phone is held sideways.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/Application.h"

namespace engine {

// Starts the application and hands the frame loop to the browser; returns at once. Returns 1 when
// the canvas or the app cannot start (the page is told why), else 0.
int runBrowser(const std::string& title, const std::function<std::unique_ptr<Application>()>& makeApp);

}  // namespace engine
