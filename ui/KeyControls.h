// What keys and gamepad buttons mean to the game. A held key is a finger of its own: the scenes
// put it down where a player's finger would go for the same thing (a half of the screen to climb
// or fire, a button to press it), so every touch rule of the game applies to keys unchanged.
#pragma once

#include "engine/Math.h"

namespace engine {
enum class KeyCode;
}
class Tool;

enum class KeyRole {
    None,
    Climb,
    Fire,
    Pause,
    Confirm,
    BrowseLeft,
    BrowseRight,
    FocusPrevious,
    FocusNext,
    Back
};

// During a run and its lessons: Space, W, Up, gamepad B, left trigger and stick up climb; J, F,
// Ctrl, Enter, gamepad A and right trigger fire; P pauses.
KeyRole runKeyRole(engine::KeyCode key);
// On the menu, the notices and the overlays: Enter, Space and gamepad A press the focused button
// (the screen's main button until the focus has moved); Up, Down, the d-pad's and the stick's up
// and down move the focus; Left and Right (d-pad, stick) browse the helicopters where the arrows
// answer and move the focus elsewhere; gamepad B is the back key, when it is let go.
KeyRole menuKeyRole(engine::KeyCode key);
// The key a menu screen hears when `key` is let go: gamepad B stands for the back key there.
engine::KeyCode menuReleasedKey(engine::KeyCode key);
// Where a climbing (left) or firing key puts its finger: the middle of that half of the visible
// area, clear of the buttons.
engine::Point2 keyFingerPoint(const Tool& tool, bool leftHalf);
