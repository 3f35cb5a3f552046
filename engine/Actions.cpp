/*
 * Changes a node over time by moving, scaling, turning, fading or tinting it, calls functions at
 * set moments, and combines such actions in order, side by side or in rounds. The classes are
 * local to this file, so other code gets them through the factories at the end, as owned ActionPtr
 * values. start() has to come before update(): it reads the node's current state, and update()
 * works from that state and the elapsed time. Combining actions own their inner ones, hand them
 * the same node and turn their own elapsed time into each inner action's local time. start() also
 * resets progress, which lets Repeat run the same objects again.
 */
#include "engine/Actions.h"

#include <algorithm>
#include <cmath>

#include "engine/ActionPool.h"
#include "engine/Node.h"

namespace engine::actions {

namespace {

// An action with a fixed length that maps its progress 0..1 onto the node.
class Interval : public Action {
public:
    // A negative length becomes 0, because a negative duration() would mark the action as endless.
    explicit Interval(double seconds) : seconds_(std::max(0.0, seconds)) {}
    double duration() const override { return seconds_; }
    void update(double elapsed) override {
        // A zero length counts as complete at once, which also avoids dividing by zero. The clamp
        // keeps progress within 0..1 for the subclasses.
        apply(seconds_ > 0 ? std::clamp(elapsed / seconds_, 0.0, 1.0) : 1.0);
    }

protected:
    virtual void apply(double progress) = 0;
    double seconds_;
};

// Moves are relative to where the node was last put by this action, so a move running next to
// another motion (a second move, a velocity) adds to it instead of snapping back.
class MoveBy : public Interval {
public:
    MoveBy(double seconds, Point2 delta, bool absolute, Point2 to)
        : Interval(seconds), delta_(delta), absolute_(absolute), to_(to) {}
    void start(Node* target) override {
        Action::start(target);
        start_ = previous_ = target->getPosition();
        // For an absolute move the distance is fixed here, from where the node stands at the
        // start, so the same apply() serves both kinds.
        if (absolute_) delta_ = to_ - start_;
    }
    void apply(double p) override {
        Point2 current = target_->getPosition();
        // Whatever moved the node since the last call shifts the base. With a start of 10 and a
        // delta of 100, half way puts the node at 60; if something else pushes it to 65, the base
        // becomes 15 and the move ends at 115. An absolute move is shifted in the same way.
        start_ += current - previous_;
        Point2 next = start_ + delta_ * static_cast<float>(p);
        target_->setPosition(next);
        previous_ = next;
    }

private:
    Point2 delta_;
    bool absolute_;
    Point2 to_;
    Point2 start_, previous_;
};

class ScaleTo : public Interval {
public:
    ScaleTo(double seconds, float sx, float sy) : Interval(seconds), toX_(sx), toY_(sy) {}
    void start(Node* target) override {
        Action::start(target);
        // The starting scale is read here and not in the constructor, since earlier steps of a
        // sequence may change it before this one begins.
        fromX_ = target->getScaleX();
        fromY_ = target->getScaleY();
    }
    void apply(double p) override {
        float f = static_cast<float>(p);
        target_->setScale(fromX_ + (toX_ - fromX_) * f, fromY_ + (toY_ - fromY_) * f);
    }

private:
    float toX_, toY_, fromX_ = 1, fromY_ = 1;
};

class Rotate : public Interval {
public:
    Rotate(double seconds, float degrees, bool absolute)
        : Interval(seconds), degrees_(degrees), absolute_(absolute) {}
    void start(Node* target) override {
        Action::start(target);
        from_ = target->getRotation();
        if (absolute_) {
            // Whole turns are dropped first, then the difference is brought round by one turn.
            // From 350 to 10 the difference is -340, which becomes 20, so the node turns forward
            // and ends at 370, the same heading as 10.
            from_ = std::fmod(from_, 360.0f);
            float diff = degrees_ - from_;
            if (diff > 180) diff -= 360;
            if (diff < -180) diff += 360;
            diff_ = diff;
        } else {
            diff_ = degrees_;
        }
    }
    void apply(double p) override { target_->setRotation(from_ + diff_ * static_cast<float>(p)); }

private:
    float degrees_;
    bool absolute_;
    float from_ = 0, diff_ = 0;
};

class FadeTo : public Interval {
public:
    FadeTo(double seconds, std::uint8_t to) : Interval(seconds), to_(to) {}
    void start(Node* target) override {
        Action::start(target);
        from_ = target->getOpacity();
    }
    void apply(double p) override {
        double v = from_ + (static_cast<double>(to_) - from_) * p;
        // Rounding rather than truncating: from 255 to 0, half way is 127.5 and gives 128.
        target_->setOpacity(static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 255.0))));
    }

private:
    std::uint8_t to_;
    std::uint8_t from_ = 255;
};

