// Headless simulation of a late run (no drawing): the whole run from the menu to two minutes in,
// then its late frames on their own, as time per frame and as a multiple of real time.
// Deterministic, so that under `valgrind --tool=callgrind --toggle-collect='engine::Director::step*'`
// it gives an instruction count to compare changes by on a busy machine.
//
//   sim_bench [--frames N]     (N late frames timed after the run, default 3000)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/GameFixture.h"

int main(int argc, char** argv) {
    int late = 3000;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--frames")) late = std::atoi(argv[i + 1]);
    using Clock = std::chrono::steady_clock;
    auto device = gametest::makeDevice(gametest::headless());
    gametest::startToughRun(*device);
    const auto t0 = Clock::now();
    for (int i = 0; i < 160; ++i) {
        device->touchBegin(1, 100, 500);
        device->advance(0.3);
        device->touchEnd(1, 100, 500);
        device->advance(0.45);
    }
    const double runSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    // The late frames, firing on and off as above, timed in rounds of three presses (135 frames).
    std::vector<double> perFrame;
    for (int done = 0; done < late; done += 135) {
        const auto r0 = Clock::now();
        for (int k = 0; k < 3; ++k) {
            device->touchBegin(1, 100, 500);
            device->frames(18);
            device->touchEnd(1, 100, 500);
            device->frames(27);
        }
        perFrame.push_back(std::chrono::duration<double, std::micro>(Clock::now() - r0).count() / 135);
    }
    std::sort(perFrame.begin(), perFrame.end());
    const double median = perFrame[perFrame.size() / 2];
    std::printf(
        "two minutes of a run simulated in %.3f s (%.0fx real time); late frames: median %.1f us (%.0fx "
        "real time), %zu nodes\n",
        runSeconds, 120 / runSeconds, median, (1e6 / 60) / median, device->nodes().size());
    // The run is deterministic: a change that keeps behaviour keeps these.
    std::printf("after %d late frames: score %d, coins %d\n", static_cast<int>(perFrame.size()) * 135,
                device->store().getInt("CURRENT SCORE"), device->store().getInt("CURRENT COINS"));
    return 0;
}
