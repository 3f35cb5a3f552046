// The timers of one node, keyed by target. Time is counted in seconds of the owning scene's
// running time: a repeating timer of interval i fires floor(T / i) times in T seconds (the
// remainder carries over, several firings may fall in one long step), interval 0 fires once per
// step, a one-shot timer fires once in the first step at which its delay has run.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class TimerSet {
public:
    // Adds a timer, or updates the timer already scheduled under `key` (its count restarts).
    void schedule(const std::string& key, std::function<void(float)> fn, double seconds, bool once);
    // Does nothing when `key` is not scheduled.
    void cancel(const std::string& key);
    void cancelAll();
    bool isScheduled(const std::string& key) const;
    bool empty() const { return timers_.empty(); }

    // Advances every timer that existed before the call by `elapsedSeconds`. Timers added during
    // the step start counting at the next step. Callbacks may schedule and cancel freely.
    void step(double elapsedSeconds);

private:
    struct Timer {
        std::string key;
        // Shared so a firing can hold on to it cheaply while the callback replaces the timer.
        std::shared_ptr<const std::function<void(float)>> fn;
        double seconds = 0;
        bool once = false;
        double elapsed = 0;     // since the last firing
        double sinceFired = 0;  // handed to the callback
        bool dead = false;
        unsigned generation = 0;
    };
    Timer* find(const std::string& key) const;
    std::vector<std::unique_ptr<Timer>> timers_;
    int depth_ = 0;
};

}  // namespace engine
