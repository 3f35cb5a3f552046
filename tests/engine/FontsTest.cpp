/*
 * Measures and renders text with the fonts installed on the machine, then holds the sizes, the ink
 * boxes and the bitmaps against each other. Since exact sizes depend on the face found, most
 * expectations are relations: wider, taller, centred, inside the box. The helpers above the
 * fixture turn a bitmap into something to compare, such as single pixels, the bounds and centre of
 * the ink, or the number of text lines. Bitmap rows count from the top, ink boxes from the bottom,
 * so comparing the two needs a flip.
 */
#include "engine/Fonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

namespace engine {
namespace {

// Faint antialiased edges stay below this, so they neither widen the bounds nor close the gap
// between two lines. A pixel of exactly 128 does not count.
constexpr int kInked = 128;  // alpha above which a pixel counts as part of a glyph

// Holds ints and not bytes, so that a failed comparison prints numbers instead of characters.
struct Pixel {
    int r, g, b, a;
    bool operator==(const Pixel&) const = default;
};

// Rows follow each other without padding, four bytes to a pixel. With a width of 10, pixel (3, 2)
// starts at byte (2 * 10 + 3) * 4 = 92. The cast comes first so that the whole product is worked
// out in size_t. Nothing checks the range: x and y must lie inside the bitmap.
Pixel at(const TextBitmap& b, int x, int y) {
    const std::uint8_t* p = &b.rgba[(static_cast<std::size_t>(y) * b.width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// Where the glyphs landed: bounding box and centre of the inked pixels, rows counted from the top.
struct Ink {
    int count = 0;
    int minX = 0, maxX = 0, minY = 0, maxY = 0;
    double centreX = 0, centreY = 0;
};

// The minimums start at the far edges so that the first inked pixel lowers them. The centre fields
// hold plain sums until the division at the end. Without ink the box stays inverted, with minX at
// the width and maxX at 0, so callers should look at count first.
Ink inkOf(const TextBitmap& b) {
    Ink ink;
    ink.minX = b.width;
    ink.minY = b.height;
    for (int y = 0; y < b.height; ++y) {
        for (int x = 0; x < b.width; ++x) {
            if (at(b, x, y).a <= kInked) continue;
            ++ink.count;
            ink.minX = std::min(ink.minX, x);
            ink.maxX = std::max(ink.maxX, x);
            ink.minY = std::min(ink.minY, y);
            ink.maxY = std::max(ink.maxY, y);
            ink.centreX += x;
            ink.centreY += y;
        }
    }
    // Keeps the centre at 0 for a bitmap without ink, where the division would give NaN.
    if (ink.count > 0) {
        ink.centreX /= ink.count;
        ink.centreY /= ink.count;
    }
    return ink;
}

// Separate horizontal bands of rows that hold ink: one per line of text.
int inkedRowBands(const TextBitmap& b) {
    int bands = 0;
    bool inBand = false;
    for (int y = 0; y < b.height; ++y) {
        bool inked = false;
        for (int x = 0; x < b.width && !inked; ++x) inked = at(b, x, y).a > kInked;
        // A band is counted on its first row, at the step from blank to inked: rows blank, ink,
        // ink, blank, ink make 2. Lines whose glyphs leave no blank row between them merge into
        // one band, and a gap inside a glyph can add one, so the count suits a lower bound better
        // than an exact match.
        if (inked && !inBand) ++bands;
        inBand = inked;
    }
    return bands;
}

TextStyle style(std::string text, float fontSize = 24) {
    TextStyle s;
    s.text = std::move(text);
    s.fontSize = fontSize;
    return s;
}

class FontsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp keeps the test body from running, so a machine without fonts
        // reports this message and not a string of odd sizes.
        ASSERT_FALSE(fonts.facePath(false, false).empty()) << "no sans font found (fonts-dejavu-core)";
    }
    Fonts fonts;
};

TEST_F(FontsTest, FindsDistinctSansFaces) {
    EXPECT_NE(fonts.facePath(true, false), fonts.facePath(false, false));
    EXPECT_NE(fonts.facePath(false, true), fonts.facePath(false, false));
    EXPECT_NE(fonts.facePath(true, true), fonts.facePath(true, false));
}

TEST_F(FontsTest, MeasureGrowsWithFontSizeLengthAndLines) {
    const Size2 small = fonts.measure(style("Score", 12));
    const Size2 large = fonts.measure(style("Score", 24));
    EXPECT_GT(small.width, 0);
    EXPECT_GT(large.width, small.width);
    EXPECT_GT(large.height, small.height);

    const Size2 longer = fonts.measure(style("Score 1000", 24));
    EXPECT_GT(longer.width, large.width);
    EXPECT_EQ(longer.height, large.height);

    const Size2 twoLines = fonts.measure(style("Score\n1000", 24));
    // Line heights add up exactly, with no extra gap between lines, while the widths do not add
    // up.
    EXPECT_EQ(twoLines.height, 2 * large.height);
    EXPECT_LT(twoLines.width, longer.width);

    // Font sizes snap to whole numbers: 23.6 measures as 24, and 0.2 measures as 1 instead of
    // vanishing.
    EXPECT_EQ(fonts.measure(style("Score", 23.6f)), large);
    EXPECT_EQ(fonts.measure(style("Score", 0.2f)), fonts.measure(style("Score", 1)));
}

TEST_F(FontsTest, CondensedDejaVuCutWhereInstalled) {
    // fonts-dejavu-extra is one of the build's packages; its condensed cut is the interface's face.
    EXPECT_NE(fonts.facePath(true, false).find("DejaVuSansCondensed-Bold"), std::string::npos)
        << fonts.facePath(true, false);
    EXPECT_NE(fonts.facePath(false, false).find("DejaVuSansCondensed"), std::string::npos)
        << fonts.facePath(false, false);
}

// A font size sets the capitals' height, in each weight and slant, and the ink box is where the
// pixels are.
TEST_F(FontsTest, FontSizeSetsTheCapitalsHeightAndTheInkBoxFindsThem) {
    for (float size : {20.0f, 75.0f, 150.0f}) {
        // The two low bits of the counter give the four cuts: 0 regular, 1 bold, 2 italic, 3 both.
        for (int cut = 0; cut < 4; ++cut) {
            SCOPED_TRACE(testing::Message() << "size " << size << " cut " << cut);
            TextStyle s = style("HEH", size);
            s.bold = cut & 1;
            s.italic = cut & 2;
            const Rect ink = fonts.inkBox(s);
            // The margin has a fixed part and one that grows with the size: 1.9 px at size 20, 4.5
            // px at size 150.
            EXPECT_NEAR(ink.height, Fonts::kCapHeightPerFontSize * size, 1.5 + 0.02 * size);
            const Size2 box = fonts.measure(s);
            EXPECT_GE(ink.minX(), 0);
            EXPECT_LE(ink.maxX(), box.width);
            EXPECT_GE(ink.minY(), 0);
            EXPECT_LE(ink.maxY(), std::ceil(box.height));
            // Against a scan of the bitmap itself (rows from the top).
            const TextBitmap bitmap = fonts.render(s);
            int top = bitmap.height, bottom = -1, left = bitmap.width, right = -1;
            // Takes every pixel with any alpha, not just those above kInked, because the ink box
            // includes the faintest edge as well.
            for (int y = 0; y < bitmap.height; ++y)
                for (int x = 0; x < bitmap.width; ++x)
                    if (at(bitmap, x, y).a > 0) {
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                        left = std::min(left, x);
                        right = std::max(right, x);
                    }
            // The box runs along the outer edges of the pixels, hence the + 1 on the right, and
            // measures upwards from the bottom. In a bitmap 30 rows high with ink in rows 5 to 24,
            // maxY is 30 - 5 = 25 and minY is 30 - 1 - 24 = 5.
            EXPECT_EQ(ink.minX(), left);
            EXPECT_EQ(ink.maxX(), right + 1);
            EXPECT_EQ(ink.maxY(), bitmap.height - top);
            EXPECT_EQ(ink.minY(), bitmap.height - 1 - bottom);
        }
    }
    // Spaces take up room in a line but leave no ink, so the box is empty even though the text is
    // not.
    EXPECT_EQ(fonts.inkBox(style("   ")).width, 0);
    EXPECT_EQ(fonts.inkBox(style("")).height, 0);
}

TEST_F(FontsTest, AFaceFileGivenByPathReplacesTheMatch) {
    Fonts own;
    const std::string regular = own.facePath(false, false);
    const Size2 before = own.measure(style("Wide words", 40));
    // Putting the bold file in the regular slot gives a visible change without a font file of the
    // test's own. The text was already measured with the old face, so this also shows that the
    // earlier result is not reused.
    own.setFaceFile(false, false, own.facePath(true, false));
    EXPECT_EQ(own.facePath(false, false), own.facePath(true, false));
    EXPECT_NE(own.facePath(false, false), regular);
    EXPECT_GT(own.measure(style("Wide words", 40)).width, before.width);
}

TEST_F(FontsTest, BoldIsWiderThanRegular) {
    TextStyle bold = style("Distance 1234 m");
    bold.bold = true;
    EXPECT_GT(fonts.measure(bold).width, fonts.measure(style("Distance 1234 m")).width);
}

TEST_F(FontsTest, OutlineAddsTwiceItsWidthToEachSide) {
    const Size2 plain = fonts.measure(style("Best 42"));
    for (int width : {1, 3}) {
        SCOPED_TRACE(width);
        TextStyle outlined = style("Best 42");
        outlined.outlineColor = {0, 0, 0, 255};
        outlined.outlineWidth = static_cast<float>(width);
        const Size2 size = fonts.measure(outlined);
        // The growth is 2 * width in total for each dimension: an outline of 3 makes the text 6 px
        // wider and 6 px taller.
        EXPECT_EQ(size.width, plain.width + 2 * width);
        EXPECT_EQ(size.height, plain.height + 2 * width);
        const TextBitmap bitmap = fonts.render(outlined);
        EXPECT_EQ(bitmap.width, static_cast<int>(size.width));
        EXPECT_EQ(bitmap.height, static_cast<int>(size.height));
    }
}

TEST_F(FontsTest, FixedDimensionsAreExactAndWrapInside) {
    struct Case {
        const char* text;
        Size2 box;
        int minLines;
    };
    const Case cases[] = {
        {"The helicopter flies through the long dark cave", {200.5f, 150}, 3},
        {"Unbreakablewordthatiswiderthanthebox", {120, 150}, 2},  // broken by characters
        {"Two\nlines", {300, 80}, 2},
        {"Text far too long for this tiny box", {20, 10}, 1},  // clipped
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TextStyle s = style(c.text);
        s.dimensions = c.box;
        // The measured size is the box as given, fraction included, while the bitmap rounds up to
        // whole pixels: 200.5 stays 200.5 here and becomes 201 columns below.
        EXPECT_EQ(fonts.measure(s), c.box);
        const TextBitmap bitmap = fonts.render(s);
        ASSERT_EQ(bitmap.width, static_cast<int>(std::ceil(c.box.width)));
        ASSERT_EQ(bitmap.height, static_cast<int>(std::ceil(c.box.height)));
        ASSERT_EQ(bitmap.rgba.size(), static_cast<std::size_t>(bitmap.width) * bitmap.height * 4);
        EXPECT_GE(inkedRowBands(bitmap), c.minLines);
        if (c.minLines > 1) {
            // Wrapped lines fit: nothing was cut off at the right edge.
            const Ink ink = inkOf(bitmap);
            // Text cut off at the edge would normally leave ink in the last column, so that column
            // has to be clear.
            EXPECT_LT(ink.maxX, bitmap.width - 1);
        }
    }
}

TEST_F(FontsTest, AlignmentPlacesTextInsideTheBox) {
    struct Case {
        TextHAlign h;
        TextVAlign v;
        double expectX, expectY;  // where the ink's centre should be, as a fraction of the box
    };
    const Case cases[] = {
        {TextHAlign::Left, TextVAlign::Top, 0.0, 0.0},      {TextHAlign::Center, TextVAlign::Top, 0.5, 0.0},
        {TextHAlign::Right, TextVAlign::Top, 1.0, 0.0},     {TextHAlign::Left, TextVAlign::Center, 0.0, 0.5},
        {TextHAlign::Center, TextVAlign::Center, 0.5, 0.5}, {TextHAlign::Right, TextVAlign::Bottom, 1.0, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "h " << static_cast<int>(c.h) << " v " << static_cast<int>(c.v));
        TextStyle s = style("Go");
        // The box is far larger than the text so that the accepted ranges cannot overlap: 0, 200
        // and 400 across with margins of 40, 5 and 40, and 0, 50 and 100 down with 30, 5 and 30.
        s.dimensions = {400, 100};
        s.hAlign = c.h;
        s.vAlign = c.v;
        const TextBitmap bitmap = fonts.render(s);
        const Ink ink = inkOf(bitmap);
        // Without ink the centre would be (0, 0), which the left and top case would accept.
        ASSERT_GT(ink.count, 0);
        // The text block is about 30x28 px, so its centre can be within 40 px of the box edge.
        EXPECT_NEAR(ink.centreX, c.expectX * 400, c.expectX == 0.5 ? 5 : 40);
        // The same reasoning for the height: a block 28 px high at the top has its centre near row
        // 14, within 30 of the edge, while centred text must lie within 5 of row 50.
        EXPECT_NEAR(ink.centreY, c.expectY * 100, c.expectY == 0.5 ? 5 : 30);
    }
}

TEST_F(FontsTest, FillAndOutlineColoursComposeWithStraightAlpha) {
    TextStyle s = style("H", 48);
    s.color = {255, 0, 0};
    const TextBitmap plain = fonts.render(s);
    // Straight alpha: antialiased edge pixels keep the full fill colour.
    int edges = 0;
    for (int y = 0; y < plain.height; ++y) {
        for (int x = 0; x < plain.width; ++x) {
            const Pixel p = at(plain, x, y);
            if (p.a == 0) continue;
            // With colour multiplied by alpha, an edge pixel of alpha 128 would hold a red of
            // about 128. Full red at every alpha above 0 tells the two apart.
            EXPECT_EQ(p.r, 255);
            EXPECT_EQ(p.g + p.b, 0);
            if (p.a < 255) ++edges;
        }
    }
    // Makes sure the loop met some partly covered pixels, without which it would say nothing about
    // edges.
    EXPECT_GT(edges, 0);

    s.outlineColor = {0, 0, 255, 255};
    s.outlineWidth = 3;
    const TextBitmap outlined = fonts.render(s);
    const Ink ink = inkOf(outlined);
    int fill = 0, outline = 0, translucentFill = 0;
    for (int y = 0; y < outlined.height; ++y) {
        for (int x = 0; x < outlined.width; ++x) {
            const Pixel p = at(outlined, x, y);
            if (p == Pixel{255, 0, 0, 255}) ++fill;
            if (p == Pixel{0, 0, 255, 255}) ++outline;
            // The fill always lies on the opaque outline, so any reddish pixel is opaque.
            if (p.r > p.b && p.a < 250) ++translucentFill;
        }
    }
    EXPECT_GT(fill, 0);
    EXPECT_GT(outline, 0);
    EXPECT_EQ(translucentFill, 0);
    // Across the middle row the outline comes first and last, the fill in between.
    const int mid = (ink.minY + ink.maxY) / 2;
    // The row is taken from the middle of the ink and not of the bitmap, as the line's box may
    // leave uneven room above and below the letter.
    std::optional<Pixel> first, last;
    for (int x = 0; x < outlined.width; ++x) {
        const Pixel p = at(outlined, x, mid);
        if (p.a <= kInked) continue;
        if (!first) first = p;
        last = p;
    }
    ASSERT_TRUE(first && last);
    // Compares blue with red instead of asking for pure blue, because the first and last inked
    // pixels can be edge pixels.
    EXPECT_GT(first->b, first->r);
    EXPECT_GT(last->b, last->r);
}

TEST_F(FontsTest, EmptyTextIsOneBlankLineOrTheBox) {
    const Size2 lineHeight = fonts.measure(style("Hg"));
    const Size2 empty = fonts.measure(style(""));
    // An empty text has no width but keeps the height of a full line, the same as "Hg" has.
    EXPECT_EQ(empty, Size2(0, lineHeight.height));
    const TextBitmap none = fonts.render(style(""));
    EXPECT_EQ(none.width, 0);
    EXPECT_TRUE(none.rgba.empty());

    TextStyle boxed = style("");
    boxed.dimensions = {64, 32};
    EXPECT_EQ(fonts.measure(boxed), Size2(64, 32));
    const TextBitmap blank = fonts.render(boxed);
    // The size must be checked first, since all_of is true for an empty range.
    ASSERT_EQ(blank.rgba.size(), 64u * 32u * 4u);
    EXPECT_TRUE(std::all_of(blank.rgba.begin(), blank.rgba.end(), [](std::uint8_t v) { return v == 0; }));

    // A size of 0 or less gives nothing at all, not even a line height, unlike the small positive
    // size that is raised to 1.
    EXPECT_EQ(fonts.measure(style("", 0)), Size2(0, 0));
    EXPECT_EQ(fonts.measure(style("Hg", -5)), Size2(0, 0));
}

TEST_F(FontsTest, InstancesOverlapAndFollowEachOther) {
    const TextStyle s = style("Lives 3");
    const Size2 expected = fonts.measure(s);
    {
        // This instance is destroyed while the fixture's own is still in use, so anything the two
        // share has to survive the end of one of them.
        Fonts second;
        EXPECT_EQ(second.measure(s), expected);
    }
    // The first instance keeps working after the second is gone, and a third starts afresh.
    EXPECT_GT(inkOf(fonts.render(s)).count, 0);
    Fonts third;
    EXPECT_GT(inkOf(third.render(s)).count, 0);
}

}  // namespace
}  // namespace engine
