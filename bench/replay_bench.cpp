// What recording costs and how fast a recording plays back.
//
// BM_LateRunFrame/recording:0 and /recording:1 time one frame of game_bench's tough late run (two
// minutes in, every pattern open, firing), the second with the launch being recorded as the
// desktop records every launch: their ratio is the cost of recording per frame; drawn:1 draws the
// frames with the software renderer at 1920x1080 (a frame as a player gets it, if slower).
// BM_ReplayThreeMinutes plays a recorded three-minute run (tests/replays' model5-zombified,
// recorded afresh) headless as `quorvel --replay PATH --check` does; its counter `x_real_time` is
// how many times faster than it was played, and `bytes` the size of its file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>

#include "app/GameApp.h"
#include "engine/Replay.h"
#include "tests/support/GameFixture.h"
#include "tests/support/ReplayScenarios.h"

namespace {
std::string tempFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/quorvel-replay-bench-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return folder;
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ec;
        std::filesystem::remove_all(tempFolder(), ec);
    }
} cleanup;

std::unique_ptr<engine::testing::Device> lateRun(bool recording, bool render) {
    engine::testing::DeviceOptions options = gametest::headless();
    options.render = render;
    if (recording) options.recordPath = tempFolder() + "/late-run.qrp";
    options.appVersion = GameApp::info().version;
    auto device = gametest::makeDevice(options);
    gametest::startToughRun(*device);
    gametest::flyToLateRun(*device);
    return device;
}
}  // namespace

static void BM_LateRunFrame(benchmark::State& state) {
    auto device = lateRun(state.range(0) != 0, state.range(1) != 0);
    int frame = 0;
    for (auto _ : state) {
        // Firing on and off as the fixture did, so that there is input to record.
        if (frame % 45 == 0) device->touchBegin(1, 100, 500);
        if (frame % 45 == 18) device->touchEnd(1, 100, 500);
        device->frames(1);
        ++frame;
    }
    if (engine::ReplayRecorder* r = device->recorder())
        state.counters["bytes_per_frame"] =
            static_cast<double>(r->bytesWritten()) / static_cast<double>(r->frames());
}
BENCHMARK(BM_LateRunFrame)
    ->ArgNames({"recording", "drawn"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

static void BM_ReplayThreeMinutes(benchmark::State& state) {
    const std::string path = tempFolder() + "/model5-zombified.qrp";
    for (const auto& s : gametest::replayScenarios())
        if (s.name == "model5-zombified") gametest::recordScenario(s, path);
    const engine::ReplayLoad load = engine::readReplay(path, GameApp::info().version);
    if (!load.replay) {
        state.SkipWithError(load.error.c_str());
        return;
    }
    double seconds = 0;
    for (const auto& f : load.replay->frames) seconds += f.seconds;
    bool matched = true;
    for (auto _ : state) {
        auto device = engine::testing::Device::forReplay(load.replay->header,
                                                         [] { return std::make_unique<GameApp>(); });
        engine::ReplayPlayer player(*load.replay, *device);
        player.playToEnd();
        matched = matched && player.verdict().matches;
    }
    if (!matched) state.SkipWithError("the playback parted from the recording");
    state.counters["x_real_time"] =
        benchmark::Counter(seconds, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(path));
    state.counters["played_s"] = seconds;
}
BENCHMARK(BM_ReplayThreeMinutes)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
