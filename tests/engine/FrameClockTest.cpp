#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/FrameClock.h"

using engine::FrameClock;

namespace {
constexpr double kPeriod = 1.0 / 60;
constexpr double kTolerance = 1e-9;

// A host loop on a fake clock. Each frame does `work(i)` seconds of work; with a display period
// `vsyncPeriod` > 0 the present then blocks until the next vertical blank. Records the step of
// every frame and the sleep after it.
struct Loop {
    double vsyncPeriod = 0;
    double now = 10.0;
    std::vector<double> steps, sleeps, starts;

    template <class Work>
    void run(FrameClock& clock, int frames, Work work) {
        for (int i = 0; i < frames; ++i) {
            starts.push_back(now);
            steps.push_back(clock.beginFrame(now));
            now += work(i);
            if (vsyncPeriod > 0) now = std::ceil(now / vsyncPeriod) * vsyncPeriod;
            double s = clock.sleepAfterFrame(now);
            sleeps.push_back(s);
            now += s;
        }
    }
    double framesPerSecond(size_t from) const {
        return static_cast<double>(starts.size() - 1 - from) / (starts.back() - starts[from]);
    }
};
}  // namespace

TEST(FrameClock, UnknownRefreshRateMeansSixtyHertz) {
    EXPECT_NEAR(FrameClock(0).periodSeconds(), kPeriod, kTolerance);
    EXPECT_NEAR(FrameClock(-1).periodSeconds(), kPeriod, kTolerance);
    EXPECT_NEAR(FrameClock(144).periodSeconds(), 1.0 / 144, kTolerance);
}

// Without vsync a frame that needs 3 ms sleeps the rest of the period, so the loop runs at the
// refresh rate and not as fast as it can.
TEST(FrameClock, UnpacedDisplaySleepsTheRestOfEachPeriod) {
    FrameClock clock(60);
    Loop loop;
    loop.run(clock, 600, [](int) { return 0.003; });
    EXPECT_NEAR(loop.framesPerSecond(1), 60.0, 0.01);
    // The first frame anchors the grid where it ends; from then on every period is filled.
    for (size_t i = 1; i < loop.sleeps.size(); ++i) {
        EXPECT_NEAR(loop.sleeps[i], kPeriod - 0.003, 1e-6) << "frame " << i;
        if (i > 1) {
            EXPECT_NEAR(loop.steps[i], kPeriod, 1e-6) << "frame " << i;
        }
    }
}

// A display that paces presents (at its own rate, a little off ours either way) is followed: no
// frame sleeps, so the loop never misses a vertical blank because of the clock.
TEST(FrameClock, PacedDisplayNeverSleeps) {
    for (double displayHz : {60.0, 59.94, 60.05}) {
        FrameClock clock(60);
        Loop loop;
        loop.vsyncPeriod = 1.0 / displayHz;
        loop.run(clock, 3000, [](int) { return 0.004; });
        for (size_t i = 0; i < loop.sleeps.size(); ++i)
            ASSERT_EQ(loop.sleeps[i], 0.0) << displayHz << " Hz, frame " << i;
        EXPECT_NEAR(loop.framesPerSecond(1), displayHz, 0.01);
    }
}

// One frame of 250 ms: the next step is two periods, not 250 ms, and the frames after it are
// paced as before instead of running back to back to catch up.
TEST(FrameClock, SlowFrameIsNotMadeUpByFastForwarding) {
    FrameClock clock(60);
    Loop loop;
    loop.run(clock, 120, [](int i) { return i == 60 ? 0.25 : 0.003; });
    EXPECT_NEAR(loop.steps[61], 2 * kPeriod, kTolerance);
    for (size_t i = 62; i < loop.steps.size(); ++i) {
        EXPECT_NEAR(loop.steps[i], kPeriod, 1e-6) << "frame " << i;
        EXPECT_GT(loop.sleeps[i], 0.01) << "frame " << i;
    }
}

// A frame a little late (12 ms of work after 3 ms frames would still fit; 20 ms does not) keeps
// the grid: the next frame sleeps less, so the average rate stays at 60.
TEST(FrameClock, SlightlyLateFrameIsMadeUpByTheNextSleep) {
    FrameClock clock(60);
    Loop loop;
    loop.run(clock, 61, [](int i) { return i == 30 ? 0.020 : 0.003; });
    EXPECT_EQ(loop.sleeps[30], 0.0);
    EXPECT_NEAR(loop.sleeps[31], 2 * kPeriod - 0.020 - 0.003, 1e-6);
    EXPECT_NEAR(loop.starts[60] - loop.starts[1], 59 * kPeriod, 1e-6);
}

TEST(FrameClock, FirstFrameAdvancesOnePeriod) {
    FrameClock clock(50);
    EXPECT_NEAR(clock.beginFrame(1234.5), 0.02, kTolerance);
    EXPECT_NEAR(clock.beginFrame(1234.51), 0.01, kTolerance);
}
