/*
 * Keeps a list of coloured shapes and turns them into renderer calls each time the node is drawn.
 * Each shape record names a run of points in one shared list, and the order of the records is the
 * order of painting. Whatever alters the shapes goes through changed(), which drops the box and
 * the picture derived from them. drawSelf() first discards a node that cannot be seen, then tries
 * the kept picture, and falls back to drawShapes(), which is also what paints that picture.
 */
#include "engine/DrawNode.h"

#include <algorithm>
#include <cmath>

#include "engine/Renderer.h"

namespace engine {

namespace {
// Clamping comes before the cast, so a colour outside 0..1 saturates instead of wrapping round.
// 0.5 gives 127.5, which lround takes to 128.
std::uint8_t channel(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}

// SDL's blending leaves an alpha of 253 where a translucent shape lies over an opaque one; such a
// pixel of the picture already holds the colour the target would get, and copied unblended it
// gives it exactly.
constexpr std::uint8_t kNearlyOpaque = 250;

// The fewest segments, up to `most`, whose polygon strays at most `tolerance` pixels inside a
// circle of `radius` pixels: the gap at the middle of a segment is r (1 - cos(pi / n)).
unsigned segmentsFor(float radius, float tolerance, unsigned most) {
    // Past this guard the ratio tolerance / radius lies strictly between 0 and 1, so acos() gets a
    // valid argument and never returns a zero to divide by. With radius 100 and tolerance 0.25,
    // acos(0.9975) is about 0.0707 and pi over that is 44.4, so 45 segments do.
    if (tolerance <= 0 || radius <= tolerance) return most;
    const double n = std::ceil(kPi / std::acos(1.0 - static_cast<double>(tolerance) / radius));
    // std::clamp needs its lower bound to be no greater than the upper one, hence min(3, most)
    // rather than a plain 3.
    return std::clamp(static_cast<unsigned>(n), std::min(3u, most), most);
}
}  // namespace

DrawNode::DrawNode(float lineWidth) : lineWidth_(lineWidth) {}

DrawNode::~DrawNode() = default;

// The refusal goes too: new shapes may fill their box where the old ones did not, so the next
// cached draw tries again.
void DrawNode::changed() {
    boundsKnown_ = false;
    picture_.reset();
    pictureRefused_ = false;
}

void DrawNode::add(Shape::Kind kind, std::initializer_list<Point2> points, Color4F color, float radius,
                   float angle, unsigned segments) {
    changed();
    // The record takes points_.size() as its first index, so it has to be made before the points
    // are appended.
    shapes_.push_back({kind, static_cast<std::uint32_t>(points_.size()),
                       static_cast<std::uint32_t>(points.size()), color, radius, angle, segments});
    points_.insert(points_.end(), points);
}

// The two corners may come in either order; both the box and the drawing sort them out with min
// and max.
void DrawNode::drawSolidRect(Point2 o, Point2 d, Color4F color) { add(Shape::AxisRect, {o, d}, color); }

void DrawNode::drawRect(Point2 o, Point2 d, Color4F color) { drawRect(o, {o.x, d.y}, d, {d.x, o.y}, color); }

void DrawNode::drawRect(Point2 p1, Point2 p2, Point2 p3, Point2 p4, Color4F color) {
    addLine(p1, p2, lineWidth_, color);
    addLine(p2, p3, lineWidth_, color);
    addLine(p3, p4, lineWidth_, color);
    addLine(p4, p1, lineWidth_, color);
}

void DrawNode::drawSolidCircle(Point2 c, float radius, float angle, unsigned segments, Color4F color) {
    add(Shape::Circle, {c}, color, radius, angle, std::max(3u, segments));
}

// Cuts the polygon into a fan around its first point: n points give n - 2 triangles, so 5 points
// store 3 triangles, or 9 points. Fewer than three points add nothing and leave the kept picture
// alone.
void DrawNode::drawSolidPoly(const std::vector<Point2>& points, Color4F color) {
    if (points.size() < 3) return;
    changed();
    Shape s{Shape::Triangles, static_cast<std::uint32_t>(points_.size()), 0, color};
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        points_.push_back(points[0]);
        points_.push_back(points[i]);
        points_.push_back(points[i + 1]);
    }
    // The count is only known once the fan is stored: it is however much the list has grown since
    // `first`.
    s.count = static_cast<std::uint32_t>(points_.size()) - s.first;
    shapes_.push_back(s);
}

