// The desktop host: parses the command line, opens the window, runs the application's frames
// until it ends.
//   quorvel [--window WxH] [--fullscreen] [--store PATH] [--mute] [--help] [--version]
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/AppInfo.h"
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
// `app` names the program: the window's title, its data folder, its assets and its version. While
// it runs, engine messages are printed on stderr as "program: message".
int runDesktop(int argc, char** argv, const AppInfo& app,
               const std::function<std::unique_ptr<Application>()>& makeApp);

}  // namespace engine
