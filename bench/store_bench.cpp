// Latency of one committed set on the saved-progress store, as the game sees it on its frame
// thread. The mean hides the rare stall that costs a frame, so each set is timed on its own and
// the median, the 99.9th percentile and the worst are reported as counters (microseconds).
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "engine/KeyValueStore.h"

namespace {

class TempStore {
public:
    TempStore() {
        char pattern[] = "/tmp/quorvel-store-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        dir_ = pattern;
        store_ = std::make_unique<engine::KeyValueStore>(dir_ + "/progress.db");
    }
    ~TempStore() {
        store_.reset();
        std::filesystem::remove_all(dir_);
    }
    engine::KeyValueStore& operator*() { return *store_; }

private:
    std::string dir_;
    std::unique_ptr<engine::KeyValueStore> store_;
};

template <class Set>
void measureSets(benchmark::State& state, Set set) {
    TempStore store;
    std::vector<double> micros;
    micros.reserve(200000);
    int i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        set(*store, ++i);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        micros.push_back(took.count() * 1e6);
    }
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) {
        return micros[static_cast<size_t>(q * static_cast<double>(micros.size() - 1))];
    };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["p99.9_us"] = at(0.999);
    state.counters["max_us"] = micros.back();
}

void BM_SetInt(benchmark::State& state) {
    measureSets(state, [](engine::KeyValueStore& s, int i) { s.setInt("score", i); });
}

void BM_SetFloat(benchmark::State& state) {
    measureSets(state, [](engine::KeyValueStore& s, int i) {
        s.setFloat("distance", static_cast<float>(i) * 0.25f);
    });
}

// The game's pattern between frames: a handful of keys, each rewritten many times.
void BM_SetIntRotatingKeys(benchmark::State& state) {
    const std::string keys[] = {"score", "best", "coins", "level", "missiles"};
    measureSets(state, [&](engine::KeyValueStore& s, int i) { s.setInt(keys[i % 5], i); });
}

void BM_GetInt(benchmark::State& state) {
    TempStore store;
    (*store).setInt("score", 42);
    for (auto _ : state) benchmark::DoNotOptimize((*store).getInt("score"));
}

// Enough single sets for the 99.9th percentile to rest on about twenty samples.
constexpr int kSets = 20000;

}  // namespace

BENCHMARK(BM_SetInt)->UseManualTime()->Iterations(kSets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetFloat)->UseManualTime()->Iterations(kSets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetIntRotatingKeys)->UseManualTime()->Iterations(kSets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetInt)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
