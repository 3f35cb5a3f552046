// Who the host is running: the application hands its identity to the platform layer once, so
// that the layer itself names no game. For example { name "Skyhop", id "skyhop", version
// "1.2.0", assetsMarker "PICTURES", envPrefix "SKYHOP", pauseKey KeyCode::P }.
#pragma once

#include <string>

#include "engine/Events.h"

namespace engine {

struct AppInfo {
    std::string name;          // for players: the window's title, the page's messages
    std::string id;            // for files: the data folder, <prefix>/share/<id>, storage keys
    std::string version;       // printed by --version
    std::string assetsMarker;  // a folder every assets root holds, e.g. the first search path
    std::string envPrefix;     // <envPrefix>_ASSETS names another assets root
    std::string iconAsset;     // the window's icon, a PNG relative to the assets root ("" for none)
    // The key a player presses to pause, which a host presses for them when they look away in
    // the middle of things (a page hidden or turned upright); Other for an app that never pauses.
    KeyCode pauseKey = KeyCode::Other;
};

}  // namespace engine
