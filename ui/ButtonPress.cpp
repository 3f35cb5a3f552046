/*
 * Follows one finger from landing to lift: the landing point is kept, handed to GUI's hit test
 * together with the lift point, then cleared for the next press.
 */
#include "ui/ButtonPress.h"

#include "ui/GUI.h"

void ButtonPress::began(GUI& gui, engine::Point2 at) {
    if (fingerDown_) {
        // The lift then tests from kNowhere, which hits no button.
        if (rule_ == SecondFinger::SpoilsIt) began_ = kNowhere;
        return;
    }
    fingerDown_ = true;
    began_ = at;
    gui.press(gui.buttonDetection('b', began_, {0, 0}), 'b');
}

std::string ButtonPress::ended(GUI& gui, engine::Point2 at) {
    fingerDown_ = false;
    const std::string name = gui.buttonDetection('e', began_, at);
    gui.press(name, 'e');
    // Whatever lifts next must have landed first: a second finger's lift never presses.
    began_ = kNowhere;
    return name;
}

void ButtonPress::cancelled(GUI& gui) {
    fingerDown_ = false;
    gui.press("", 'e');
    began_ = kNowhere;
}
