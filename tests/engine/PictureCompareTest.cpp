// The screenshot tolerance: what it lets through and what it catches.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/testing/PictureCompare.h"

using engine::testing::comparePictures;
using engine::testing::PictureTolerance;

namespace {
// Ten in a million of 160,000 pixels is 1.6, so a second stray pixel would already be too many.
// Changing the side moves that limit and can flip the stray cases below.
constexpr int kSide = 400;  // 160,000 pixels: one stray pixel allowed at 10 a million

// Rows are packed with no padding, four bytes a pixel, which is why the comparisons pass kSide * 4
// as the row length. Alpha is zero too until something is painted.
struct Picture {
    std::vector<std::uint8_t> rgba = std::vector<std::uint8_t>(kSide * kSide * 4);
    void paint(const std::function<bool(int, int)>& where, std::uint8_t r, std::uint8_t g, std::uint8_t b,
               std::uint8_t a = 255) {
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                if (where(x, y)) {
                    std::uint8_t* p = &rgba[(static_cast<size_t>(y) * kSide + x) * 4];
                    p[0] = r, p[1] = g, p[2] = b, p[3] = a;
                }
    }
};

// Sky with a grey box from x = left, and a one-pixel black line along y = 300.
Picture scene(int left, std::uint8_t grey = 100, bool line = true) {
    Picture p;
    // Later paints overwrite earlier ones, so the sky, which covers everything, has to come first.
    p.paint([](int, int) { return true; }, 60, 140, 210);
    p.paint([left](int x, int y) { return x >= left && x < left + 100 && y >= 100 && y < 250; }, grey, grey,
            grey);
    if (line) p.paint([](int x, int y) { return y == 300 && x > 50 && x < 350; }, 0, 0, 0);
    return p;
}
}  // namespace

TEST(PictureCompare, PassesWhatCannotBeSeenAndCatchesWhatCan) {
    struct Case {
        const char* what;
        Picture other;
        bool same;
    };
    Picture stray = scene(100);
    stray.paint([](int x, int y) { return x == 10 && y == 10; }, 255, 0, 0);
    Picture strays = scene(100);
    // Hits x = 10, 50, ... 370: ten separate pixels, well over the allowance.
    strays.paint([](int x, int y) { return x % 40 == 10 && y == 10; }, 255, 0, 0);
    Picture seeThrough = scene(100);
    // Every other pixel gets alpha 251, which is 4 levels off: a gap that fails when it is in the
    // colour.
    for (size_t i = 3; i < seeThrough.rgba.size(); i += 8) seeThrough.rgba[i] = 251;
    const Case cases[] = {
        {"the same picture", scene(100), true},
        {"a colour 3 levels off", scene(100, 103), true},
        {"a colour 4 levels off", scene(100, 104), false},
        {"an edge a pixel to the side", scene(101), true},
        {"an edge two pixels to the side", scene(102), false},
        {"a one-pixel line gone", scene(100, 100, false), false},
        {"the frame's alpha alone", seeThrough, true},
        {"a stray pixel", stray, true},
        {"ten stray pixels", strays, false},
    };
    const Picture reference = scene(100);
    for (const Case& c : cases) {
        auto d = comparePictures(reference.rgba.data(), c.other.rgba.data(), kSide, kSide, kSide * 4);
        EXPECT_EQ(d.same(), c.same) << c.what << ": " << d.beyond << " beyond";
        // Swapping the pictures matters for the missing line: sky has matching sky right beside
        // the line, but the line's black has no match in the picture without it.
        auto back = comparePictures(c.other.rgba.data(), reference.rgba.data(), kSide, kSide, kSide * 4);
        EXPECT_EQ(back.same(), c.same) << c.what << ", the other way";
    }
    // Exact: every difference counts.
    auto exact = comparePictures(reference.rgba.data(), scene(101).rgba.data(), kSide, kSide, kSide * 4,
                                 PictureTolerance{0, 0, 0});
    EXPECT_FALSE(exact.same());
    // Moving the box from 100 to 101 uncovers column 100 and covers column 200, each 150 rows
    // high.
    EXPECT_EQ(exact.differing, 2 * 150);
}
