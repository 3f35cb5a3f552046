#include "engine/SoftwareFills.h"

#include <SDL.h>

#include <algorithm>
#include <cstddef>

namespace engine {

namespace {
SDL_Renderer* sdl(void* r) { return static_cast<SDL_Renderer*>(r); }
static_assert(sizeof(DrawVertex) == sizeof(SDL_Vertex) &&
              offsetof(DrawVertex, color) == offsetof(SDL_Vertex, color) &&
              offsetof(DrawVertex, u) == offsetof(SDL_Vertex, tex_coord));

// Whether two opaque triangles of one colour, with their corners cut to whole pixels as SDL's
// rasteriser cuts them, are the two halves of an upright rectangle split along a diagonal; `out`
// is then the rectangle, whose pixels are exactly those the two triangles cover.
bool halvesOfRect(const DrawVertex* v, const int* t1, const int* t2, Rect& out) {
    const Rgba c = v[t1[0]].color;
    if (c.a != 255) return false;
    int x[6], y[6];
    for (int i = 0; i < 3; ++i) {
        if (!(v[t1[i]].color == c) || !(v[t2[i]].color == c)) return false;
        x[i] = static_cast<int>(v[t1[i]].x), y[i] = static_cast<int>(v[t1[i]].y);
        x[i + 3] = static_cast<int>(v[t2[i]].x), y[i + 3] = static_cast<int>(v[t2[i]].y);
    }
    const int left = *std::min_element(x, x + 6), right = *std::max_element(x, x + 6);
    const int top = *std::min_element(y, y + 6), bottom = *std::max_element(y, y + 6);
    // Each triangle holds three different corners of the rectangle; the corners they leave out
    // are opposite each other.
    int missing[2];
    for (int t = 0; t < 2; ++t) {
        bool seen[4] = {false, false, false, false};
        for (int i = 0; i < 3; ++i) {
            const int px = x[t * 3 + i], py = y[t * 3 + i];
            if ((px != left && px != right) || (py != top && py != bottom)) return false;
            seen[(px == right ? 1 : 0) + (py == bottom ? 2 : 0)] = true;
        }
        int n = 0;
        for (int k = 0; k < 4; ++k) n += seen[k] ? 0 : 1, missing[t] = seen[k] ? missing[t] : k;
        if (n != 1) return false;
    }
    if ((missing[0] ^ missing[1]) != 3) return false;
    out = {static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left),
           static_cast<float>(bottom - top)};
    return true;
}
}  // namespace

