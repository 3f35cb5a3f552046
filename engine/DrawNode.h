// A shape node: solid and outlined rectangles, solid circles and polygons, lines, in the node's
// own space. Shapes keep their own colours (0..1 floats); the node's opacity multiplies them.
#pragma once

#include <memory>
#include <vector>

#include "engine/Node.h"

namespace engine {

class DrawNode : public Node {
public:
    static std::unique_ptr<DrawNode> create(float lineWidth = 1) {
        return std::make_unique<DrawNode>(lineWidth);
    }
    explicit DrawNode(float lineWidth = 1) : lineWidth_(lineWidth) {}

    void setLineWidth(float width) { lineWidth_ = width; }
    float getLineWidth() const { return lineWidth_; }

    void drawSolidRect(Point2 origin, Point2 destination, Color4F color);
    void drawRect(Point2 origin, Point2 destination, Color4F color);  // outline, line width thick
    // Outline through the given corners, closed.
    void drawRect(Point2 p1, Point2 p2, Point2 p3, Point2 p4, Color4F color);
    void drawSolidCircle(Point2 center, float radius, float angleRadians, unsigned segments, Color4F color);
    void drawSolidPoly(const std::vector<Point2>& points, Color4F color);  // convex
    void drawPolygon(const std::vector<Point2>& points, Color4F fill, float borderWidth, Color4F border);
    void drawLine(Point2 from, Point2 to, Color4F color);
    void clear();

    void drawSelf(Renderer& renderer, const Affine& toWorld) override;
    const char* typeName() const override { return "shape"; }
    Rect localDrawBounds() const override;

private:
    struct Shape {
        bool axisRect = false;       // a solid axis-aligned rectangle: drawn with a plain fill
        std::vector<Point2> points;  // triangles, three points each (or the rect's two corners)
        Color4F color;
    };
    void addLine(Point2 a, Point2 b, float width, Color4F color);
    std::vector<Shape> shapes_;
    float lineWidth_;
    // The box around the shapes, kept until they change: a node wholly off the target is skipped
    // without transforming its shapes.
    mutable Rect bounds_;
    mutable bool boundsKnown_ = false;
};

}  // namespace engine
