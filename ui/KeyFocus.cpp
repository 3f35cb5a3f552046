/*
 * Decides which button the keyboard or gamepad would press and draws a ring round it. The choice
 * is not kept as an index: current works it out afresh from the buttons available now and a trail
 * of earlier choices, so it survives buttons that come and go. keyPressed returns a point for the
 * caller to press or moves the choice. Every change ends in redraw, which shows the ring only
 * while shown_ is set and a target exists.
 */
#include "ui/KeyFocus.h"

#include <algorithm>

#include "engine/Director.h"
#include "engine/Events.h"
#include "ui/KeyControls.h"

namespace {
// The ring, in interface units (v, the button unit's height): its gap to the button and its
// width; a dark edge on either side keeps it visible on the white and yellow boards alike.
constexpr float kRingGap = 0.06f;
constexpr float kRingWidth = 0.07f;
// Gap, edge, ring and edge add up to 0.06 + 0.025 + 0.07 + 0.025 = 0.18 units beyond the button's
// box.
constexpr float kRingEdge = 0.025f;
constexpr engine::Color4F kRingColour{1.0f, 218 / 255.0f, 24 / 255.0f, 1.0f};
constexpr engine::Color4F kEdgeColour{0.1f, 0.1f, 0.1f, 0.85f};

// On other screens keyPressed returns nothing and current finds no target, so no ring appears.
bool focusable(const GUI& gui) {
    return gui.screen == "main menu" || gui.screen == "paused" || gui.screen == "game over";
}

// A frame of `width` just outside `r`.
void frame(engine::DrawNode& node, engine::Rect r, float width, engine::Color4F colour) {
    const float x0 = r.minX() - width, x1 = r.maxX() + width, y0 = r.minY() - width, y1 = r.maxY() + width;
    node.drawSolidRect({x0, y0}, {x1, r.minY()}, colour);
    node.drawSolidRect({x0, r.maxY()}, {x1, y1}, colour);
    // The side strips stop at r's top and bottom because the horizontal strips already fill the
    // corners. An overlap would darken the corners of the translucent edge colour.
    node.drawSolidRect({x0, r.minY()}, {r.minX(), r.maxY()}, colour);
    node.drawSolidRect({r.maxX(), r.minY()}, {x1, r.maxY()}, colour);
}

engine::Rect grown(engine::Rect r, float by) {
    return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}
}  // namespace

// The layer owns the new node and the caller gets a borrowed pointer, valid only while the node
// lives. The ring starts hidden.
KeyFocus* KeyFocus::attach(engine::Director& director, engine::Node& layer, GUI& gui) {
    KeyFocus* focus = layer.addChild(std::make_unique<KeyFocus>(gui), kZ);
    focus->setVisible(false);
    auto touches = engine::TouchOneByOneListener::create();
    // Asked before the screen's own listeners (it is drawn over them) and claiming nothing: a
    // finger or the mouse hides the focus and goes on to the buttons as ever.
    touches->onTouchBegan = [focus](const engine::Touch& t) {
        // Touches made by keys carry ids of their own and must not hide the ring, or each key
        // press would put out the focus it acts on.
        if (!engine::Director::isKeyTouchId(t.id)) focus->hide();
        return false;
    };
    director.events().addEventListenerWithSceneGraphPriority(std::move(touches), focus);
    focus->scheduleNamed(
        "follow", [focus](float dt) { focus->follow(dt); }, 0, false);
    return focus;
}

