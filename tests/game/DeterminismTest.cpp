// The late run of the benchmarks' fixture pinned by one hash: every node's world position,
// rotation and visibility, sampled through the run, and the stored values at its end. Work on
// physics, actions, timers or the scene walk that keeps behaviour keeps this hash; a change that
// moves it on purpose says why in its commit and updates kExpectedHash.
//
// The hash is of the exact float bits, and it is the same in the optimised build and the -O0
// sanitizer build: x86-64 does float arithmetic in SSE registers at the declared precision, and
// neither build contracts a*b+c into a fused multiply-add (no -mfma, no -ffast-math), so the same
// source gives the same bits at any optimisation level. The sines and cosines come from glibc,
// which picks its code by the processor (an FMA path where there is one): the constant holds for
// x86-64 machines with FMA, the CI's and ours; elsewhere a failure may be a different sinf.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "tests/support/GameFixture.h"

namespace {

// FNV-1a, 64 bits: small, well known and independent of the standard library's std::hash.
class Hash {
public:
    void bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) value_ = (value_ ^ p[i]) * 0x100000001b3ull;
    }
    void u32(std::uint32_t v) { bytes(&v, sizeof v); }
    void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
    std::uint64_t value() const { return value_; }

private:
    std::uint64_t value_ = 0xcbf29ce484222325ull;
};

void hashNodes(engine::testing::Device& device, Hash& hash) {
    const auto nodes = device.nodes();
    hash.u32(static_cast<std::uint32_t>(nodes.size()));
    for (const auto& n : nodes) {
        hash.f32(n.x);
        hash.f32(n.y);
        hash.f32(n.rotation);
        hash.u32(n.visible ? 1 : 0);
    }
}

// Everything the game keeps in its store.
void hashStore(engine::testing::Device& device, Hash& hash) {
    const char* ints[] = {"CURRENT SCORE",
                          "CURRENT COINS",
                          "TOTAL SCORE",
                          "TOTAL COINS",
                          "START TIME",
                          "CURRENT SELECTED",
                          "SOUND ON",
                          "MUSIC ON",
                          "ID BG MUSIC",
                          "ID FAN SOUND",
                          "IS TUTORIAL NEEDED 1",
                          "IS TUTORIAL NEEDED 2",
                          "IS HELICOPTER 2 PURCHASED",
                          "IS HELICOPTER 3 PURCHASED",
                          "IS HELICOPTER 4 PURCHASED",
                          "IS HELICOPTER 5 PURCHASED"};
    for (const char* key : ints) hash.u32(static_cast<std::uint32_t>(device.store().getInt(key, -1)));
    hash.f32(device.store().getFloat("SCALE RATE", -1));
}

// As sim_bench plays it: two minutes of firing on and off (0.3 s held, 0.45 s released) from the
// menu, then late frames in presses of 18 frames held and 27 released. The nodes are hashed after
// every press, so a difference anywhere in the run shows, not only one that lasts to its end.
std::uint64_t playLateRun(int latePresses) {
    auto device = gametest::makeDevice(gametest::headless());
    gametest::startToughRun(*device);
    Hash hash;
    gametest::flyToLateRun(*device, [&] { hashNodes(*device, hash); });
    for (int i = 0; i < latePresses; ++i) {
        device->touchBegin(1, 100, 500);
        device->frames(18);
        device->touchEnd(1, 100, 500);
        device->frames(27);
        hashNodes(*device, hash);
    }
    hashStore(*device, hash);
    // Not pinned, but a person reading a failure wants to know how far the run got.
    std::printf("score %d, coins %d, %zu nodes\n", device->store().getInt("CURRENT SCORE"),
                device->store().getInt("CURRENT COINS"), device->nodes().size());
    return hash.value();
}

}  // namespace

TEST(Determinism, TheLateRunOfTheBenchmarksPlaysTheSameEveryTime) {
    constexpr std::uint64_t kExpectedHash = 0x4dc2fa88decd6017ull;
    const std::uint64_t hash = playLateRun(30);
    char shown[19];
    std::snprintf(shown, sizeof shown, "0x%016llx", static_cast<unsigned long long>(hash));
    // The constant was taken where glibc's sines and cosines run their FMA code. Elsewhere the
    // run must still repeat itself exactly, but its bits may differ from the constant's.
    if (__builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2")) {
        EXPECT_EQ(hash, kExpectedHash) << "hash " << shown;
    } else {
        EXPECT_EQ(playLateRun(30), hash) << "hash " << shown << " (a processor without FMA)";
    }
}
