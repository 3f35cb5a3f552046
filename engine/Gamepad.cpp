#include "engine/Gamepad.h"

#include "engine/Director.h"

namespace engine {

void Gamepad::set(KeyCode key, bool down) {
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
        case GamepadButton::Start:
            // Like every back key, it counts when it is let go.
            if (!down) director_.queueKeyReleased(KeyCode::Back);
            return;
        default:
            return;
    }
}

void Gamepad::axis(GamepadAxis axis, float value) {
    KeyCode key;
    float amount;
    switch (axis) {
        case GamepadAxis::LeftTrigger:
            key = KeyCode::PadLeftTrigger, amount = value;
            break;
        case GamepadAxis::RightTrigger:
            key = KeyCode::PadRightTrigger, amount = value;
            break;
        case GamepadAxis::LeftY:
            key = KeyCode::PadStickUp, amount = -value;
            break;
        default:
            return;
    }
    if (amount > kPressedBeyond) {
        set(key, true);
    } else if (amount < kReleasedWithin) {
        set(key, false);
    }
}

void Gamepad::disconnect() {
    std::set<KeyCode> held;
    held.swap(held_);
    for (KeyCode key : held) director_.queueKeyReleased(key);
}

}  // namespace engine