// Tries, in order, the latest remembered button for the open notice, the screen's main button, the
// button nearest to the ring's last place, and the first in the list. It is empty when the screen
// takes no focus or has no buttons.
std::optional<GUI::KeyTarget> KeyFocus::current() {
    if (!focusable(gui_)) return std::nullopt;
    const std::vector<GUI::KeyTarget> targets = gui_.keyTargets();
    if (targets.empty()) return std::nullopt;
    const std::string notice = gui_.getNoticeDesignation();
    for (auto spot = trail_.rbegin(); spot != trail_.rend(); ++spot) {
        if (spot->notice != notice) continue;
        // A remembered button counts only while it is still among the targets; otherwise the
        // search goes on to the next choice.
        if (auto it = std::find(targets.begin(), targets.end(), spot->target); it != targets.end())
            return *it;
    }
    if (auto main = gui_.keyButtonPoint(KeyRole::Confirm))
        for (const GUI::KeyTarget& t : targets)
            if (t.point.x == main->x && t.point.y == main->y) return t;
    if (!lastPoint_) return targets.front();
    auto distance = [this](const GUI::KeyTarget& t) {
        const float dx = t.point.x - lastPoint_->x, dy = t.point.y - lastPoint_->y;
        // Squared distances rank the same as real ones, so no root is needed.
        return dx * dx + dy * dy;
    };
    return *std::min_element(
        targets.begin(), targets.end(),
        [&](const GUI::KeyTarget& a, const GUI::KeyTarget& b) { return distance(a) < distance(b); });
}

// Returns the point to press, or nothing when the key only moves or reveals the ring. While the
// ring is hidden, Up and Down just bring it up without moving it; Confirm and browsing act at
// once. Keys without a menu role leave the ring alone.
std::optional<engine::Point2> KeyFocus::keyPressed(engine::KeyCode key) {
    if (!focusable(gui_)) return std::nullopt;
    const KeyRole role = menuKeyRole(key);
    const bool wasShown = shown_;
    std::optional<engine::Point2> at;
    switch (role) {
        case KeyRole::Confirm:
            if (wasShown) {
                if (auto t = current()) at = t->point;
            } else {
                // The first press keeps the shortcut it has always been.
                at = gui_.keyButtonPoint(KeyRole::Confirm);
            }
            break;
        case KeyRole::BrowseLeft:
        case KeyRole::BrowseRight:
            at = gui_.keyButtonPoint(role);
            // Left and Right move the focus only where there is no arrow button to press for them.
            if (!at && wasShown) move(role == KeyRole::BrowseLeft ? -1 : 1);
            break;
        case KeyRole::FocusPrevious:
        case KeyRole::FocusNext:
            if (wasShown) move(role == KeyRole::FocusPrevious ? -1 : 1);
            break;
        case KeyRole::Back:
            break;
        default:
            return std::nullopt;
    }
    shown_ = true;
    redraw();
    return at;
}

// Steps through the targets in a circle. Adding n before the second remainder keeps the index
// positive: with 3 targets, index 0 and step -1 give (-1 + 3) % 3 = 2.
void KeyFocus::move(int step) {
    const std::vector<GUI::KeyTarget> targets = gui_.keyTargets();
    if (targets.empty()) return;
    const auto from = current();
    const auto it = from ? std::find(targets.begin(), targets.end(), *from) : targets.end();
    const int n = static_cast<int>(targets.size());
    const int i = it == targets.end() ? 0 : static_cast<int>(it - targets.begin());
    const std::string notice = gui_.getNoticeDesignation();
    // Drops the old choice for this notice, so the trail holds at most one entry per notice while
    // choices made under other notices remain.
    std::erase_if(trail_, [&](const Spot& spot) { return spot.notice == notice; });
    trail_.push_back({targets[static_cast<size_t>(((i + step) % n + n) % n)], notice});
}

void KeyFocus::hide() {
    shown_ = false;
    redraw();
}

void KeyFocus::follow(float) {
    // Buttons come and go with notices and countdowns; the ring goes with them.
    if (shown_) redraw();
}

void KeyFocus::redraw() {
    clear();
    const auto target = shown_ ? current() : std::nullopt;
    setVisible(target.has_value());
    if (!target) return;
    // Kept for current, which falls back to the nearest button once the one under the ring is
    // gone.
    lastPoint_ = target->point;
    const float v = gui_.btnUnit.height;
    // With v = 100 the gap ends 6 outside the button's box, the first dark edge at 8.5, the ring
    // at 15.5 and the outer edge at 18.
    const engine::Rect inner = grown(target->box, kRingGap * v);
    frame(*this, inner, kRingEdge * v, kEdgeColour);
    const engine::Rect ring = grown(inner, kRingEdge * v);
    frame(*this, ring, kRingWidth * v, kRingColour);
    frame(*this, grown(ring, kRingWidth * v), kRingEdge * v, kEdgeColour);
}
