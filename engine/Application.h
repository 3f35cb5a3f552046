// The game's application class derives from this; the host (desktop shell or test device) makes
// one instance and calls it at launch and when the app goes to the background and comes back.
#pragma once

namespace engine {

class Director;

class Application {
public:
    virtual ~Application() = default;
    // Returns false when the app cannot start.
    virtual bool applicationDidFinishLaunching(Director& director) = 0;
    virtual void applicationDidEnterBackground(Director&) {}
    virtual void applicationWillEnterForeground(Director&) {}
};

}  // namespace engine
