/*
 * Turns controller buttons and axis positions into key events queued on the director; except for
 * Start, both pass through one set of held keys, which disconnecting empties.
 */
#include "engine/Gamepad.h"

#include "engine/Director.h"

namespace engine {

void Gamepad::set(KeyCode key, bool down) {
    // A press of a key already held, or a release of one not held, stops here, so hosts may repeat
    // a state.
    if (down ? !held_.insert(key).second : held_.erase(key) == 0) return;
    if (down) {
        director_.queueKeyPressed(key);
    } else {
        director_.queueKeyReleased(key);
    }
}

void Gamepad::button(GamepadButton button, bool down) {
    switch (button) {
        case GamepadButton::A:
            return set(KeyCode::PadA, down);
        case GamepadButton::B:
            return set(KeyCode::PadB, down);
        case GamepadButton::DpadUp:
            return set(KeyCode::PadUp, down);
        case GamepadButton::DpadDown:
            return set(KeyCode::PadDown, down);
        case GamepadButton::DpadLeft:
            return set(KeyCode::PadLeft, down);
        case GamepadButton::DpadRight:
            return set(KeyCode::PadRight, down);
        // Bypasses held_, so disconnect() has no Back to cancel.
        case GamepadButton::Start:
            // Like every back key, it counts when it is let go.
            if (!down) director_.queueKeyReleased(KeyCode::Back);
            return;
        default:
            return;
    }
}

void Gamepad::lean(KeyCode key, float amount) {
    // Between the thresholds nothing changes: 0.6 presses, 0.4 keeps it held, 0.2 releases.
    if (amount > kPressedBeyond) {
        set(key, true);
    } else if (amount < kReleasedWithin) {
        set(key, false);
    }
}

void Gamepad::axis(GamepadAxis axis, float value) {
    switch (axis) {
        case GamepadAxis::LeftTrigger:
            return lean(KeyCode::PadLeftTrigger, value);
        case GamepadAxis::RightTrigger:
            return lean(KeyCode::PadRightTrigger, value);
        case GamepadAxis::LeftY:
            // At -0.8, up gets 0.8 and presses while down gets -0.8 and releases.
            lean(KeyCode::PadStickUp, -value);
            return lean(KeyCode::PadStickDown, value);
        case GamepadAxis::LeftX:
            lean(KeyCode::PadStickLeft, -value);
            return lean(KeyCode::PadStickRight, value);
        default:
            return;
    }
}

void Gamepad::disconnect() {
    std::set<KeyCode> held;
    // With held_ emptied, a late button-up queues no release after the cancel.
    held.swap(held_);
    for (KeyCode key : held) director_.queueKeyCancelled(key);
}

}  // namespace engine
