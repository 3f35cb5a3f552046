// The input storm, bounded: a few minutes of simulated play over many launches, the same every time.
#include <gtest/gtest.h>

#include "tests/support/InputStorm.h"

namespace {
#if defined(__SANITIZE_ADDRESS__)
constexpr double kStormSeconds = 120;  // the sanitizers make every frame dearer
#else
constexpr double kStormSeconds = 300;
#endif

class InputStormTest : public testing::TestWithParam<std::uint32_t> {};
}  // namespace

TEST_P(InputStormTest, TotalsAreBankedOnceAndTheGameAlwaysFindsItsWayBackToTheMenu) {
    gametest::StormOptions options;
    options.seed = GetParam();
    options.launchSeconds = 90;
    gametest::InputStorm storm(options);
    storm.play(kStormSeconds);
    const gametest::StormTotals& t = storm.totals();
    for (const std::string& f : t.faults) ADD_FAILURE() << f;
    // The storm went everywhere it should: relaunches, runs, game overs, calm spells.
    const double minutes = kStormSeconds / 60;
    EXPECT_GE(t.launches, 2);
    EXPECT_GE(t.runs, minutes);
    EXPECT_GE(t.banked, 1);
    EXPECT_GE(t.calmSpells, minutes);
    EXPECT_GE(t.events, 200 * minutes);
}

INSTANTIATE_TEST_SUITE_P(Seeds, InputStormTest, testing::Values(1u, 2u, 3u));
