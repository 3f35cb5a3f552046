// Overlap tests between world-space shapes, used by the physics world's narrow phase.
//
// Every test is inclusive: shapes that only touch (a shared edge, a corner on an edge, tangent
// circles) overlap, within kTouchTolerance design units so that touching survives float rounding.
// Edges are never tested against edges, so there is no segment-segment test.
#pragma once

#include <span>
#include <vector>

#include "engine/Math.h"

namespace engine::collide {

// Shapes closer than this (design units) count as touching.
inline constexpr float kTouchTolerance = 1e-3f;

// A convex polygon, either winding, at least three points. The points are borrowed: the caller
// keeps them alive while the polygon is in use. An empty polygon overlaps nothing.
struct Polygon {
    std::span<const Point2> points;
};

struct Circle {
    Point2 centre;
    float radius = 0;  // >= 0
};

// A segment with its two ends; a == b is a point.
struct Segment {
    Point2 a, b;
};

// Axis-aligned bounding box, inclusive on every side.
struct Aabb {
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The smallest boxes around each shape. The box of an empty polygon is inverted (min > max), so
// it overlaps no box.
Aabb bounds(const Polygon& p);
Aabb bounds(const Circle& c);
Aabb bounds(const Segment& s);

// Touching boxes overlap; no tolerance is added (pad the boxes if one is wanted).
inline bool overlaps(const Aabb& a, const Aabb& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

bool overlaps(const Polygon& a, const Polygon& b);
bool overlaps(const Polygon& p, const Circle& c);
bool overlaps(const Circle& a, const Circle& b);
bool overlaps(const Segment& s, const Polygon& p);
bool overlaps(const Segment& s, const Circle& c);

// A polygon's edge normals with its own extent along each, worked out once so that a polygon
// tested against many others does not repeat them: the same answers as overlaps(Polygon, Polygon).
struct Axis {
    Point2 normal;
    float min, max;  // the polygon's own points projected on the normal
};
// Appends the axes of `p` to `out`.
void prepare(const Polygon& p, std::vector<Axis>& out);
// Writes the axes of `p` from `out`, which has room for one per point; returns how many.
std::size_t prepare(const Polygon& p, Axis* out);
bool overlaps(const Polygon& a, std::span<const Axis> axesOfA, const Polygon& b,
              std::span<const Axis> axesOfB);

// Two upright rectangles (edges along the axes, neither side of zero length) given by their
// corners' exact extents: the same answer, bit for bit, as overlaps(Polygon, Polygon) on their four
// corners. Their edge normals are exactly the unit axes and a projection on one is a coordinate,
// so the separating-axis test comes down to comparing the extents, with the tolerance applied as
// the general test applies it.
bool uprightRectanglesOverlap(const Aabb& a, const Aabb& b);
// Half of the prepared test: whether one of `axesOfP` (prepared from a polygon) separates that
// polygon from `other`. overlaps(a, axesOfA, b, axesOfB) is neither half separating. For an
// upright rectangle that half is !uprightRectanglesOverlap of its extents and the other's bounds.
bool separatedByAxesOf(std::span<const Axis> axesOfP, const Polygon& other);
// overlaps(s, p) for an upright rectangle `p` (as above), its own normals tested by extents.
bool overlapsUpright(const Segment& s, const Polygon& p);
// The same with the rectangle's bounds(p) already known.
bool overlapsUpright(const Segment& s, const Polygon& p, const Aabb& boundsOfP);

inline bool overlaps(const Circle& c, const Polygon& p) { return overlaps(p, c); }
inline bool overlaps(const Polygon& p, const Segment& s) { return overlaps(s, p); }
inline bool overlaps(const Circle& c, const Segment& s) { return overlaps(s, c); }

}  // namespace engine::collide
