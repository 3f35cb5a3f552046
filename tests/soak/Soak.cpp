// The long input storm (`make soak`): storms the game for a given number of minutes of real time,
// one storm on one store, and every minute prints what it did, the process's resident memory and
// the size of the store's save log. Exits 1 if the storm found a fault or memory kept growing.
//
//     quorvel_soak [--minutes N] [--seed S]
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/InputStorm.h"

namespace {

// The resident set of this process, in MB.
double residentMegabytes() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double kilobytes(const std::string& path) {
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? 0.0 : static_cast<double>(size) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    double minutes = 60;
    std::uint32_t seed = 1;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--minutes") && i + 1 < argc) {
            minutes = std::atof(argv[++i]);
        } else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) {
            seed = static_cast<std::uint32_t>(std::strtoul(argv[++i], nullptr, 10));
        } else {
            std::fprintf(stderr, "usage: %s [--minutes N] [--seed S]\n", argv[0]);
            return 2;
        }
    }

    gametest::StormOptions options;
    options.seed = seed;
    gametest::InputStorm storm(options);
    const std::string wal = storm.storePath() + "-wal";

    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(minutes * 60);
    auto nextReport = start;
    std::vector<double> memory;  // one sample a minute
    double walMax = 0;
    std::printf("soak: seed %u, %.0f minutes\n", seed, minutes);
    std::printf("%6s %9s %9s %10s %8s %6s %7s %6s %6s %9s %8s %8s\n", "min", "game s", "events", "frames",
                "launches", "runs", "banked", "buys", "faults", "RSS MB", "wal KB", "wal max");
    for (;;) {
        const auto now = Clock::now();
        const bool done = now >= end;
        if (now >= nextReport || done) {
            const gametest::StormTotals& t = storm.totals();
            const double rss = residentMegabytes();
            const double walNow = kilobytes(wal);
            walMax = std::max(walMax, walNow);
            memory.push_back(rss);
            std::printf("%6.1f %9.0f %9ld %10ld %8ld %6ld %7ld %6ld %6zu %9.1f %8.1f %8.1f\n",
                        std::chrono::duration<double>(now - start).count() / 60, t.frames / 60.0, t.events,
                        t.frames, t.launches, t.runs, t.banked, t.purchases, t.faults.size(), rss, walNow,
                        walMax);
            std::fflush(stdout);
            nextReport += std::chrono::minutes(1);
        }
        if (done) break;
        storm.play(10);  // ten seconds of game time between looks at the clock
    }

    const gametest::StormTotals& t = storm.totals();
    for (const std::string& f : t.faults) std::printf("FAULT %s\n", f.c_str());
    // Memory is flat when the last quarter of the samples stays within a tenth (and 16 MB) of the
    // samples of the second quarter, past the warm-up of caches and the sanitizer's quarantine.
    bool growing = false;
    if (memory.size() >= 8) {
        const size_t q = memory.size() / 4;
        double warm = 0, late = 0;
        for (size_t i = q; i < 2 * q; ++i) warm = std::max(warm, memory[i]);
        for (size_t i = memory.size() - q; i < memory.size(); ++i) late = std::max(late, memory[i]);
        growing = late > warm * 1.1 + 16;
        std::printf("memory: %.1f MB at the start, %.1f MB warm, %.1f MB at the end: %s\n", memory.front(),
                    warm, memory.back(), growing ? "GROWING" : "flat");
    }
    std::printf("save log: %.1f KB at most\n", walMax);
    std::printf("%s\n", t.faults.empty() && !growing ? "soak passed" : "soak FAILED");
    return t.faults.empty() && !growing ? 0 : 1;
}
