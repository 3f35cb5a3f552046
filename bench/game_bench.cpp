// One frame of a late run (two minutes in, every pattern open, firing), without drawing and with
// the software renderer at 1920x1080.
#include <benchmark/benchmark.h>

#include "engine/KeyValueStore.h"
#include "tests/support/GameFixture.h"

namespace {
std::unique_ptr<engine::testing::Device> lateRun(bool render) {
    engine::testing::DeviceOptions options = gametest::headless();
    options.render = render;
    auto device = gametest::makeDevice(options);
    gametest::startToughRun(*device);
    gametest::flyToLateRun(*device);
    return device;
}
}  // namespace

static void BM_LateRunFrameWithoutDrawing(benchmark::State& state) {
    auto device = lateRun(false);
    for (auto _ : state) device->frames(1);
    state.counters["nodes"] = static_cast<double>(device->nodes().size());
}
BENCHMARK(BM_LateRunFrameWithoutDrawing)->Unit(benchmark::kMicrosecond);

static void BM_LateRunFrameSoftware1080p(benchmark::State& state) {
    auto device = lateRun(true);
    for (auto _ : state) device->frames(1);
}
BENCHMARK(BM_LateRunFrameSoftware1080p)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
