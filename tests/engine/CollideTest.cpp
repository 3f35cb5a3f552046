#include "engine/Collide.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace engine::collide {
namespace {

// Clearly apart, but well inside the broad-phase boxes in the cases that matter.
constexpr float kGap = 0.01f;

// The corners of a w x h box centred on (cx, cy), turned clockwise by `degrees` about its centre.
std::vector<Point2> box(float cx, float cy, float w, float h, float degrees = 0) {
    Affine t = Affine::translation(cx, cy) * Affine::rotationClockwise(degrees);
    return {t.apply({-w / 2, -h / 2}), t.apply({w / 2, -h / 2}), t.apply({w / 2, h / 2}),
            t.apply({-w / 2, h / 2})};
}

// The same points turned clockwise by `degrees` about the world origin.
std::vector<Point2> turned(std::vector<Point2> points, float degrees) {
    Affine t = Affine::rotationClockwise(degrees);
    for (Point2& p : points) p = t.apply(p);
    return points;
}

struct PolygonPolygonCase {
    std::string name;
    std::vector<Point2> a, b;
    bool expected;
};

TEST(CollideTest, PolygonPolygon) {
    const std::vector<Point2> clockwiseTriangle = {{0, 0}, {5, 10}, {10, 0}};
    const std::vector<Point2> hexagon = {{14, 5}, {12, 8.46f}, {8, 8.46f}, {6, 5}, {8, 1.54f}, {12, 1.54f}};
    const PolygonPolygonCase cases[] = {
        {"overlapping boxes", box(5, 5, 10, 10), box(12, 8, 10, 10), true},
        {"shared edge", box(5, 5, 10, 10), box(15, 5, 10, 10), true},
        {"corners touch", box(5, 5, 10, 10), box(15, 15, 10, 10), true},
        {"apart by a gap", box(5, 5, 10, 10), box(15 + kGap, 5, 10, 10), false},
        {"one inside the other", box(5, 5, 10, 10), box(5, 5, 2, 2), true},
        // Only the turned box's own axes separate these: the world axes see overlap.
        {"turned box off a corner", box(5, 5, 10, 10), box(15, 15, 10, 10, 45), false},
        {"turned box over a corner", box(5, 5, 10, 10), box(12, 12, 10, 10, 45), true},
        {"shared edge, both turned", turned(box(5, 5, 10, 10), 30), turned(box(15, 5, 10, 10), 30), true},
        {"gap, both turned", turned(box(5, 5, 10, 10), 30), turned(box(15 + kGap, 5, 10, 10), 30), false},
        {"mixed windings overlap", clockwiseTriangle, hexagon, true},
        {"vertex on an edge", clockwiseTriangle, {{2.5f, 5}, {-3, 3}, {-3, 7}}, true},
        {"vertex a gap off an edge", clockwiseTriangle, {{2.5f - kGap, 5}, {-3, 3}, {-3, 7}}, false},
        {"empty polygon", box(5, 5, 10, 10), {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(overlaps(Polygon{c.a}, Polygon{c.b}), c.expected);
        EXPECT_EQ(overlaps(Polygon{c.b}, Polygon{c.a}), c.expected);
    }
}

struct PolygonCircleCase {
    std::string name;
    std::vector<Point2> polygon;
    Circle circle;
    bool expected;
};

TEST(CollideTest, PolygonCircle) {
    const float cornerDistance = std::sqrt(8.0f);  // from (10, 10) to (12, 12)
    const PolygonCircleCase cases[] = {
        {"wholly inside", box(5, 5, 10, 10), {{4, 6}, 1}, true},
        {"wholly inside, clockwise", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{4, 6}, 1}, true},
        {"polygon inside the circle", box(5, 5, 2, 2), {{5, 5}, 50}, true},
        {"tangent to a side", box(5, 5, 10, 10), {{13, 5}, 3}, true},
        {"a gap off a side", box(5, 5, 10, 10), {{13 + kGap, 5}, 3}, false},
        {"reaches a corner", box(5, 5, 10, 10), {{12, 12}, cornerDistance}, true},
        {"short of a corner", box(5, 5, 10, 10), {{12, 12}, cornerDistance - kGap}, false},
        {"turned box, tangent", box(0, 0, 10, 10, 45), {{std::sqrt(50.0f) + 2, 0}, 2}, true},
        {"empty polygon", {}, {{0, 0}, 5}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(overlaps(Polygon{c.polygon}, c.circle), c.expected);
        EXPECT_EQ(overlaps(c.circle, Polygon{c.polygon}), c.expected);
    }
}

TEST(CollideTest, CircleCircle) {
    struct Case {
        std::string name;
        Circle a, b;
        bool expected;
    };
    const Case cases[] = {
        {"overlapping", {{0, 0}, 3}, {{4, 0}, 2}, true},
        {"tangent on a diagonal", {{0, 0}, 3}, {{3, 4}, 2}, true},
        {"a gap apart", {{0, 0}, 3}, {{5 + kGap, 0}, 2}, false},
        {"concentric", {{7, 7}, 1}, {{7, 7}, 4}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(overlaps(c.a, c.b), c.expected);
    }
}

TEST(CollideTest, SegmentPolygon) {
    struct Case {
        std::string name;
        Segment segment;
        std::vector<Point2> polygon;
        bool expected;
    };
    const Case cases[] = {
        {"crosses with both ends outside", {{-5, 5}, {15, 5}}, box(5, 5, 10, 10), true},
        {"wholly inside", {{2, 2}, {3, 4}}, box(5, 5, 10, 10), true},
        {"end on a side", {{10, 5}, {20, 5}}, box(5, 5, 10, 10), true},
        {"lies along a side", {{-5, 10}, {15, 10}}, box(5, 5, 10, 10), true},
        {"parallel, a gap off a side", {{-5, 10 + kGap}, {15, 10 + kGap}}, box(5, 5, 10, 10), false},
        // Only the segment's own normal separates it from the corner.
        {"diagonal past a corner", {{8, 13}, {13, 8}}, box(5, 5, 10, 10), false},
        {"diagonal across a corner", {{8, 11}, {11, 8}}, box(5, 5, 10, 10), true},
        {"a point inside", {{5, 5}, {5, 5}}, box(5, 5, 10, 10), true},
        {"a point outside", {{11, 5}, {11, 5}}, box(5, 5, 10, 10), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(overlaps(c.segment, Polygon{c.polygon}), c.expected);
        EXPECT_EQ(overlaps(Polygon{c.polygon}, Segment{c.segment.b, c.segment.a}), c.expected);
    }
}

TEST(CollideTest, SegmentCircle) {
    struct Case {
        std::string name;
        Segment segment;
        Circle circle;
        bool expected;
    };
    const Case cases[] = {
        {"crosses", {{-10, 0}, {10, 0}}, {{0, 1}, 2}, true},
        {"tangent to the middle", {{-10, 0}, {10, 0}}, {{0, 2}, 2}, true},
        {"a gap off the middle", {{-10, 0}, {10, 0}}, {{0, 2 + kGap}, 2}, false},
        {"reaches past an end", {{-10, 0}, {10, 0}}, {{12, 0}, 2}, true},
        {"short of an end", {{-10, 0}, {10, 0}}, {{12, 0}, 2 - kGap}, false},
        {"segment inside the circle", {{-1, 0}, {1, 0}}, {{0, 0}, 5}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(overlaps(c.segment, c.circle), c.expected);
        EXPECT_EQ(overlaps(c.circle, c.segment), c.expected);
    }
}

TEST(CollideTest, BoundsEncloseTheShape) {
    std::vector<Point2> diamond = box(0, 0, 2, 2, 45);
    Aabb d = bounds(Polygon{diamond});
    EXPECT_NEAR(d.minX, -std::sqrt(2.0f), 1e-5f);
    EXPECT_NEAR(d.maxY, std::sqrt(2.0f), 1e-5f);

    Aabb c = bounds(Circle{{3, 4}, 2});
    EXPECT_EQ(c.minX, 1);
    EXPECT_EQ(c.maxY, 6);

    Aabb s = bounds(Segment{{5, -1}, {2, 3}});
    EXPECT_EQ(s.minX, 2);
    EXPECT_EQ(s.minY, -1);
    EXPECT_EQ(s.maxX, 5);
    EXPECT_EQ(s.maxY, 3);

    // An empty polygon's box overlaps nothing, not even a box around the whole plane.
    Aabb everything{-1e30f, -1e30f, 1e30f, 1e30f};
    EXPECT_FALSE(overlaps(bounds(Polygon{}), everything));
    EXPECT_TRUE(overlaps(c, Aabb{5, 6, 8, 9}));  // touching boxes overlap
}

// The axes worked out ahead give the same answer as the plain test, pair by pair: polygons of
// three to eight corners, turned and placed so that they miss, touch and overlap.
TEST(CollideTest, PreparedAxesAnswerAsThePlainTest) {
    unsigned seed = 7;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * static_cast<float>((seed >> 8) & 0xffff) / 65535.0f;
    };
    std::vector<std::vector<Point2>> shapes;
    for (int i = 0; i < 60; ++i) {
        const int corners = 3 + i % 6;
        const float r = next(1, 6), turn = next(0, 6.3f), cx = next(-8, 8), cy = next(-8, 8);
        std::vector<Point2> p;
        for (int k = 0; k < corners; ++k) {
            const float t = turn + 2 * kPi * static_cast<float>(k) / static_cast<float>(corners);
            p.push_back({cx + r * std::cos(t), cy + r * std::sin(t)});
        }
        if (i % 5 == 0) std::reverse(p.begin(), p.end());                              // the other winding
        if (i % 7 == 0) p = {{cx, cy}, {cx + r, cy}, {cx + r, cy + r}, {cx, cy + r}};  // upright
        shapes.push_back(p);
    }
    int overlapping = 0;
    for (const auto& a : shapes)
        for (const auto& b : shapes) {
            std::vector<Axis> axesA, axesB;
            prepare(Polygon{a}, axesA);
            prepare(Polygon{b}, axesB);
            const bool plain = overlaps(Polygon{a}, Polygon{b});
            EXPECT_EQ(overlaps(Polygon{a}, axesA, Polygon{b}, axesB), plain);
            overlapping += plain;
        }
    // Both answers occur often enough for the comparison to mean something.
    EXPECT_GT(overlapping, 400);
    EXPECT_LT(overlapping, 3200);
}

// Upright rectangles compared by their extents answer as the general test on their corners,
// also where they only touch, or miss by a hair around the tolerance, in either winding.
TEST(CollideTest, UprightRectanglesAnswerAsThePlainTest) {
    unsigned seed = 11;
    auto next = [&seed](float lo, float hi) {
        seed = seed * 1103515245u + 12345u;
        return lo + (hi - lo) * static_cast<float>((seed >> 8) & 0xffff) / 65535.0f;
    };
    const auto corners = [](const Aabb& r, bool clockwise) {
        std::vector<Point2> p = {{r.minX, r.minY}, {r.maxX, r.minY}, {r.maxX, r.maxY}, {r.minX, r.maxY}};
        if (clockwise) std::reverse(p.begin(), p.end());
        return p;
    };
    // Gaps around the tolerance, in steps of a few float steps at these magnitudes.
    const float gaps[] = {-1,
                          -kTouchTolerance,
                          0,
                          kTouchTolerance * 0.5f,
                          kTouchTolerance - 2e-5f,
                          kTouchTolerance,
                          kTouchTolerance + 2e-5f,
                          kTouchTolerance * 2,
                          0.5f};
    int overlapping = 0, cases = 0;
    for (int i = 0; i < 400; ++i) {
        const float x = next(-900, 900), y = next(-500, 500), w = next(0.5f, 120), h = next(0.5f, 120);
        const Aabb a{x, y, x + w, y + h};
        const float gap = gaps[i % std::size(gaps)];
        const float w2 = next(0.5f, 60), h2 = next(0.5f, 60), along = next(-h2, h);
        // To the right of a, above it, to the left, below: one side each round.
        Aabb b;
        switch (i / std::size(gaps) % 4) {
            case 0:
                b = {a.maxX + gap, y + along, a.maxX + gap + w2, y + along + h2};
                break;
            case 1:
                b = {x + along, a.maxY + gap, x + along + w2, a.maxY + gap + h2};
                break;
            case 2:
                b = {a.minX - gap - w2, y + along, a.minX - gap, y + along + h2};
                break;
            default:
                b = {x + along, a.minY - gap - h2, x + along + w2, a.minY - gap};
                break;
        }
        for (bool clockwise : {false, true}) {
            const auto pa = corners(a, clockwise), pb = corners(b, !clockwise);
            const bool plain = overlaps(Polygon{pa}, Polygon{pb});
            EXPECT_EQ(uprightRectanglesOverlap(a, b), plain) << i;
            EXPECT_EQ(uprightRectanglesOverlap(b, a), plain) << i;
            overlapping += plain;
            ++cases;
        }
    }
    EXPECT_GT(overlapping, cases / 5);
    EXPECT_LT(overlapping, cases * 4 / 5);
    // A few float steps either side of the tolerance.
    for (int i = 0; i < 300; ++i) {
        const float x = next(-900, 900), y = next(-500, 500), w = next(0.5f, 120);
        const Aabb a{x, y, x + w, y + 10};
        float edge = a.maxX + kTouchTolerance;
        for (int k = 0; k < 3; ++k) edge = std::nextafter(edge, -1e9f);
        for (int k = -3; k <= 3; ++k, edge = std::nextafter(edge, 1e9f)) {
            const Aabb b{edge, y, edge + 5, y + 10};
            const auto pa = corners(a, false), pb = corners(b, false);
            EXPECT_EQ(uprightRectanglesOverlap(a, b), overlaps(Polygon{pa}, Polygon{pb})) << i << " " << k;
            // A segment along b's left side, and one cutting past a's top right corner, as far from
            // it across the slant as b is from a's right side.
            const float c = a.maxX + a.maxY + (edge - a.maxX) * std::sqrt(2.0f);
            for (const Segment seg : {Segment{{edge, y - 3}, {edge, y + 4}},
                                      Segment{{a.maxX - 2, c - a.maxX + 2}, {a.maxX + 2, c - a.maxX - 2}}})
                EXPECT_EQ(overlapsUpright(seg, Polygon{pa}), overlaps(seg, Polygon{pa})) << i << " " << k;
            // A square turned a quarter of a right angle with a side on that slant: the upright
            // half by extents and the turned half by its axes answer as the whole test.
            const std::vector<Point2> turned = {{a.maxX - 2, c - a.maxX + 2},
                                                {a.maxX + 2, c - a.maxX - 2},
                                                {a.maxX + 6, c - a.maxX + 2},
                                                {a.maxX + 2, c - a.maxX + 6}};
            std::vector<Axis> axes;
            prepare(Polygon{turned}, axes);
            const bool halves =
                uprightRectanglesOverlap(a, bounds(Polygon{turned})) && !separatedByAxesOf(axes, Polygon{pa});
            EXPECT_EQ(halves, overlaps(Polygon{pa}, Polygon{turned})) << i << " " << k;
        }
    }
}

}  // namespace
}  // namespace engine::collide
