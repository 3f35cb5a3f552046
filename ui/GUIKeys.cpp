// Which button a held key presses on the current screen, and which buttons keys can reach.
#include <algorithm>

#include "engine/Sprite.h"
#include "ui/GUI.h"
#include "ui/KeyControls.h"

// Turns keys into points on the screen that a touch could have hit. One method maps a key's role
// on the current screen to a single button, the other gathers the reachable buttons and puts them
// in reading order for moving between them. Both first filter by the hidden flags and then ask
// buttonDetection about the button's own point, so keys obey the same rules as touches. The result
// reflects the screen, the open notice and the button positions at the time of the call, so it has
// to be asked for again after any of them changes.
std::optional<engine::Point2> GUI::keyButtonPoint(KeyRole role) {
    // Only a point where the touch rules find a button that answers: under a notice the buttons
    // below are silent, and hidden buttons never answer.
    auto answering = [this](engine::Point2 p) -> std::optional<engine::Point2> {
        if (buttonDetection('b', p, {0, 0}).empty()) return std::nullopt;
        return p;
    };
    // The sprite and the flag are tested first, since the position is read through the sprite's
    // pointer.
    auto preBuilt = [&](int i) -> std::optional<engine::Point2> {
        if (!preBtns[i].unpressed || preBtnHidden[i]) return std::nullopt;
        return answering(preBtns[i].unpressed->getPosition());
    };
    // A negative face means that the button has no board, so it must be ruled out before it
    // indexes boards.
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
            // This comes before the notice test because the game over notice also sets
            // noticeDesignation but has no buttons of its own. Pre-built button 3 is the one that
            // gameOverCountdown reveals.
            if (screen == "game over") return preBuilt(3);
            if (!noticeDesignation.empty()) {
                // The lowest-numbered button that answers wins: on "paused" that is button 0,
                // RESUME. A last of kNone means there are no buttons to walk.
                for (int n = btnsTag.first; btnsTag.last != kNone && n <= btnsTag.last; ++n)
                    if (auto p = button(n)) return p;
                // With a notice open, Confirm must not fall through to the menu buttons beneath
                // it.
                return std::nullopt;
            }
            if (screen == "main menu") {
                // Pre-built button 0 has priority; button 0 is tried when that one is hidden or
                // silent.
                if (auto p = preBuilt(0)) return p;
                return button(0);
            }
            return std::nullopt;
        default:
            return std::nullopt;
    }
}

std::vector<GUI::KeyTarget> GUI::keyTargets() {
    std::vector<KeyTarget> found;
    auto add = [&](KeyTarget t) {
        // Only where the touch rules find a button that answers, as for keyButtonPoint.
        if (!buttonDetection('b', t.point, {0, 0}).empty()) found.push_back(t);
    };
    for (int i = preBtnsTag.first; preBtnsTag.last != kNone && i <= preBtnsTag.last; ++i) {
        if (i < 0 || preBtnHidden[i] || !preBtns[i].unpressed) continue;
        add({true, i, preBtns[i].unpressed->getPosition(), preBtns[i].unpressed->getBoundingBox()});
    }
    for (int n = btnsTag.first; btnsTag.last != kNone && n <= btnsTag.last; ++n) {
        // Both boards are needed here, because the box is built from the face and its background.
        if (n < 0 || btnHidden[n] || btns[n].face < 0 || btns[n].bg < 0) continue;
        const Board& face = boards[btns[n].face];
        const Board& bg = boards[btns[n].bg];
        // The box is the union of the two boards. A face spanning 80 to 120 and a background
        // spanning 84 to 124 give a left of 80 and a width of 44. The point stays at the centre of
        // the face.
        const float left = std::min(face.pos.x - face.size.width / 2, bg.pos.x - bg.size.width / 2);
        const float bottom = std::min(face.pos.y - face.size.height / 2, bg.pos.y - bg.size.height / 2);
        const float right = std::max(face.pos.x + face.size.width / 2, bg.pos.x + bg.size.width / 2);
        const float top = std::max(face.pos.y + face.size.height / 2, bg.pos.y + bg.size.height / 2);
        add({false, n, face.pos, {left, bottom, right - left, top - bottom}});
    }
    // Rows first, top down; a button joins the row of the first one it lines up with.
    std::sort(found.begin(), found.end(),
              [](const KeyTarget& a, const KeyTarget& b) { return a.point.y > b.point.y; });
    std::vector<std::vector<KeyTarget>> rows;
    for (const KeyTarget& t : found) {
        if (!rows.empty()) {
            const KeyTarget& lead = rows.back().front();
            // The comparison is with the row's first button, not the latest, so a slanting line of
            // buttons can't chain into one row. With heights of 40 the limit is 20: from y 100, 85
            // joins, but 75 opens a new row although it is just 10 below 85.
            if (lead.point.y - t.point.y < std::min(lead.box.height, t.box.height) / 2) {
                // This may reallocate the row and invalidate lead, so lead must not be read after
                // it.
                rows.back().push_back(t);
                continue;
            }
        }
        rows.push_back({t});
    }
    std::vector<KeyTarget> ordered;
    for (auto& row : rows) {
        // The first sort ordered by height, so each row still needs its own order from left to
        // right.
        std::sort(row.begin(), row.end(),
                  [](const KeyTarget& a, const KeyTarget& b) { return a.point.x < b.point.x; });
        ordered.insert(ordered.end(), row.begin(), row.end());
    }
    return ordered;
}
