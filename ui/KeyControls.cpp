/*
 * Translates key codes into roles and gives the point where a held key acts as a finger. A run and
 * the menus have separate tables because one key can differ between them: Space climbs in a run
 * but confirms on a menu. Keys in neither table get None, and no state is kept between calls.
 */
#include "ui/KeyControls.h"

#include "engine/Events.h"
#include "game/Tool.h"

using engine::KeyCode;

KeyRole runKeyRole(KeyCode key) {
    switch (key) {
        case KeyCode::Space:
        case KeyCode::W:
        case KeyCode::Up:
        case KeyCode::PadB:
        case KeyCode::PadLeftTrigger:
        case KeyCode::PadStickUp:
            return KeyRole::Climb;
        case KeyCode::J:
        case KeyCode::F:
        case KeyCode::Ctrl:
        case KeyCode::Enter:
        case KeyCode::PadA:
        case KeyCode::PadRightTrigger:
            return KeyRole::Fire;
        case KeyCode::P:
            return KeyRole::Pause;
        default:
            return KeyRole::None;
    }
}

KeyRole menuKeyRole(KeyCode key) {
    switch (key) {
        case KeyCode::Enter:
        case KeyCode::Space:
        case KeyCode::PadA:
            return KeyRole::Confirm;
        case KeyCode::Left:
        case KeyCode::PadLeft:
        case KeyCode::PadStickLeft:
            return KeyRole::BrowseLeft;
        case KeyCode::Right:
        case KeyCode::PadRight:
        case KeyCode::PadStickRight:
            return KeyRole::BrowseRight;
        case KeyCode::Up:
        case KeyCode::PadUp:
        case KeyCode::PadStickUp:
            return KeyRole::FocusPrevious;
        case KeyCode::Down:
        case KeyCode::PadDown:
        case KeyCode::PadStickDown:
            return KeyRole::FocusNext;
        case KeyCode::PadB:
            return KeyRole::Back;
        default:
            return KeyRole::None;
    }
}

// Only gamepad B has the Back role, so other keys, the real back key included, pass through
// unchanged.
KeyCode menuReleasedKey(KeyCode key) { return menuKeyRole(key) == KeyRole::Back ? KeyCode::Back : key; }

// With the origin at 0 and a visible area of 1000 by 600, the left point is (250, 300) and the
// right one (750, 300).
engine::Point2 keyFingerPoint(const Tool& tool, bool leftHalf) {
    return tool.visibleOrigin + engine::Point2{tool.visibleSize.width * (leftHalf ? 0.25f : 0.75f),
                                               tool.visibleSize.height * 0.5f};
}
