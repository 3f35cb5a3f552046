// The desktop host: parses the command line, opens the window, runs the application's frames
// until it ends.
//   quorvel [--window WxH] [--fullscreen] [--store PATH] [--mute] [--help] [--version]
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Application.h"

namespace engine {

struct ShellOptions {
    int width = 1280, height = 720;
    bool fullscreen = false;
    std::string storePath;  // empty: the default location
    bool mute = false;
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. On a bad option returns nothing and sets `error`
// to a one-line explanation.
std::optional<ShellOptions> parseShellOptions(const std::vector<std::string>& args, std::string& error);
std::string shellUsage(const std::string& program);

// Returns the process exit status: 0 after a normal end, 1 when no display can be opened, the
// window or the app cannot start or another copy is running with the same store, 2 for a bad
// command line or a --store file that is not a saved progress file (which is left untouched).
// `iconAsset` is the window's icon, a PNG relative to the assets root ("" for none).
int runDesktop(int argc, char** argv, const std::string& title,
               const std::function<std::unique_ptr<Application>()>& makeApp,
               const std::string& iconAsset = "");

}  // namespace engine
