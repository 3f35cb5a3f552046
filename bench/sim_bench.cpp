// Headless simulation of a late run (no drawing): the whole run from the menu to two minutes in,
// then its late frames on their own, as time per frame and as a multiple of real time.
//
// Wall time on a busy machine wanders; the instructions a late frame executes do not. With
// --instructions the benchmark runs itself again under callgrind, counting only inside
// simLateFrames (so the two minutes before them are not counted), and prints the count per frame.
//
// A game's frames do not follow each other as these do: between two updates the frame is drawn
// (and in a browser the page does its own work), so each update starts with caches that hold
// other data. With --cold the late frames are timed again, one by one, with the caches cleared
// before each: the update as a frame loop that draws runs it.
//
// With --drawn they are timed once more on a device that draws each frame after its update (the
// desktop's loop with the software renderer), the update alone timed.
//
//   sim_bench [--frames N] [--instructions] [--cold] [--drawn]
//     --frames N       late frames timed after the run (default 3000; rounded up to 135)
//     --instructions   also count instructions a late frame under callgrind (needs valgrind)
//     --cold           also time the late frames with the caches cleared before each
//     --drawn          also time the updates of late frames drawn at 1920x1080
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/GameFixture.h"

namespace {

constexpr int kRoundFrames = 135;  // three presses of 18 frames held and 27 released

}  // namespace

// The late frames, firing on and off, timed in rounds of three presses; microseconds a frame per
// round. Not static and not inlined: callgrind counts by this function's name.
__attribute__((noinline)) std::vector<double> simLateFrames(engine::testing::Device& device, int rounds) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> perFrame;
    for (int round = 0; round < rounds; ++round) {
        const auto r0 = Clock::now();
        for (int k = 0; k < 3; ++k) {
            device.touchBegin(1, 100, 500);
            device.frames(18);
            device.touchEnd(1, 100, 500);
            device.frames(27);
        }
        perFrame.push_back(std::chrono::duration<double, std::micro>(Clock::now() - r0).count() /
                           kRoundFrames);
    }
    return perFrame;
}

// As simLateFrames, each frame timed on its own, with `between` run untimed before each (it
// leaves the caches as the frame loop being modelled would); microseconds a frame per round.
static std::vector<double> simFramesApart(engine::testing::Device& device, int rounds,
                                          const std::function<void()>& between) {
    using Clock = std::chrono::steady_clock;
    auto framesApart = [&](int n) {
        double us = 0;
        for (int i = 0; i < n; ++i) {
            between();
            const auto t0 = Clock::now();
            device.frames(1);
            us += std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
        }
        return us;
    };
    std::vector<double> perFrame;
    for (int round = 0; round < rounds; ++round) {
        double us = 0;
        for (int k = 0; k < 3; ++k) {
            device.touchBegin(1, 100, 500);
            us += framesApart(18);
            device.touchEnd(1, 100, 500);
            us += framesApart(27);
        }
        perFrame.push_back(us / kRoundFrames);
    }
    return perFrame;
}

// Every cache level filled with other data before each frame.
static std::vector<double> simColdFrames(engine::testing::Device& device, int rounds) {
    // Beyond the last-level cache of any machine this runs on (32 MB here).
    static std::vector<unsigned char> other(std::size_t{128} << 20);
    unsigned char sink = 0;
    std::vector<double> perFrame = simFramesApart(device, rounds, [&] {
        for (std::size_t at = 0; at < other.size(); at += 64)
            sink = static_cast<unsigned char>(sink + ++other[at]);
    });
    other[0] = sink;  // the clearing has an effect the optimiser must keep
    return perFrame;
}

// The update as the desktop's frame loop runs it: the frame before is drawn (software renderer,
// 1920x1080) and only the update is timed (drawing is off on the device itself).
static std::vector<double> simDrawnFrames(engine::testing::Device& device, int rounds) {
    return simFramesApart(device, rounds, [&] { device.director().drawFrame(); });
}

