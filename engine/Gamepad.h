// A game controller in the engine's own terms, the same for every host: its buttons become key
// presses and releases of the director, and its triggers and left stick become buttons of their
// own, with hysteresis so that a resting or noisy axis does not chatter (the stick is four
// buttons, one for each way it leans). Start is the back key.
#pragma once

#include <set>

#include "engine/Events.h"

namespace engine {

class Director;

enum class GamepadButton { A, B, X, Y, Start, Select, DpadUp, DpadDown, DpadLeft, DpadRight, Other };
// Sticks run from -1 to 1 (y is negative upwards), triggers from 0 (released) to 1.
enum class GamepadAxis { LeftX, LeftY, LeftTrigger, RightTrigger, Other };

class Gamepad {
public:
    explicit Gamepad(Director& director) : director_(director) {}
    void button(GamepadButton button, bool down);
    void axis(GamepadAxis axis, float value);
    // The controller went away: everything it held is cancelled, not released, since nobody let
    // go of it (a button held on the menu must not press it).
    void disconnect();

    // An axis counts as pressed beyond this, and as released again inside the second.
    static constexpr float kPressedBeyond = 0.5f;
    static constexpr float kReleasedWithin = 0.25f;

private:
    void set(KeyCode key, bool down);
    // One way of an axis: `amount` is how far it leans that way.
    void lean(KeyCode key, float amount);

    Director& director_;
    std::set<KeyCode> held_;
};

}  // namespace engine
