// A keyboard in the engine's own terms, the same for every host: its presses and releases become
// the director's. When the window loses the keyboard, every key held is cancelled rather than
// released (the player let go of nothing; the system merely stopped telling), and the releases
// some systems still send for those keys are ignored.
#pragma once

#include <set>

#include "engine/Events.h"

namespace engine {

class Director;

class Keyboard {
public:
    explicit Keyboard(Director& director) : director_(director) {}
    // KeyCode::Other is ignored. Back counts only when it is let go, as every back key does.
    void key(KeyCode key, bool down);
    // The window lost the keyboard: what is held is cancelled.
    void focusLost();

private:
    Director& director_;
    std::set<KeyCode> held_;
    std::set<KeyCode> cancelled_;  // held when the focus went; their late releases mean nothing
};

}  // namespace engine