namespace {

// Runs this program under callgrind for `rounds` rounds and returns the instructions counted in
// simLateFrames, or -1 when valgrind could not run it.
long long countInstructions(const char* self, int rounds) {
    char outFile[] = "/tmp/sim_bench_callgrind_XXXXXX";
    const int fd = mkstemp(outFile);
    if (fd < 0) return -1;
    close(fd);
    const std::string outArg = std::string("--callgrind-out-file=") + outFile;
    const std::string framesArg = std::to_string(rounds * kRoundFrames);
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        // Its own figures were printed by the run that started it.
        if (std::FILE* quiet = std::freopen("/dev/null", "w", stdout)) (void)quiet;
        execlp("valgrind", "valgrind", "--tool=callgrind", "--quiet", "--collect-atstart=no",
               "--toggle-collect=simLateFrames*", outArg.c_str(), self, "--frames", framesArg.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::remove(outFile);
        return -1;
    }
    long long total = -1;
    std::ifstream in(outFile);
    for (std::string line; std::getline(in, line);)
        if (line.rfind("summary: ", 0) == 0 || line.rfind("totals: ", 0) == 0)
            total = std::atoll(line.c_str() + line.find(' ') + 1);
    std::remove(outFile);
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    int late = 3000;
    bool instructions = false, cold = false, drawn = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) late = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--instructions")) instructions = true;
        if (!std::strcmp(argv[i], "--cold")) cold = true;
        if (!std::strcmp(argv[i], "--drawn")) drawn = true;
    }
    const int rounds = std::max(1, (late + kRoundFrames - 1) / kRoundFrames);
    using Clock = std::chrono::steady_clock;
    auto device = gametest::makeDevice(gametest::headless());
    gametest::startToughRun(*device);
    const auto t0 = Clock::now();
    gametest::flyToLateRun(*device);
    const double runSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
    std::vector<double> perFrame = simLateFrames(*device, rounds);
    std::sort(perFrame.begin(), perFrame.end());
    const double median = perFrame[perFrame.size() / 2];
    std::printf(
        "two minutes of a run simulated in %.3f s (%.0fx real time); late frames: median %.1f us (%.0fx "
        "real time, %.2fx the 16.7 us of 1000x), %zu nodes\n",
        runSeconds, 120 / runSeconds, median, (1e6 / 60) / median, median / (1e6 / 60 / 1000),
        device->nodes().size());
    // The run is deterministic (pinned by the determinism test): a change that keeps behaviour
    // keeps these.
    std::printf("after %d late frames: score %d, coins %d\n", rounds * kRoundFrames,
                device->store().getInt("CURRENT SCORE"), device->store().getInt("CURRENT COINS"));
    if (cold) {
        // The same run goes on: these frames come after the ones above.
        std::vector<double> coldFrames = simColdFrames(*device, rounds);
        std::sort(coldFrames.begin(), coldFrames.end());
        const double coldMedian = coldFrames[coldFrames.size() / 2];
        std::printf(
            "late frames with the caches cleared before each: median %.1f us (%.1fx the frames above)\n",
            coldMedian, coldMedian / median);
    }
    if (drawn) {
        // A run of its own, on a device that can draw, flown to the same late frames undrawn.
        engine::testing::DeviceOptions options = gametest::headless();
        options.render = true;
        auto drawing = gametest::makeDevice(options);
        drawing->setDrawing(false);
        gametest::startToughRun(*drawing);
        gametest::flyToLateRun(*drawing);
        std::vector<double> drawnFrames = simDrawnFrames(*drawing, rounds);
        std::sort(drawnFrames.begin(), drawnFrames.end());
        const double drawnMedian = drawnFrames[drawnFrames.size() / 2];
        std::printf("late frames drawn after each update: update median %.1f us (%.1fx the frames above)\n",
                    drawnMedian, drawnMedian / median);
    }
    if (instructions) {
        // Ten rounds are plenty: every late frame of this run costs about the same.
        constexpr int kCountedRounds = 10;
        const long long count = countInstructions(argv[0], kCountedRounds);
        if (count < 0) {
            std::printf("instructions: valgrind could not run (is it installed?)\n");
            return 1;
        }
        std::printf("late frames under callgrind: %.1f k instructions a frame (%d frames)\n",
                    count / 1000.0 / (kCountedRounds * kRoundFrames), kCountedRounds * kRoundFrames);
    }
    return 0;
}
