// Latency of one committed set on the saved-progress store, as the game sees it on its frame
// thread. The mean hides the rare stall that costs a frame, so each set is timed on its own and
// the median, the 99.9th percentile and the worst are reported as counters (microseconds).
//
// Sets in a tight loop leave the checkpointer no pause to fold the log back, so about one set in
// a hundred there waits for it to keep the log bounded; BM_SetIntPaced writes as the game does,
// a few sets per frame, and shows the latency the frame thread meets in play; BM_LateRunFrames
// times whole frames of a late run; BM_RawSqliteSetPaced is plain SQLite paced the same way, the
// anchor for this machine's noise. The reads compare the
// game's store (it holds the lock and keeps what it read) with one that reads the file each time.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include "engine/KeyValueStore.h"
#include "engine/testing/Device.h"
#include "tests/support/GameFixture.h"

namespace {

class TempStore {
public:
    // Exclusive, as the game opens it, unless asked otherwise.
    explicit TempStore(bool exclusive = true) {
        char pattern[] = "/tmp/quorvel-store-bench-XXXXXX";
        if (!mkdtemp(pattern)) std::abort();
        dir_ = pattern;
        store_ = std::make_unique<engine::KeyValueStore>(
            dir_ + "/progress.db", engine::KeyValueStore::Options{.exclusive = exclusive});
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

void report(benchmark::State& state, std::vector<double>& micros) {
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) {
        return micros[static_cast<size_t>(q * static_cast<double>(micros.size() - 1))];
    };
    state.counters["median_us"] = at(0.5);
    state.counters["p99_us"] = at(0.99);
    state.counters["p99.9_us"] = at(0.999);
    state.counters["max_us"] = micros.back();
}

template <class Set>
void measureSets(benchmark::State& state, Set set, std::chrono::microseconds pause = {}) {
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
        if (pause.count() > 0) std::this_thread::sleep_for(pause);
    }
    report(state, micros);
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

// Three sets every 4 ms: several times the game's own rate (a score set every 0.1 s, coins, a
// few settings), with the pauses a frame leaves between them.
void BM_SetIntPaced(benchmark::State& state) {
    const std::string keys[] = {"CURRENT SCORE", "CURRENT COINS", "START TIME"};
    measureSets(
        state, [&](engine::KeyValueStore& s, int i) { s.setInt(keys[i % 3], i); },
        std::chrono::microseconds(4000));
}

// A purchase or a banked game over: two sets committed together with a full sync.
void BM_BatchFullSync(benchmark::State& state) {
    measureSets(state, [](engine::KeyValueStore& s, int i) {
        engine::KeyValueStore::Batch purchase(s);
        s.setInt("TOTAL COINS", i);
        s.setInt("IS HELICOPTER 2 PURCHASED", i & 1);
    });
}

// The same with the pauses of play between them (a purchase or a game over is rare; this is
// hundreds of times their rate), so that the checkpointer and the disk's sync keep up as in play.
void BM_BatchFullSyncPaced(benchmark::State& state) {
    measureSets(
        state,
        [](engine::KeyValueStore& s, int i) {
            engine::KeyValueStore::Batch purchase(s);
            s.setInt("TOTAL COINS", i);
            s.setInt("IS HELICOPTER 2 PURCHASED", i & 1);
        },
        std::chrono::microseconds(4000));
}

// The anchor: plain SQLite in the same pattern (the log, a normal sync, its own automatic
// checkpoint every 1000 pages, one prepared upsert), so that the paced figures above read as a
// ratio to what the machine allows at that moment.
void BM_RawSqliteSetPaced(benchmark::State& state) {
    char pattern[] = "/tmp/quorvel-store-bench-XXXXXX";
    if (!mkdtemp(pattern)) return state.SkipWithError("no temporary folder");
    const std::string dir = pattern;
    sqlite3* db = nullptr;
    sqlite3_open((dir + "/raw.db").c_str(), &db);
    sqlite3_exec(db,
                 "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;"
                 "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, value) WITHOUT ROWID",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(
        db, "INSERT INTO kv (key, value) VALUES (?1, ?2) ON CONFLICT(key) DO UPDATE SET value = ?2", -1,
        &upsert, nullptr);
    const char* keys[] = {"CURRENT SCORE", "CURRENT COINS", "START TIME"};
    std::vector<double> micros;
    int i = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        sqlite3_bind_text(upsert, 1, keys[++i % 3], -1, SQLITE_STATIC);
        sqlite3_bind_int(upsert, 2, i);
        sqlite3_step(upsert);
        sqlite3_reset(upsert);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        micros.push_back(took.count() * 1e6);
        std::this_thread::sleep_for(std::chrono::microseconds(4000));
    }
    report(state, micros);
    sqlite3_finalize(upsert);
    sqlite3_close(db);
    std::filesystem::remove_all(dir);
}

// A read as the game makes it many times a frame: the store holds the lock and reads from memory.
void BM_GetInt(benchmark::State& state) {
    TempStore store;
    (*store).setInt("score", 42);
    for (auto _ : state) benchmark::DoNotOptimize((*store).getInt("score"));
}

// A store without the lock (a tool beside the game) reads the file every time.
void BM_GetIntWithoutLock(benchmark::State& state) {
    TempStore store(false);
    (*store).setInt("score", 42);
    for (auto _ : state) benchmark::DoNotOptimize((*store).getInt("score"));
}

// Frames of a late run on the headless device, each timed on its own, with the store in a file on
// the disk (as the game plays) and in a file in memory (/dev/shm: the same sets and commits, no
// disk): the frames the disk holds up. (A store that cannot save at all would change the game: it
// shows a notice on the menu.) A pause after each frame leaves the checkpointer the time a real
// frame would.
void BM_LateRunFrames(benchmark::State& state) {
    const bool disk = state.range(0) != 0;
    engine::testing::DeviceOptions options = gametest::headless();
    char pattern[] = "/dev/shm/store-bench-XXXXXX";
    std::string memoryFolder;
    if (!disk) {
        if (!mkdtemp(pattern)) return state.SkipWithError("no /dev/shm");
        memoryFolder = pattern;
        options.storePath = memoryFolder + "/progress.db";
    }
    auto device = gametest::makeDevice(options);
    gametest::startToughRun(*device);
    device->advance(120);
    std::vector<double> micros;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        device->frames(1);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count());
        micros.push_back(took.count() * 1e6);
        std::this_thread::sleep_for(std::chrono::microseconds(2000));
    }
    report(state, micros);
    state.counters["persistent"] = device->store().persistent();
    device.reset();
    if (!memoryFolder.empty()) std::filesystem::remove_all(memoryFolder);
}

// Enough single sets for the 99.9th percentile to rest on about twenty samples.
constexpr int kSets = 20000;
// Paced sets take real time: 6000 of them, about 8 s, put six samples above the 99.9th percentile.
constexpr int kPacedSets = 5000;
constexpr int kBatches = 2000;
constexpr int kFrames = 3000;

}  // namespace

BENCHMARK(BM_SetInt)->UseManualTime()->Iterations(kSets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetFloat)->UseManualTime()->Iterations(kSets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetIntRotatingKeys)->UseManualTime()->Iterations(kSets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SetIntPaced)->UseManualTime()->Iterations(kPacedSets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawSqliteSetPaced)->UseManualTime()->Iterations(kPacedSets)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BatchFullSync)->UseManualTime()->Iterations(kBatches)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BatchFullSyncPaced)->UseManualTime()->Iterations(kBatches)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LateRunFrames)
    ->Arg(1)
    ->Arg(0)
    ->UseManualTime()
    ->Iterations(kFrames)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetInt)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GetIntWithoutLock)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
