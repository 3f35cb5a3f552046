// Turns SDL's input events into the director's touches and keys, for every host that runs on
// SDL: the mouse is touch 0, touch-screen fingers are touches numbered from 1 as they go down,
// keys and game controllers (opened and closed as they are plugged in and out) are key codes.
// The host must have started SDL's game-controller subsystem for controllers to appear.
#pragma once

#include <map>
#include <memory>

#include "engine/Events.h"
#include "engine/Gamepad.h"
#include "engine/Keyboard.h"
#include "engine/Math.h"

union SDL_Event;

namespace engine {

class Director;

// The key code of an SDL key (SDL_Keycode); KeyCode::Other for keys the engine does not name.
// Escape, Backspace and the Android back key are KeyCode::Back.
KeyCode keyCodeOfSdlKey(int sdlKey);

class SdlInput {
public:
    // Positions are mapped to a frame of `frameSize` pixels (SDL's logical size does the
    // letterboxing), y up.
    SdlInput(Director& director, Size2 frameSize);
    ~SdlInput();
    SdlInput(const SdlInput&) = delete;
    SdlInput& operator=(const SdlInput&) = delete;

    // Returns whether the event was input (and has been queued or consumed). Window events are
    // looked at (losing the focus lets go of the keys) but never consumed.
    bool handle(const SDL_Event& event);

    // Whether input arrives only when SDL is pumped: an open game controller's buttons and axes
    // are read by polling. Touches, keys and controllers being plugged in arrive without it on a
    // host whose events come from callbacks (the browser).
    bool polled() const { return !controllers_.empty(); }

private:
    struct Controller;
    Director& director_;
    Keyboard keyboard_;
    Size2 frameSize_;
    bool mouseDown_ = false;
    std::map<long long, int> fingers_;  // SDL finger id -> touch id
    int nextFinger_ = 1;
    std::map<int, std::unique_ptr<Controller>> controllers_;  // by joystick instance id
};

}  // namespace engine
