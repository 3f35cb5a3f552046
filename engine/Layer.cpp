/*
 * Sizes layers to the visible area and fills them with a flat colour or a two-colour ramp. For
 * gradients colorAt() is the one source of colour: drawSelf() asks it for four corners on a GPU,
 * or for the pixels of a cached texture on the software renderer. That texture lasts until the
 * size changes or initWithColor() sets a new ramp.
 */
#include "engine/Layer.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"
#include "engine/Renderer.h"

namespace engine {

Layer::Layer(Director& director) : director_(director) {
    setAnchorPoint({0, 0});
    setContentSize(director.getVisibleSize());
}

std::unique_ptr<LayerColor> LayerColor::create(Director& director, Rgba color) {
    auto layer = std::make_unique<LayerColor>(director);
    layer->initWithColor(color);
    return layer;
}

bool LayerColor::initWithColor(Rgba color) {
    setColor({color.r, color.g, color.b});
    // The colour's alpha becomes the node's opacity, so a later setOpacity() replaces it rather
    // than scaling it.
    setOpacity(color.a);
    return true;
}

void LayerColor::drawSelf(Renderer& renderer, const Affine& m) {
    Size2 s = getContentSize();
    Rgb c = getColor();
    Rgba fill{c.r, c.g, c.b, getOpacity()};
    // Without rotation or skew the layer stays an upright rectangle. A negative scale can swap the
    // corners, hence min and fabs: x from 0 to -100 becomes a rectangle at -100, 100 wide.
    if (m.b == 0 && m.c == 0) {
        Point2 p0 = m.apply({0, 0}), p1 = m.apply({s.width, s.height});
        renderer.fillRect(
            {std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x), std::fabs(p1.y - p0.y)},
            fill);
        return;
    }
    Point2 q[4] = {m.apply({0, 0}), m.apply({s.width, 0}), m.apply({s.width, s.height}),
                   m.apply({0, s.height})};
    Vertex v[6];
    int n = 0;
    // Two triangles share the diagonal from corner 0 to corner 2.
    for (int i : {0, 1, 2, 0, 2, 3}) v[n++] = {q[i], fill, {}};
    renderer.drawTriangles(v, 6);
}

LayerGradient::LayerGradient(Director& director) : Layer(director) {}
LayerGradient::~LayerGradient() = default;

std::unique_ptr<LayerGradient> LayerGradient::create(Director& director, Rgba start, Rgba end,
                                                     Point2 direction) {
    auto layer = std::make_unique<LayerGradient>(director);
    layer->initWithColor(start, end, direction);
    return layer;
}

bool LayerGradient::initWithColor(Rgba start, Rgba end, Point2 direction) {
    // A zero direction would make colorAt() divide by a zero length, so it is refused before
    // anything changes and the earlier ramp stays.
    if (direction.x == 0 && direction.y == 0) return false;
    start_ = start;
    end_ = end;
    direction_ = direction;
    // drawSelf() compares only the size, so new colours would not show if the old texture were
    // kept.
    cache_.reset();
    return true;
}

Rgba LayerGradient::colorAt(Point2 p) const {
    Size2 s = getContentSize();
    float len = std::sqrt(direction_.x * direction_.x + direction_.y * direction_.y);
    Point2 u = direction_ / len;
    Point2 c{s.width / 2, s.height / 2};
    // Projections of the corners bound the ramp, so the two colours sit exactly on the edges.
    float extent = std::fabs(u.x) * s.width / 2 + std::fabs(u.y) * s.height / 2;
    // With direction (0, -1) and height 100, extent is 50: y = 100 gives t = 0 (start), y = 75
    // gives 0.25 and y = 0 gives 1 (end). A layer without extent takes the start colour.
    float t = extent > 0 ? ((p.x - c.x) * u.x + (p.y - c.y) * u.y + extent) / (2 * extent) : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    auto mix = [t](std::uint8_t a, std::uint8_t b) {
        return static_cast<std::uint8_t>(std::lround(a + (static_cast<float>(b) - a) * t));
    };
    return {mix(start_.r, end_.r), mix(start_.g, end_.g), mix(start_.b, end_.b), mix(start_.a, end_.a)};
}

void LayerGradient::drawSelf(Renderer& renderer, const Affine& m) {
    Size2 s = getContentSize();
    if (s.width <= 0 || s.height <= 0 || getOpacity() == 0) return;
    if (!renderer.isSoftware()) {
        // A GPU interpolates vertex colours for nothing, where sampling a full-screen texture
        // costs most of a frame on a software GL.
        Point2 local[4] = {{0, 0}, {s.width, 0}, {s.width, s.height}, {0, s.height}};
        Vertex corners[4];
        for (int i = 0; i < 4; ++i) {
            // Four corners are enough because the ramp is linear and the clamp does not cut into
            // it inside the layer.
            Rgba c = colorAt(local[i]);
            // Adding 127 rounds to nearest: alpha 200 at opacity 127 gives 25527 / 255 = 100,
            // where plain division would give 99.
            c.a = static_cast<std::uint8_t>((c.a * getOpacity() + 127) / 255);
            corners[i] = {m.apply(local[i]), c, {}};
        }
        Vertex v[6];
        int n = 0;
        for (int i : {0, 1, 2, 0, 2, 3}) v[n++] = corners[i];
        renderer.drawTriangles(v, 6);
        return;
    }
    if (!cache_ || !(cachedSize_ == s)) {
        int w = static_cast<int>(std::ceil(s.width)), h = static_cast<int>(std::ceil(s.height));
        // Drawn at the layer's own pixel size, so that each frame is a plain 1:1 copy.
        std::vector<std::uint8_t> px(static_cast<size_t>(w) * h * 4);
        // With no x in the direction a whole row has one colour, so colorAt() runs once per row
        // instead of once more for each pixel.
        const bool vertical = direction_.x == 0;
        for (int y = 0; y < h; ++y) {
            // Row 0 of the texture is the top of the layer.
            float ly = s.height - (y + 0.5f) * s.height / h;
            Rgba rowColor = colorAt({s.width / 2, ly});
            for (int x = 0; x < w; ++x) {
                Rgba c = vertical ? rowColor : colorAt({(x + 0.5f) * s.width / w, ly});
                std::uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = c.a;
            }
        }
        int tw = w, th = h;
        cache_ = renderer.createPixels(tw, th, px);
        cachedSize_ = s;
    }
    // Opacity is applied while drawing, so a fade does not rebuild the texture.
    if (cache_) renderer.drawTexture(*cache_, m, s, {255, 255, 255, getOpacity()}, false, false);
}

}  // namespace engine