// SDL pairs triangles the way it reads them: a triangle sharing two corners (after merging equal
// vertices with the one before) with the previous one may be the second half of a rectangle.
// Triangles SDL would draw alone are held one at a time, in case the next one makes, cut to whole
// pixels, the other half of an upright rectangle: the two then become the fill of those pixels.
void SoftwareFills::draw(const DrawVertex* v, int count) {
    auto same = [v](int a, int b) {
        return v[a].x == v[b].x && v[a].y == v[b].y && v[a].color == v[b].color;
    };
    int prev[3] = {-1, -1, -1};
    auto remap = [&](int k) {
        if (prev[0] == -1) return k;
        for (int p : prev)
            if (same(p, k)) return p;
        return k;
    };
    int held[3] = {-1, -1, -1};  // a lone triangle waiting to see whether the next one completes it
    auto release = [&] {
        if (held[0] != -1) triangle(v, held);
        held[0] = -1;
    };
    auto lone = [&](const int* k) {
        if (held[0] != -1) {
            Rect r;
            if (halvesOfRect(v, held, k, r)) {
                held[0] = -1;
                if (r.width > 0 && r.height > 0) addRect(r, v[k[0]].color);
                return;
            }
            release();
        }
        held[0] = k[0], held[1] = k[1], held[2] = k[2];
    };
    for (int i = 0; i + 2 < count; i += 3) {
        const int k0 = remap(i), k1 = remap(i + 1), k2 = remap(i + 2);
        if (prev[0] == -1) {
            prev[0] = k0, prev[1] = k1, prev[2] = k2;
            continue;
        }
        int shared = 0;
        for (int p : prev) shared += p == k0 || p == k1 || p == k2;
        bool rect = shared == 2;
        int a = -1, b = -1, c = -1, c2 = -1;
        if (rect) {
            const float x0 = v[k0].x, y0 = v[k0].y, x1 = v[k1].x, y1 = v[k1].y, x2 = v[k2].x, y2 = v[k2].y;
            if (x0 <= x1 && y0 <= y1) {
                a = x0 <= x2 && y0 <= y2 ? k0 : k2;
            } else {
                a = x1 <= x2 && y1 <= y2 ? k1 : k2;
            }
            if (x0 >= x1 && y0 >= y1) {
                b = x0 >= x2 && y0 >= y2 ? k0 : k2;
            } else {
                b = x1 >= x2 && y1 >= y2 ? k1 : k2;
            }
            c = k0 != a && k0 != b ? k0 : k1 != a && k1 != b ? k1 : k2;
            c2 = prev[0] != a && prev[0] != b ? prev[0] : prev[1] != a && prev[1] != b ? prev[1] : prev[2];
            auto corner = [&](int q) {
                return (v[a].x == v[q].x && v[b].y == v[q].y) || (v[a].y == v[q].y && v[b].x == v[q].x);
            };
            rect = corner(c) && corner(c2);
        }
        rect = rect && v[a].color == v[b].color && v[a].color == v[c].color && v[a].color == v[c2].color;
        if (rect) {
            release();
            const Rect d{v[a].x, v[a].y, v[b].x - v[a].x, v[b].y - v[a].y};
            if (d.width != 0 && d.height != 0) addRect(d, v[k0].color);
            prev[0] = -1;
        } else {
            lone(prev);
            prev[0] = k0, prev[1] = k1, prev[2] = k2;
        }
    }
    if (prev[0] != -1) lone(prev);
    release();
    flushRects();
    SDL_SetRenderDrawBlendMode(sdl(renderer_), SDL_BLENDMODE_BLEND);
}

void SoftwareFills::triangle(const DrawVertex* v, const int* k) {
    flushRects();
    const bool opaque = v[k[0]].color.a == 255 && v[k[1]].color.a == 255 && v[k[2]].color.a == 255;
    SDL_Vertex t[3];
    for (int i = 0; i < 3; ++i) t[i] = reinterpret_cast<const SDL_Vertex&>(v[k[i]]);
    SDL_SetRenderDrawBlendMode(sdl(renderer_), opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(sdl(renderer_), nullptr, t, 3, nullptr, 0);
    if (observer_)
        observer_->drawn({.kind = DrawCall::Geometry, .blend = !opaque, .opaque = opaque, .vertexCount = 3},
                         reinterpret_cast<const DrawVertex*>(t), nullptr);
}

void SoftwareFills::addRect(const Rect& rect, Rgba color) {
    if (!rects_.empty() && !(rectColor_ == color)) flushRects();
    rectColor_ = color;
    rects_.push_back(rect);
}

void SoftwareFills::flushRects() {
    if (rects_.empty()) return;
    const Rgba c = rectColor_;
    SDL_SetRenderDrawColor(sdl(renderer_), c.r, c.g, c.b, c.a);
    SDL_SetRenderDrawBlendMode(sdl(renderer_), c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    static_assert(sizeof(Rect) == sizeof(SDL_FRect));
    SDL_RenderFillRectsF(sdl(renderer_), reinterpret_cast<const SDL_FRect*>(rects_.data()),
                         static_cast<int>(rects_.size()));
    if (observer_) {
        corners_.clear();
        for (const Rect& r : rects_) {
            corners_.push_back({r.x, r.y, c, 0, 0});
            corners_.push_back({r.x + r.width, r.y + r.height, c, 0, 0});
        }
        observer_->drawn({.kind = DrawCall::Fill,
                          .blend = c.a != 255,
                          .opaque = c.a == 255,
                          .color = c,
                          .vertexCount = static_cast<int>(corners_.size())},
                         corners_.data(), nullptr);
    }
    rects_.clear();
}

}  // namespace engine
