#include "engine/DrawNode.h"

#include <algorithm>
#include <cmath>

#include "engine/Renderer.h"

namespace engine {

namespace {
std::uint8_t channel(float v) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255));
}
}  // namespace

void DrawNode::drawSolidRect(Point2 o, Point2 d, Color4F color) {
    boundsKnown_ = false;
    shapes_.push_back({true, {o, d}, color});
}

void DrawNode::drawRect(Point2 o, Point2 d, Color4F color) { drawRect(o, {o.x, d.y}, d, {d.x, o.y}, color); }

void DrawNode::drawRect(Point2 p1, Point2 p2, Point2 p3, Point2 p4, Color4F color) {
    addLine(p1, p2, lineWidth_, color);
    addLine(p2, p3, lineWidth_, color);
    addLine(p3, p4, lineWidth_, color);
    addLine(p4, p1, lineWidth_, color);
}

void DrawNode::drawSolidCircle(Point2 c, float radius, float angle, unsigned segments, Color4F color) {
    segments = std::max(3u, segments);
    Shape s{false, {}, color};
    s.points.reserve(segments * 3);
    auto at = [&](unsigned i) {
        float t = angle + 2 * kPi * static_cast<float>(i) / static_cast<float>(segments);
        return Point2{c.x + radius * std::cos(t), c.y + radius * std::sin(t)};
    };
    for (unsigned i = 0; i < segments; ++i) {
        s.points.push_back(c);
        s.points.push_back(at(i));
        s.points.push_back(at(i + 1));
    }
    boundsKnown_ = false;
    shapes_.push_back(std::move(s));
}

void DrawNode::drawSolidPoly(const std::vector<Point2>& points, Color4F color) {
    if (points.size() < 3) return;
    Shape s{false, {}, color};
    for (size_t i = 1; i + 1 < points.size(); ++i) {
        s.points.push_back(points[0]);
        s.points.push_back(points[i]);
        s.points.push_back(points[i + 1]);
    }
    boundsKnown_ = false;
    shapes_.push_back(std::move(s));
}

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
    if (len == 0) return;
    // Extend each end by half the width so that the corners of outlines close.
    Point2 along = d / len * (width / 2);
    Point2 side{-along.y, along.x};
    Point2 p0 = a - along + side, p1 = b + along + side, p2 = b + along - side, p3 = a - along - side;
    boundsKnown_ = false;
    shapes_.push_back({false, {p0, p1, p2, p0, p2, p3}, color});
}

void DrawNode::clear() {
    shapes_.clear();
    boundsKnown_ = false;
}

Rect DrawNode::localDrawBounds() const {
    if (boundsKnown_) return bounds_;
    boundsKnown_ = true;
    bounds_ = {};
    if (shapes_.empty()) return bounds_;
    float minX = shapes_[0].points[0].x, maxX = minX, minY = shapes_[0].points[0].y, maxY = minY;
    for (const Shape& s : shapes_)
        for (const Point2& p : s.points) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
    bounds_ = {minX, minY, maxX - minX, maxY - minY};
    return bounds_;
}

void DrawNode::drawSelf(Renderer& renderer, const Affine& m) {
    if (shapes_.empty() || getOpacity() == 0) return;
    const Rect b = localDrawBounds();
    const Point2 corners[4] = {m.apply({b.x, b.y}), m.apply({b.x + b.width, b.y}),
                               m.apply({b.x, b.y + b.height}), m.apply({b.x + b.width, b.y + b.height})};
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (const Point2& p : corners) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    if (renderer.offTarget({minX, minY, maxX - minX, maxY - minY})) return;
    const float alpha = getOpacity() / 255.0f;
    const bool axisAligned = m.b == 0 && m.c == 0;
    // One buffer for every shape node: drawing allocates nothing once it has grown.
    static std::vector<Vertex> batch;
    batch.clear();
    auto flush = [&] {
        renderer.drawTriangles(batch.data(), batch.size());
        batch.clear();
    };
    for (const Shape& s : shapes_) {
        Rgba c{channel(s.color.r), channel(s.color.g), channel(s.color.b), channel(s.color.a * alpha)};
        if (c.a == 0) continue;
        if (s.axisRect) {
            Point2 p0 = m.apply(s.points[0]), p1 = m.apply(s.points[1]);
            if (axisAligned) {
                flush();
                renderer.fillRect({std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                                   std::fabs(p1.y - p0.y)},
                                  c);
                continue;
            }
            Point2 q[4] = {m.apply(s.points[0]), m.apply({s.points[1].x, s.points[0].y}),
                           m.apply(s.points[1]), m.apply({s.points[0].x, s.points[1].y})};
            for (int i : {0, 1, 2, 0, 2, 3}) batch.push_back({q[i], c, {}});
            continue;
        }
        for (const Point2& p : s.points) batch.push_back({m.apply(p), c, {}});
    }
    flush();
}

}  // namespace engine
