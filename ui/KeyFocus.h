// The focus keys move among a screen's buttons, as on a console: a ring the interface draws
// around one of the buttons that answer a touch at that moment. It stays hidden until a key asks
// for it and hides again at the first touch or click; the arrows, the d-pad and the stick move
// it in reading order, wrapping, and a confirming key presses the button under it by putting
// the key's finger there, so the touch rules decide what the press does.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/DrawNode.h"
#include "ui/GUI.h"

namespace engine {
class Director;
enum class KeyCode;
}  // namespace engine

class KeyFocus : public engine::DrawNode {
public:
    // Adds a focus for the buttons of `gui` to `layer`, over everything the interface draws.
    // Call after gui.init; the focus lives and dies with the layer.
    static KeyFocus* attach(engine::Director& director, engine::Node& layer, GUI& gui);
    explicit KeyFocus(GUI& gui) : gui_(gui) {}

    // A key pressed on a screen with buttons (the main menu, its notices, the pause and the
    // game-over screens). Returns where the key's finger should go down, if anywhere: a
    // confirming key presses the focused button (while the focus is hidden, the button Enter
    // has always pressed: play, "BUY", a notice's first button, "home"), a browsing key the arrow
    // it stands for. Every key of the screen shows the focus; only the moving keys move it, and
    // not on the press that shows it.
    std::optional<engine::Point2> keyPressed(engine::KeyCode key);
    void hide();
    bool isShown() const { return shown_; }
    // The button the focus is on (shown or not), if any button answers.
    std::optional<GUI::KeyTarget> current();

    static constexpr int kZ = 100;

private:
    void move(int step);
    void follow(float);
    void redraw();

    GUI& gui_;
    bool shown_ = false;
    std::optional<engine::Point2> lastPoint_;  // where the ring was last drawn
    // Where the player moved the focus, one place per notice (or none) it was moved under, the
    // latest last. The focus shows on the latest of them that answers now under the notice open
    // now; when none does, on the screen's main button, or where there is none (a locked model
    // has no play button) on the button nearest to where the ring was. So closing a notice brings
    // the focus back to the button that opened it.
    struct Spot {
        GUI::KeyTarget target;
        std::string notice;
    };
    std::vector<Spot> trail_;
};
