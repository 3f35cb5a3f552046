// SDL's software renderer, taken at its word: solid triangles drawn so that every pixel stays as
// one blended SDL_RenderGeometry call of them leaves it, but faster. SDL takes two triangles in a
// row that make an upright rectangle of one colour as a rectangle fill (blended even when opaque)
// and blends every other triangle on its own through a temporary surface; making the same choices
// here lets opaque rectangles and triangles replace their pixels instead of blending them and
// rectangles of one colour in a row go to SDL as one fill. Only the software renderer uses this;
// tests/engine/SoftwareFillsTest.cpp holds the pixel-for-pixel check.
#pragma once

#include <vector>

#include "engine/DrawLog.h"

namespace engine {

class SoftwareFills {
public:
    // `sdlRenderer` is the SDL_Renderer*; `observer` is read at each call (null: none attached).
    SoftwareFills(void* sdlRenderer, DrawObserver* const& observer)
        : renderer_(sdlRenderer), observer_(observer) {}

    // Solid triangles, three vertices each, in target pixels. Leaves the draw blend mode blended.
    void draw(const DrawVertex* vertices, int count);

private:
    void triangle(const DrawVertex* v, const int* corners);
    void addRect(const Rect& targetPixels, Rgba color);
    void flushRects();

    void* renderer_;
    DrawObserver* const& observer_;
    std::vector<Rect> rects_;  // rectangles of one colour in a row, target pixels
    Rgba rectColor_{};
    std::vector<DrawVertex> corners_;  // the rectangles as an observer is shown them
};

}  // namespace engine