// The border is added after the fill and so lies over it, centred on the edge with half its width
// outside. The index wraps round to join the last point to the first.
void DrawNode::drawPolygon(const std::vector<Point2>& points, Color4F fill, float borderWidth,
                           Color4F border) {
    drawSolidPoly(points, fill);
    if (borderWidth <= 0 || points.size() < 2) return;
    for (size_t i = 0; i < points.size(); ++i)
        addLine(points[i], points[(i + 1) % points.size()], borderWidth, border);
}

void DrawNode::drawLine(Point2 from, Point2 to, Color4F color) { addLine(from, to, lineWidth_, color); }

void DrawNode::addLine(Point2 a, Point2 b, float width, Color4F color) {
    Point2 d = b - a;
    float len = std::sqrt(d.x * d.x + d.y * d.y);
    // A line without length has no direction, and the division below would be by zero.
    if (len == 0) return;
    // Extend each end by half the width so that the corners of outlines close.
    Point2 along = d / len * (width / 2);
    // `along` turned a quarter, so it too is half the width long. From (0,0) to (10,0) at width 2,
    // along is (1,0) and side (0,1): the quad covers x from -1 to 11 and y from -1 to 1.
    Point2 side{-along.y, along.x};
    Point2 p0 = a - along + side, p1 = b + along + side, p2 = b + along - side, p3 = a - along - side;
    add(Shape::Triangles, {p0, p1, p2, p0, p2, p3}, color);
}

void DrawNode::clear() {
    shapes_.clear();
    points_.clear();
    changed();
}

void DrawNode::setCached(bool on) {
    cached_ = on;
    // Switching on makes nothing yet; the picture is made by the next draw that may use it.
    if (!on) changed();
}

Rect DrawNode::localDrawBounds() const {
    if (boundsKnown_) return bounds_;
    boundsKnown_ = true;
    bounds_ = {};
    if (shapes_.empty()) return bounds_;
    // Starts from a real point and not from zero, which would pull the origin into every box.
    float minX = points_[shapes_[0].first].x, maxX = minX, minY = points_[shapes_[0].first].y, maxY = minY;
    auto add = [&](Point2 p) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    };
    for (const Shape& s : shapes_) {
        // A circle stores only its centre, so the corners of its square are added: centre (5,5)
        // with radius 2 spans 3 to 7 both ways.
        if (s.kind == Shape::Circle) {
            add(point(s, 0) - Point2{s.radius, s.radius});
            add(point(s, 0) + Point2{s.radius, s.radius});
            continue;
        }
        for (std::uint32_t i = 0; i < s.count; ++i) add(point(s, i));
    }
    bounds_ = {minX, minY, maxX - minX, maxY - minY};
    return bounds_;
}

void DrawNode::drawSelf(Renderer& renderer, const Affine& m) {
    if (shapes_.empty() || getOpacity() == 0) return;
    const Rect b = localDrawBounds();
    // Under a turn any of the four corners can be the outermost, so all are transformed and boxed
    // again.
    const Point2 corners[4] = {m.apply({b.x, b.y}), m.apply({b.x + b.width, b.y}),
                               m.apply({b.x, b.y + b.height}), m.apply({b.x + b.width, b.y + b.height})};
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Point2& p : corners) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    if (renderer.offTarget({minX, minY, maxX - minX, maxY - minY})) return;
    if (cached_ && drawPicture(renderer, m)) return;
    drawShapes(renderer, m);
}

