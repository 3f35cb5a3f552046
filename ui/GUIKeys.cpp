// Which button a held key presses on the current screen.
#include "engine/Sprite.h"
#include "ui/GUI.h"
#include "ui/KeyControls.h"

std::optional<engine::Point2> GUI::keyButtonPoint(KeyRole role) {
    // Only a point where the touch rules find a button that answers: under a notice the buttons
    // below are silent, and hidden buttons never answer.
    auto answering = [this](engine::Point2 p) -> std::optional<engine::Point2> {
        if (buttonDetection('b', p, {0, 0}).empty()) return std::nullopt;
        return p;
    };
    auto preBuilt = [&](int i) -> std::optional<engine::Point2> {
        if (!preBtns[i].unpressed || preBtnHidden[i]) return std::nullopt;
        return answering(preBtns[i].unpressed->getPosition());
    };
    auto button = [&](int n) -> std::optional<engine::Point2> {
        if (btns[n].face < 0 || btnHidden[n]) return std::nullopt;
        return answering(boards[btns[n].face].pos);
    };
    switch (role) {
        case KeyRole::BrowseLeft:
            return screen == "main menu" ? preBuilt(1) : std::nullopt;
        case KeyRole::BrowseRight:
            return screen == "main menu" ? preBuilt(2) : std::nullopt;
        case KeyRole::Pause:
            return screen == "game" ? button(0) : std::nullopt;
        case KeyRole::Confirm:
            if (screen == "game over") return preBuilt(3);
            if (!noticeDesignation.empty()) {
                for (int n = btnsTag.first; btnsTag.last != kNone && n <= btnsTag.last; ++n)
                    if (auto p = button(n)) return p;
                return std::nullopt;
            }
            if (screen == "main menu") {
                if (auto p = preBuilt(0)) return p;
                return button(0);
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}
