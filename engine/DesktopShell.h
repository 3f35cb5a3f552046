// The desktop host: parses the command line (engine/DesktopOptions.h), opens the window, runs the
// application's frames until it ends.
//   <program> [--window WxH] [--fullscreen] [--store PATH] [--mute] [--record PATH] [--help] [--version]
//   <program> --replay PATH [--check]
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/AppInfo.h"
#include "engine/Application.h"
#include "engine/DesktopOptions.h"

namespace engine {

// Returns the process exit status: 0 after a normal end, 1 when no display can be opened, the
// window or the app cannot start or another copy is running with the same store, 2 for a bad
// command line or a --store file that is not a saved progress file (which is left untouched).
// With --replay: 0 when the playback matches the recording (--check) or the window was closed, 1
// when it parts from the recording (the frame is named), 2 for a damaged or foreign file.
// `app` names the program: the window's title, its data folder, its assets and its version. While
// it runs, engine messages are printed on stderr as "program: message".
int runDesktop(int argc, char** argv, const AppInfo& app,
               const std::function<std::unique_ptr<Application>()>& makeApp);

}  // namespace engine