bool DrawNode::drawPicture(Renderer& renderer, const Affine& m) {
    // The picture holds the shapes unturned, unmirrored and at full opacity, so any other state
    // has to draw them directly.
    if (!renderer.isSoftware() || getOpacity() != 255 || m.b != 0 || m.c != 0 || m.a <= 0 || m.d <= 0)
        return false;
    // A refusal holds for one scale only, as rounding to whole pixels can change which pixels are
    // covered. At an unchanged scale it stands, which saves a failed attempt on every draw.
    if (m.a != pictureScaleX_ || m.d != pictureScaleY_) {
        picture_.reset();
        pictureRefused_ = false;
        pictureScaleX_ = m.a, pictureScaleY_ = m.d;
    }
    if (pictureRefused_) return false;
    const Rect b = localDrawBounds();
    // A box 10.4 wide at scale 2 is 20.8 pixels and becomes 21, so the shapes are drawn at 21 /
    // 10.4, about 2.02. A flat box still gets one pixel.
    const int w = std::max(1, static_cast<int>(std::lround(b.width * m.a)));
    const int h = std::max(1, static_cast<int>(std::lround(b.height * m.d)));
    if (!picture_) {
        picture_ = renderer.createTarget(w, h);
        if (!picture_) {
            pictureRefused_ = true;
            return false;
        }
        // The box stretched onto whole pixels (by less than a pixel), so that shapes reaching its
        // edges cover the picture's edge pixels and the picture can be opaque.
        const float sx = b.width > 0 ? static_cast<float>(w) / b.width : m.a;
        const float sy = b.height > 0 ? static_cast<float>(h) / b.height : m.d;
        // Starts fully transparent, so that pixels no shape reaches show up in the opacity test
        // below.
        renderer.beginCapture(*picture_, {0, 0, 0, 0});
        drawShapes(renderer, Affine::scaling(sx, sy) * Affine::translation(-b.x, -b.y));
        renderer.endCapture();
        // A see-through pixel would be blended twice (into the picture, then onto the target).
        if (!renderer.findOpacity(*picture_, kNearlyOpaque)) {
            picture_.reset();
            pictureRefused_ = true;
            return false;
        }
    }
    // Placed on whole pixels, so that the copy is one to one.
    const Point2 o = m.apply({b.x, b.y});
    renderer.drawTexture(*picture_, Affine::translation(std::round(o.x), std::round(o.y)),
                         {static_cast<float>(w), static_cast<float>(h)}, {255, 255, 255, 255}, false, false);
    return true;
}

void DrawNode::drawShapes(Renderer& renderer, const Affine& m) {
    const float alpha = getOpacity() / 255.0f;
    const bool axisAligned = m.b == 0 && m.c == 0;
    // How many target pixels a unit of the node's space is (the mean of its two scales).
    const float pixelsPerUnit = std::sqrt(std::fabs(m.a * m.d - m.b * m.c));
    // One buffer for every shape node: drawing allocates nothing once it has grown.
    static std::vector<Vertex> batch;
    batch.clear();
    // Also runs with nothing collected, for instance when the first shape is an upright rectangle,
    // so drawTriangles() is then given a count of zero.
    auto flush = [&] {
        renderer.drawTriangles(batch.data(), batch.size());
        batch.clear();
    };
    for (const Shape& s : shapes_) {
        Rgba c{channel(s.color.r), channel(s.color.g), channel(s.color.b), channel(s.color.a * alpha)};
        // Tested after rounding: a shape alpha of 0.25 at node opacity 1 comes to 0.25 of a step,
        // rounds to 0 and is skipped.
        if (c.a == 0) continue;
        switch (s.kind) {
            case Shape::AxisRect: {
                const Point2 a = point(s, 0), b = point(s, 1);
                Point2 p0 = m.apply(a), p1 = m.apply(b);
                if (axisAligned) {
                    // The triangles collected so far belong to earlier shapes and must reach the
                    // target before this rectangle covers them.
                    flush();
                    renderer.fillRect({std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                                       std::fabs(p1.y - p0.y)},
                                      c);
                    break;
                }
                // Once turned, two opposite corners no longer fix the rectangle, so the other two
                // are formed in the node's space and transformed as well.
                Point2 q[4] = {m.apply(a), m.apply({b.x, a.y}), m.apply(b), m.apply({a.x, b.y})};
                for (int i : {0, 1, 2, 0, 2, 3}) batch.push_back({q[i], c, {}});
                break;
            }
            case Shape::Circle: {
                const unsigned n = segmentsFor(s.radius * pixelsPerUnit, curveTolerance_, s.segments);
                const Point2 centre = point(s, 0);
                // Rim points are computed in the node's space and then transformed, so uneven
                // scales give a proper ellipse.
                auto at = [&](unsigned i) {
                    float t = s.angle + 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
                    return m.apply({centre.x + s.radius * std::cos(t), centre.y + s.radius * std::sin(t)});
                };
                const Point2 mid = m.apply(centre);
                Point2 previous = at(0);
                for (unsigned i = 0; i < n; ++i) {
                    // Each rim point is carried over to the next triangle, so neighbours share
                    // exactly the same edge and no point is computed twice.
                    const Point2 next = at(i + 1);
                    batch.push_back({mid, c, {}});
                    batch.push_back({previous, c, {}});
                    batch.push_back({next, c, {}});
                    previous = next;
                }
                break;
            }
            case Shape::Triangles:
                for (std::uint32_t i = 0; i < s.count; ++i) batch.push_back({m.apply(point(s, i)), c, {}});
                break;
        }
    }
    // Sends whatever was collected after the last upright rectangle.
    flush();
}

}  // namespace engine
