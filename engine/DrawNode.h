// A shape node: solid and outlined rectangles, solid circles and polygons, lines, in the node's
// own space. Shapes keep their own colours (0..1 floats); the node's opacity multiplies them.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/Node.h"

namespace engine {

class Texture;

class DrawNode : public Node {
public:
    static std::unique_ptr<DrawNode> create(float lineWidth = 1) {
        return std::make_unique<DrawNode>(lineWidth);
    }
    explicit DrawNode(float lineWidth = 1);
    ~DrawNode() override;

    void setLineWidth(float width) { lineWidth_ = width; }
    float getLineWidth() const { return lineWidth_; }

    void drawSolidRect(Point2 origin, Point2 destination, Color4F color);
    void drawRect(Point2 origin, Point2 destination, Color4F color);  // outline, line width thick
    // Outline through the given corners, closed.
    void drawRect(Point2 p1, Point2 p2, Point2 p3, Point2 p4, Color4F color);
    // At most `segments` segments: fewer where the circle is small on the target (see
    // setCurveTolerance).
    void drawSolidCircle(Point2 center, float radius, float angleRadians, unsigned segments, Color4F color);
    void drawSolidPoly(const std::vector<Point2>& points, Color4F color);  // convex
    void drawPolygon(const std::vector<Point2>& points, Color4F fill, float borderWidth, Color4F border);
    void drawLine(Point2 from, Point2 to, Color4F color);
    void clear();

    // How far, in target pixels, a circle's edge may lie inside the true circle: each circle is
    // drawn with the fewest segments (up to the number asked for) that keep within it. 0 draws
    // exactly the segments asked for. Default kCurveTolerance.
    static constexpr float kCurveTolerance = 0.25f;
    void setCurveTolerance(float pixels) { curveTolerance_ = pixels; }

    // Draws the shapes once into a picture of their own pixel size and copies it from then on,
    // while the node is drawn unturned, at full opacity and at the scale of that picture (it is
    // redrawn when the scale changes or the shapes do). On the software renderer only, where a
    // copy costs a fraction of filling the shapes (a GPU draws the shapes in its batch). The
    // picture is kept only when the shapes cover their box with opaque pixels, so that it is
    // copied unblended; otherwise the shapes are drawn as they are. Edges land on whole pixels
    // of the picture, so they may sit up to a pixel from where the shapes drawn directly would.
    void setCached(bool on);
    bool isCached() const { return cached_; }

    void drawSelf(Renderer& renderer, const Affine& toWorld) override;
    const char* typeName() const override { return "shape"; }
    Rect localDrawBounds() const override;

private:
    struct Shape {
        enum Kind { Triangles, AxisRect, Circle };
        Kind kind = Triangles;
        // Its points in points_. Triangles: three points each; AxisRect: two opposite corners;
        // Circle: the centre.
        std::uint32_t first = 0, count = 0;
        Color4F color;
        float radius = 0, angle = 0;  // Circle
        unsigned segments = 0;        // Circle: at most
    };
    void changed();
    // Appends a shape with the given points.
    void add(Shape::Kind kind, std::initializer_list<Point2> points, Color4F color, float radius = 0,
             float angle = 0, unsigned segments = 0);
    Point2 point(const Shape& s, std::uint32_t i) const { return points_[s.first + i]; }
    void addLine(Point2 a, Point2 b, float width, Color4F color);
    void drawShapes(Renderer& renderer, const Affine& toTarget);
    // Draws the kept picture (made first when needed); false when the shapes are to be drawn.
    bool drawPicture(Renderer& renderer, const Affine& toWorld);

    std::vector<Shape> shapes_;
    std::vector<Point2> points_;  // every shape's, in one list: a building of 80 shapes is one allocation
    float lineWidth_;
    float curveTolerance_ = kCurveTolerance;
    // The box around the shapes, kept until they change: a node wholly off the target is skipped
    // without transforming its shapes.
    mutable Rect bounds_;
    mutable bool boundsKnown_ = false;

    bool cached_ = false;
    bool pictureRefused_ = false;  // the shapes as they are leave part of their box see-through
    std::unique_ptr<Texture> picture_;
    float pictureScaleX_ = 0, pictureScaleY_ = 0;  // the world scale the picture was drawn at
};

}  // namespace engine
