// What the platform under the engine can do, for the few places where that changes how the
// engine works. Each platform's build compiles its own answers (DesktopPlatform.cpp,
// BrowserPlatform.cpp).
#pragma once

namespace engine::platform {

// False where the program runs on one thread only (the browser page, built without threads):
// work that would go to a thread of its own is then done where it is asked for.
bool canStartThreads();

}  // namespace engine::platform
