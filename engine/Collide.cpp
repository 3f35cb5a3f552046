#include "engine/Collide.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine::collide {

namespace {

float dot(Point2 a, Point2 b) { return a.x * b.x + a.y * b.y; }
float cross(Point2 a, Point2 b) { return a.x * b.y - a.y * b.x; }

struct Interval {
    float min, max;
};

// Inlined: the exact tests call it a few hundred times a slice on four to seven points, and the
// call cost as much as the work.
[[gnu::always_inline]] inline Interval project(std::span<const Point2> points, Point2 axis) {
    Interval r{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
    for (Point2 p : points) {
        float d = dot(p, axis);
        r.min = std::min(r.min, d);
        r.max = std::max(r.max, d);
    }
    return r;
}

// The normal of edge i of `edges`, false for a repeated point (no direction). Inlined with
// project, for the same reason.
[[gnu::always_inline]] inline bool edgeNormal(std::span<const Point2> edges, std::size_t i, Point2& axis) {
    const std::size_t next = i + 1 == edges.size() ? 0 : i + 1;
    Point2 e = edges[next] - edges[i];
    float len = std::sqrt(dot(e, e));
    if (len == 0) return false;
    axis = {-e.y / len, e.x / len};
    return true;
}

std::size_t edgeCount(std::span<const Point2> edges) { return edges.size() == 2 ? 1 : edges.size(); }

// True when one of the edge normals of `edges` separates `a` from `b` by more than the tolerance.
// A two-point chain is a segment: its single edge gives its single normal.
bool separatedByNormalsOf(std::span<const Point2> edges, std::span<const Point2> a,
                          std::span<const Point2> b) {
    for (std::size_t i = 0; i < edgeCount(edges); ++i) {
        Point2 axis;
        // A repeated point gives no direction; the other edges still decide.
        if (!edgeNormal(edges, i, axis)) continue;
        Interval ia = project(a, axis), ib = project(b, axis);
        if (ia.max < ib.min - kTouchTolerance || ib.max < ia.min - kTouchTolerance) return true;
    }
    return false;
}

float distanceSquaredToSegment(Point2 p, Point2 a, Point2 b) {
    Point2 d = b - a;
    float dd = dot(d, d);
    float t = dd > 0 ? std::clamp(dot(p - a, d) / dd, 0.0f, 1.0f) : 0.0f;
    Point2 q = p - (a + d * t);
    return dot(q, q);
}

bool withinRadius(float distanceSquared, float radius) {
    float reach = radius + kTouchTolerance;
    return distanceSquared <= reach * reach;
}

}  // namespace

Aabb bounds(const Polygon& p) {
    Aabb box{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
             std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    for (Point2 q : p.points) {
        box.minX = std::min(box.minX, q.x);
        box.minY = std::min(box.minY, q.y);
        box.maxX = std::max(box.maxX, q.x);
        box.maxY = std::max(box.maxY, q.y);
    }
    return box;
}

Aabb bounds(const Circle& c) {
    return {c.centre.x - c.radius, c.centre.y - c.radius, c.centre.x + c.radius, c.centre.y + c.radius};
}

Aabb bounds(const Segment& s) {
    return {std::min(s.a.x, s.b.x), std::min(s.a.y, s.b.y), std::max(s.a.x, s.b.x), std::max(s.a.y, s.b.y)};
}

bool overlaps(const Polygon& a, const Polygon& b) {
    if (a.points.empty() || b.points.empty()) return false;
    return !separatedByNormalsOf(a.points, a.points, b.points) &&
           !separatedByNormalsOf(b.points, a.points, b.points);
}

std::size_t prepare(const Polygon& p, Axis* out) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < edgeCount(p.points); ++i) {
        Point2 axis;
        if (!edgeNormal(p.points, i, axis)) continue;
        Interval own = project(p.points, axis);
        out[n++] = {axis, own.min, own.max};
    }
    return n;
}

