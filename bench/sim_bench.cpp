// Headless simulation of a late run (no drawing): the whole run from the menu to two minutes in,
// then its late frames on their own, as time per frame and as a multiple of real time.
//
// Wall time on a busy machine wanders; the instructions a late frame executes do not. With
// --instructions the benchmark runs itself again under callgrind, counting only inside
// simLateFrames (so the two minutes before them are not counted), and prints the count per frame.
//
//   sim_bench [--frames N] [--instructions]
//     --frames N       late frames timed after the run (default 3000; rounded up to 135)
//     --instructions   also count instructions a late frame under callgrind (needs valgrind)
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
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
    bool instructions = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) late = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--instructions")) instructions = true;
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
