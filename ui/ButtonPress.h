// One finger pressing the interface's buttons, as the main menu, the pause scene and the game-over
// scene take their touches: the button under a landing finger shows pressed, and the lift names
// the button the press hit by the touch rules (GUI::buttonDetection), or "" for none. One finger
// presses at a time; the screens differ only in what a second finger does.
#pragma once

#include <string>

#include "engine/Math.h"

class GUI;

class ButtonPress {
public:
    enum class SecondFinger {
        Ignored,   // swallowed: the first finger's press goes on (the main menu)
        SpoilsIt,  // the first finger's press can no longer hit a button (pause, game over)
    };

    explicit ButtonPress(SecondFinger rule) : rule_(rule) {}

    void began(GUI& gui, engine::Point2 at);
    // The button the press hit (already shown released), or "".
    std::string ended(GUI& gui, engine::Point2 at);
    // The finger went away without a lift (a pad unplugged): the face comes back up, nothing hit.
    void cancelled(GUI& gui);

private:
    static constexpr engine::Point2 kNowhere{-1, -1};
    SecondFinger rule_;
    bool fingerDown_ = false;
    engine::Point2 began_ = kNowhere;
};