void prepare(const Polygon& p, std::vector<Axis>& out) {
    const std::size_t before = out.size();
    out.resize(before + p.points.size());
    out.resize(before + prepare(p, out.data() + before));
}

bool uprightRectanglesOverlap(const Aabb& a, const Aabb& b) {
    // On the normal +y the extents are [minY, maxY], on -y [-maxY, -minY]; negating is exact, so
    // the -y test "-a.minY < -b.maxY - tol" is "a.minY > b.maxY + tol", rounded as written here.
    // Each axis appears twice (once from each rectangle) with the same answers.
    const float t = kTouchTolerance;
    const bool apartX =
        a.maxX < b.minX - t || b.maxX < a.minX - t || b.maxX + t < a.minX || a.maxX + t < b.minX;
    const bool apartY =
        a.maxY < b.minY - t || b.maxY < a.minY - t || b.maxY + t < a.minY || a.maxY + t < b.minY;
    return !apartX && !apartY;
}

namespace {
// As separatedByNormalsOf, with the extent of the polygon the axes belong to already known.
bool separatedByAxes(std::span<const Axis> axes, std::span<const Point2> other, bool axesOfFirst) {
    for (const Axis& axis : axes) {
        const Interval own{axis.min, axis.max}, io = project(other, axis.normal);
        const Interval& ia = axesOfFirst ? own : io;
        const Interval& ib = axesOfFirst ? io : own;
        if (ia.max < ib.min - kTouchTolerance || ib.max < ia.min - kTouchTolerance) return true;
    }
    return false;
}
}  // namespace

bool separatedByAxesOf(std::span<const Axis> axesOfP, const Polygon& other) {
    // The test is the same with the two intervals swapped, so whose axes they are does not matter.
    return separatedByAxes(axesOfP, other.points, true);
}

bool overlaps(const Polygon& a, std::span<const Axis> axesOfA, const Polygon& b,
              std::span<const Axis> axesOfB) {
    if (a.points.empty() || b.points.empty()) return false;
    return !separatedByAxes(axesOfA, b.points, true) && !separatedByAxes(axesOfB, a.points, false);
}

bool overlaps(const Polygon& p, const Circle& c) {
    const std::size_t n = p.points.size();
    if (n == 0) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (withinRadius(distanceSquaredToSegment(c.centre, p.points[i], p.points[(i + 1) % n]), c.radius)) {
            return true;
        }
    }
    if (n < 3) return false;
    // No edge reaches the circle, so it is either wholly inside or wholly outside. Inside a convex
    // polygon the centre lies on the same side of every edge, whichever the winding.
    bool anyLeft = false, anyRight = false;
    for (std::size_t i = 0; i < n; ++i) {
        float side = cross(p.points[(i + 1) % n] - p.points[i], c.centre - p.points[i]);
        anyLeft |= side > 0;
        anyRight |= side < 0;
    }
    return !(anyLeft && anyRight);
}

bool overlaps(const Circle& a, const Circle& b) {
    Point2 d = a.centre - b.centre;
    return withinRadius(dot(d, d), a.radius + b.radius);
}

bool overlaps(const Segment& s, const Polygon& p) {
    if (p.points.empty()) return false;
    const Point2 ends[2] = {s.a, s.b};
    return !separatedByNormalsOf(ends, ends, p.points) && !separatedByNormalsOf(p.points, ends, p.points);
}

bool overlapsUpright(const Segment& s, const Polygon& p) { return overlapsUpright(s, p, bounds(p)); }

bool overlapsUpright(const Segment& s, const Polygon& p, const Aabb& boundsOfP) {
    if (p.points.empty()) return false;
    const Point2 ends[2] = {s.a, s.b};
    return uprightRectanglesOverlap(bounds(s), boundsOfP) && !separatedByNormalsOf(ends, ends, p.points);
}

bool overlaps(const Segment& s, const Circle& c) {
    return withinRadius(distanceSquaredToSegment(c.centre, s.a, s.b), c.radius);
}

}  // namespace engine::collide
