/*
 * Checks how kind names become numbers and how a run picks its obstacle rows. The row comes from
 * the C random generator seeded with the wall-clock second, limited to a band that widens with the
 * time since "START TIME". Asking for slot 0 makes the pick and leaves it in the static
 * Seed::randInt; slots 1 and 2 then read the same row, so slot 0 has to be asked first. The helper
 * repeats the seeding to predict the row.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/KeyValueStore.h"
#include "game/Seed.h"
#include "tests/support/GameFixture.h"

namespace {
// The row the game picks at wall-clock second `now` from a band of `size` rows.
int rowAt(std::int64_t now, int size) {
    // Seeding anew before each draw makes the result depend on the second alone, however many
    // numbers were drawn earlier. A size of 10 gives rows 0 to 9.
    std::srand(static_cast<unsigned>(now));
    return std::rand() % size;
}
}  // namespace

TEST(Seed, KindNumbers) {
    auto device = gametest::makeDevice(gametest::headless());
    Seed seed(device->director());
    const char* names[] = {"edge",      "building",        "heli",          "bullet",   "zombie",
                           "victim",    "missile pinalty", "missile heli",  "oil drum", "change weapon",
                           "explosion", "detect",          "heli zombified"};
    for (int i = 0; i < 13; ++i) EXPECT_EQ(seed.getColMask(names[i]), i) << names[i];
    // Names must match exactly. An unknown one, even with just a trailing space, gives 0, the same
    // number as "edge".
    EXPECT_EQ(seed.getColMask(""), 0);
    EXPECT_EQ(seed.getColMask("zombie "), 0);
}

TEST(Seed, BandsOpenWithTheTimeSinceTheRunStarted) {
    struct Case {
        int elapsed, bandSize;
    };
    // The pairs straddle each limit: 25 s still draws from 10 rows, 26 s from 20. A start time in
    // the future counts as the first band, and the last band stays at 50 rows.
    const Case cases[] = {{-30, 10}, {0, 10},  {25, 10},  {26, 20},  {50, 20},  {51, 30},
                          {75, 30},  {76, 40}, {100, 40}, {101, 50}, {5000, 50}};
    auto device = gametest::makeDevice(gametest::headless());
    Seed seed(device->director());
    const std::int64_t now = device->wallClock();
    for (const Case& c : cases) {
        // The start is moved back instead of the clock forward, so each case is judged at the same
        // second.
        device->store().setInt("START TIME", static_cast<int>(now - c.elapsed));
        int row = rowAt(now, c.bandSize);
        EXPECT_EQ(seed.getInstanceTag(0), seed.patterns[row][0]) << c.elapsed;
        EXPECT_EQ(Seed::randInt, row) << c.elapsed;
        EXPECT_EQ(seed.getInstanceTag(1), seed.patterns[row][1]);
        EXPECT_EQ(seed.getInstanceTag(2), seed.patterns[row][2]);
    }
}

TEST(Seed, PicksWithinOneSecondAgreeAndTheTableIsAsDesigned) {
    auto device = gametest::makeDevice(gametest::headless());
    Seed seed(device->director());
    // The static value survives from earlier tests in the process, so it is reset before slot 1 is
    // read without a pick.
    Seed::randInt = 0;                     // as at the start of the process
    EXPECT_EQ(seed.getInstanceTag(1), 1);  // row 0 is (0, 1, 1)
    device->store().setInt("START TIME", static_cast<int>(device->wallClock()) - 200);
    short first = seed.getInstanceTag(0);
    int row = Seed::randInt;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(seed.getInstanceTag(0), first);
    EXPECT_EQ(Seed::randInt, row);
    // Only zombies, victims and gaps in the first band; one new kind per later band.
    for (int r = 0; r < 50; ++r)
        for (int s = 0; s < 3; ++s) {
            int v = seed.patterns[r][s];
            int newest = r < 20 ? 2 : r < 30 ? 3 : r < 40 ? 4 : 5;
            EXPECT_LE(v, newest) << r;
        }
    EXPECT_EQ(seed.patterns[40][1], 5);
    EXPECT_EQ(seed.patterns[24][2], 3);
}
