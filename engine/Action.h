// Timed actions. An action is given its target when it starts and is then told how far into its
// duration it is; time is measured from the frame the action was run in, so sequences carry time
// over exactly whatever the frame length.
#pragma once

#include <cstddef>
#include <memory>

namespace engine {

class Node;

// Frame times are sums of 1/60 s; an end that lands a hair short of the planned time still counts.
constexpr double kTimeSlackSeconds = 1e-7;

class Action {
public:
    virtual ~Action() = default;
    // Seconds; 0 for instant actions. Repeat-forever reports a negative duration (never ends).
    // Fixed when the action is made: runners read it once and keep it.
    virtual double duration() const = 0;
    // Called once before the first update, with the node that runs the action.
    virtual void start(Node* target) { target_ = target; }
    // `elapsedSeconds` runs from 0 to duration() (clamped); the last call is with duration().
    virtual void update(double elapsedSeconds) = 0;
    bool endless() const { return duration() < 0; }

    // Actions of up to a few dozen bytes come from a pool of blocks kept for reuse (see
    // ActionPool.cpp); larger ones from the general allocator.
    static void* operator new(std::size_t bytes);
    static void operator delete(void* p, std::size_t bytes);

protected:
    Node* target_ = nullptr;
};

}  // namespace engine
