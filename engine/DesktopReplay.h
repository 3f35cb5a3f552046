// The desktop shell's recordings: where the launches it records are kept, and playing one back
// (in a window, or headless as a check). Used by engine/DesktopShell.cpp only.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/AppInfo.h"
#include "engine/Application.h"
#include "engine/DesktopShell.h"

namespace engine {

inline constexpr int kRecordingsKept = 20;
inline constexpr double kRecordedTicksPerSecond = 1e6;  // the desktop's frames are whole microseconds

// "replays" in the folder of the store.
std::string recordingsFolder(const std::string& storePath);
// A fresh file name in `folder` for a launch starting now (its local date and time); the oldest
// recordings there are deleted so that, with the new one, `keep` remain.
std::string startRecordingIn(const std::string& folder, int keep);

// --replay PATH [--check]: the exit status of runDesktop.
int runDesktopReplay(const ShellOptions& options, const AppInfo& app,
                     const std::function<std::unique_ptr<Application>()>& makeApp);

}  // namespace engine
