/*
 * Runs keyed callbacks from the elapsed time passed to step, on the caller's thread. A key has at
 * most one live timer, so scheduling it again rewrites that timer in place. Cancelling marks
 * timers dead, and they are erased only when no step is running, so callbacks may schedule and
 * cancel freely.
 */
#include "engine/Timers.h"

#include <algorithm>

namespace engine {

namespace {
// Sums of 1/60 s frames drift from decimal intervals by far less than this; without the slack a
// 0.1 s timer would miss the frame in which it is due whenever the sum lands a hair short.
constexpr double kSlackSeconds = 1e-7;
}  // namespace

TimerSet::Timer* TimerSet::find(const std::string& key) const {
    for (const auto& t : timers_)
        if (!t->dead && t->key == key) return t.get();
    return nullptr;
}

void TimerSet::schedule(const std::string& key, std::function<void(float)> fn, double seconds, bool once) {
    if (seconds < 0) seconds = 0;
    auto shared = std::make_shared<const std::function<void(float)>>(std::move(fn));
    if (Timer* t = find(key)) {
        t->fn = std::move(shared);
        t->seconds = seconds;
        t->once = once;
        t->elapsed = 0;
        t->sinceFired = 0;
        ++t->generation;
        return;
    }
    auto t = std::make_unique<Timer>();
    t->key = key;
    t->fn = std::move(shared);
    t->seconds = seconds;
    t->once = once;
    timers_.push_back(std::move(t));
}

void TimerSet::cancel(const std::string& key) {
    if (Timer* t = find(key)) t->dead = true;
    if (depth_ == 0) std::erase_if(timers_, [](const auto& t) { return t->dead; });
}

void TimerSet::cancelAll() {
    for (auto& t : timers_) t->dead = true;
    if (depth_ == 0) timers_.clear();
}

bool TimerSet::isScheduled(const std::string& key) const { return find(key) != nullptr; }

void TimerSet::step(double elapsedSeconds) {
    ++depth_;
    // Timers appended by callbacks wait for the next step. Indexing survives the vector growing
    // meanwhile.
    const size_t count = timers_.size();
    for (size_t i = 0; i < count; ++i) {
        Timer* t = timers_[i].get();
        if (t->dead) continue;
        t->elapsed += elapsedSeconds;
        t->sinceFired += elapsedSeconds;
        if (t->once) {
            if (t->elapsed + kSlackSeconds >= t->seconds) {
                // Dead before the call, so a callback scheduling its own key gets a new timer.
                t->dead = true;
                auto fn = t->fn;
                (*fn)(static_cast<float>(t->sinceFired));
            }
            continue;
        }
        // A zero interval fires once per step; the loop below would never end.
        if (t->seconds <= 0) {
            float since = static_cast<float>(t->sinceFired);
            t->elapsed = t->sinceFired = 0;
            auto fn = t->fn;
            (*fn)(since);
            continue;
        }
        // Catches up on missed intervals: a 0.25 s step on a 0.1 s timer fires twice, passing 0.25
        // then 0, and keeps 0.05.
        while (!t->dead && t->elapsed + kSlackSeconds >= t->seconds) {
            t->elapsed -= t->seconds;
            float since = static_cast<float>(t->sinceFired);
            t->sinceFired = 0;
            unsigned generation = t->generation;
            // This shared copy keeps the running function alive if the callback replaces it.
            auto fn = t->fn;
            (*fn)(since);
            if (t->generation != generation) break;  // rescheduled from its own callback
        }
    }
    --depth_;
    if (depth_ == 0) std::erase_if(timers_, [](const auto& t) { return t->dead; });
}

}  // namespace engine
