// The action kinds: factories returning owned actions for Node::runAction.
//   node->runAction(actions::sequence(actions::delay(0.5), actions::removeSelf()));
#pragma once

#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "engine/Action.h"
#include "engine/Math.h"

namespace engine::actions {

using ActionPtr = std::unique_ptr<Action>;

ActionPtr moveTo(double seconds, Point2 position);
ActionPtr moveBy(double seconds, Point2 delta);
ActionPtr scaleTo(double seconds, float scale);
ActionPtr scaleTo(double seconds, float scaleX, float scaleY);
// Rotations in degrees, clockwise positive. rotateTo takes the shorter way round.
ActionPtr rotateTo(double seconds, float degrees);
ActionPtr rotateBy(double seconds, float degrees);
ActionPtr fadeIn(double seconds);
ActionPtr fadeOut(double seconds);
ActionPtr fadeTo(double seconds, std::uint8_t opacity);
ActionPtr tintTo(double seconds, Rgb color);
ActionPtr delay(double seconds);
ActionPtr call(std::function<void()> fn);
ActionPtr show();
ActionPtr hide();
// Detaches the node from its parent when the action runs (at the next action step).
ActionPtr removeSelf();

ActionPtr sequence(std::vector<ActionPtr> actions);
// Runs its members side by side; lasts as long as the longest.
ActionPtr spawn(std::vector<ActionPtr> actions);
ActionPtr repeat(ActionPtr action, int times);
ActionPtr repeatForever(ActionPtr action);

// Takes the actions out of `steps` (leaving them null), so that the variadic form needs no vector.
ActionPtr sequenceOf(std::span<ActionPtr> steps);

// Variadic conveniences: sequence(a, b, c) and spawn(a, b).
template <class... A>
ActionPtr sequence(ActionPtr first, A&&... rest) {
    ActionPtr list[] = {std::move(first), ActionPtr(std::forward<A>(rest))...};
    return sequenceOf(list);
}
template <class... A>
ActionPtr spawn(ActionPtr first, A&&... rest) {
    std::vector<ActionPtr> list;
    list.push_back(std::move(first));
    (list.push_back(std::forward<A>(rest)), ...);
    return spawn(std::move(list));
}

}  // namespace engine::actions