class TintTo : public Interval {
public:
    TintTo(double seconds, Rgb to) : Interval(seconds), to_(to) {}
    void start(Node* target) override {
        Action::start(target);
        from_ = target->getColor();
    }
    void apply(double p) override {
        auto mix = [p](std::uint8_t a, std::uint8_t b) {
            // Progress is within 0..1, so the result stays between the two channel values and
            // needs no clamp: from 200 to 100 at 0.25 gives 175.
            return static_cast<std::uint8_t>(std::lround(a + (static_cast<double>(b) - a) * p));
        };
        target_->setColor({mix(from_.r, to_.r), mix(from_.g, to_.g), mix(from_.b, to_.b)});
    }

private:
    Rgb to_, from_;
};

class Delay : public Interval {
public:
    using Interval::Interval;
    // Nothing to show: flip-books keep dozens of frames waiting in delays every frame.
    void update(double) override {}
    // Interval declares this pure virtual, so it needs a body, though update() above no longer
    // calls it.
    void apply(double) override {}
};

// Zero-length actions take effect once, in the step in which they start.
class Instant : public Action {
public:
    explicit Instant(std::function<void(Node*)> fn) : fn_(std::move(fn)) {}
    double duration() const override { return 0; }
    void start(Node* target) override {
        Action::start(target);
        done_ = false;
    }
    void update(double) override {
        if (done_) return;
        // Set before the call, so that the function runs once per start() even if it leads back
        // into update(). start() clears it for the next round of a Repeat.
        done_ = true;
        fn_(target_);
    }

private:
    std::function<void(Node*)> fn_;
    bool done_ = false;
};

class Sequence : public Action {
public:
    explicit Sequence(std::span<ActionPtr> list) {
        steps_.reserve(list.size());
        for (auto& a : list) {
            // The length is read before the action is moved into its step. One endless step makes
            // the total -1 for good: lengths 0.5, endless, 1 give 0.5, -1, -1.
            const double seconds = a->duration();
            if (total_ >= 0) total_ = seconds < 0 ? -1 : total_ + seconds;
            steps_.push_back({std::move(a), seconds, State::Waiting});
        }
    }
    double duration() const override { return total_; }
    void start(Node* target) override {
        Action::start(target);
        for (Step& s : steps_) s.state = State::Waiting;
        done_ = 0;
        doneSeconds_ = 0;
    }
    // One call may finish several steps, and the time left over goes to the next. With steps of
    // 0.5 and 1.0 and elapsed at 0.6, the first gets its final update(0.5), then the second starts
    // and gets update(0.1). Zero-length steps therefore run in the same call that reaches them.
    void update(double elapsed) override {
        // The steps that are done are a prefix, and `begin` after them is the sum of their
        // lengths, added in the same order as a walk from the first step adds them.
        double begin = doneSeconds_;
        for (std::size_t i = done_; i < steps_.size(); ++i) {
            Step& s = steps_[i];
            if (elapsed + kTimeSlackSeconds < begin) return;
            if (s.state == State::Waiting) {
                s.state = State::Running;
                s.action->start(target_);
            }
            // An endless step is never marked done, so the steps after it are never started.
            if (s.seconds < 0) {
                s.action->update(elapsed - begin);
                return;
            }
            const double local = elapsed - begin;
            if (local + kTimeSlackSeconds >= s.seconds) {
                s.action->update(s.seconds);
                s.state = State::Done;
                begin += s.seconds;
                done_ = i + 1;
                doneSeconds_ = begin;
                continue;
            }
            // The slack can start a step a hair before its planned time, which would make its
            // local time slightly negative.
            s.action->update(std::max(0.0, local));
            return;
        }
    }

private:
    enum class State { Waiting, Running, Done };
    struct Step {
        ActionPtr action;
        double seconds;  // its duration(), which never changes
        State state;
    };
    std::vector<Step, ActionAllocator<Step>> steps_;  // up to four in a pool block
    double total_ = 0;
    std::size_t done_ = 0;    // steps done, always the first ones
    double doneSeconds_ = 0;  // their lengths added in order
};

class Spawn : public Action {
public:
    // list_ is declared before done_ and so is filled first; done_ takes its size from the member,
    // not from the moved-from parameter.
    explicit Spawn(std::vector<ActionPtr> list) : list_(std::move(list)), done_(list_.size(), false) {
        for (auto& a : list_) {
            if (a->endless()) {
                total_ = -1;
                break;
            }
            total_ = std::max(total_, a->duration());
        }
    }
    double duration() const override { return total_; }
    void start(Node* target) override {
        Action::start(target);
        std::fill(done_.begin(), done_.end(), false);
        // Unlike in a sequence, all members start now, so each reads the node before any of them
        // has changed it in update().
        for (auto& a : list_) a->start(target);
    }
    void update(double elapsed) override {
        for (size_t i = 0; i < list_.size(); ++i) {
            if (done_[i]) continue;
            Action& a = *list_[i];
            if (a.endless()) {
                a.update(elapsed);
                continue;
            }
            double d = a.duration();
            if (elapsed + kTimeSlackSeconds >= d) {
                a.update(d);
                // A shorter member gets one last update at its exact length and is then skipped.
                // With members of 0.2 and 1.0 and elapsed at 0.3, they receive 0.2 and 0.3.
                done_[i] = true;
            } else {
                a.update(std::max(0.0, elapsed));
            }
        }
    }

private:
    std::vector<ActionPtr> list_;
    std::vector<bool> done_;
    double total_ = 0;
};

