// What keys and gamepad buttons mean to the game. A held key is a finger of its own: the scenes
// put it down where a player's finger would go for the same thing (a half of the screen to climb
// or fire, a button to press it), so every touch rule of the game applies to keys unchanged.
#pragma once

#include "engine/Math.h"

namespace engine {
enum class KeyCode;
}
class Tool;

enum class KeyRole { None, Climb, Fire, Pause, Confirm, BrowseLeft, BrowseRight };

// During a run and its lessons: Space, W, Up, gamepad B, left trigger and stick up climb; J, F,
// Ctrl, Enter, gamepad A and right trigger fire; P pauses.
KeyRole runKeyRole(engine::KeyCode key);
// On the menu, the notices and the overlays: Enter and gamepad A press the screen's main button;
// Left, Right and the d-pad browse the helicopters.
KeyRole menuKeyRole(engine::KeyCode key);
// Where a climbing (left) or firing key puts its finger: the middle of that half of the visible
// area, clear of the buttons.
engine::Point2 keyFingerPoint(const Tool& tool, bool leftHalf);