// Repeats its inner action `times` times (forever when times < 0), restarting it at every
// boundary so each round begins from where the last one left the node.
class Repeat : public Action {
public:
    Repeat(ActionPtr inner, int times)
        : inner_(std::move(inner)),
          times_(times),
          innerSeconds_(inner_->duration()),
          total_(times_ < 0 || innerSeconds_ < 0 ? -1 : innerSeconds_ * times_) {}
    double duration() const override { return total_; }
    void start(Node* target) override {
        Action::start(target);
        completed_ = 0;
        if (times_ != 0) inner_->start(target);
    }
    void update(double elapsed) override {
        const double d = innerSeconds_;
        if (d < 0) {
            inner_->update(elapsed);
            return;
        }
        // Handled apart because the loop below would never end for an endless repeat of
        // zero-length rounds: no time would be used up.
        if (d <= 0) {
            // A zero-length round: once per step when endless, all rounds at once otherwise.
            int rounds = times_ < 0 ? 1 : times_ - completed_;
            for (int r = 0; r < rounds; ++r) {
                // start() has already started the first round, so only later ones are started
                // here.
                if (r > 0 || completed_ > 0) inner_->start(target_);
                inner_->update(0);
                ++completed_;
            }
            return;
        }
        while (times_ < 0 || completed_ < times_) {
            // The start of a round is a product, not a running sum, so rounding errors do not
            // build up. With rounds of 0.5, three times, and elapsed at 1.2, two rounds are
            // finished and restarted and the third gets update(0.2).
            double local = elapsed - completed_ * d;
            if (local + kTimeSlackSeconds < d) {
                inner_->update(std::max(0.0, local));
                return;
            }
            inner_->update(d);
            ++completed_;
            // No restart after the last round, which leaves the inner action in its finished
            // state.
            if (times_ < 0 || completed_ < times_) inner_->start(target_);
        }
    }

private:
    ActionPtr inner_;
    int times_;
    double innerSeconds_;  // the inner action's duration(), which never changes
    double total_;
    int completed_ = 0;
};

}  // namespace

ActionPtr moveTo(double s, Point2 p) { return std::make_unique<MoveBy>(s, Point2{}, true, p); }
ActionPtr moveBy(double s, Point2 d) { return std::make_unique<MoveBy>(s, d, false, Point2{}); }
ActionPtr scaleTo(double s, float scale) { return std::make_unique<ScaleTo>(s, scale, scale); }
ActionPtr scaleTo(double s, float sx, float sy) { return std::make_unique<ScaleTo>(s, sx, sy); }
ActionPtr rotateTo(double s, float degrees) { return std::make_unique<Rotate>(s, degrees, true); }
ActionPtr rotateBy(double s, float degrees) { return std::make_unique<Rotate>(s, degrees, false); }
// Fades from the opacity the node has at the start, not from 0; a node already at 255 shows no
// change.
ActionPtr fadeIn(double s) { return std::make_unique<FadeTo>(s, 255); }
ActionPtr fadeOut(double s) { return std::make_unique<FadeTo>(s, 0); }
ActionPtr fadeTo(double s, std::uint8_t opacity) { return std::make_unique<FadeTo>(s, opacity); }
ActionPtr tintTo(double s, Rgb color) { return std::make_unique<TintTo>(s, color); }
ActionPtr delay(double s) { return std::make_unique<Delay>(s); }
ActionPtr call(std::function<void()> fn) {
    return std::make_unique<Instant>([fn = std::move(fn)](Node*) { fn(); });
}
ActionPtr show() {
    return std::make_unique<Instant>([](Node* n) { n->setVisible(true); });
}
ActionPtr hide() {
    return std::make_unique<Instant>([](Node* n) { n->setVisible(false); });
}
ActionPtr removeSelf() {
    return std::make_unique<Instant>([](Node* n) { n->removeFromParent(); });
}
// The vector is passed as a span and its actions are moved out, so only null pointers are left
// when it is destroyed.
ActionPtr sequence(std::vector<ActionPtr> list) { return std::make_unique<Sequence>(list); }
ActionPtr sequenceOf(std::span<ActionPtr> steps) { return std::make_unique<Sequence>(steps); }
ActionPtr spawn(std::vector<ActionPtr> list) { return std::make_unique<Spawn>(std::move(list)); }
ActionPtr repeat(ActionPtr a, int times) {
    // Repeat takes a negative count as forever, so one given here is raised to 0 and means no
    // rounds.
    return std::make_unique<Repeat>(std::move(a), std::max(0, times));
}
ActionPtr repeatForever(ActionPtr a) { return std::make_unique<Repeat>(std::move(a), -1); }

}  // namespace engine::actions
