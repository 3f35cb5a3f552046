// The calls the renderer makes to SDL, seen from outside: tests and benchmarks attach an observer
// to read them, draw a frame the plain way to compare with the renderer's shortcuts, and reach the
// SDL handles to replay a frame on SDL directly. The game never includes this header.
#pragma once

#include <vector>

#include "engine/Math.h"

namespace engine {

class Renderer;

// A vertex as SDL takes it: target pixels with y down, colour, texture coordinates.
struct DrawVertex {
    float x, y;
    Rgba color;
    float u, v;
};

// One call the renderer made to SDL.
struct DrawCall {
    enum Kind { Clear, Copy, Geometry, Fill, Target };
    Kind kind = Clear;
    void* texture = nullptr;  // SDL_Texture* copied or drawn with; Target: the new target, null for the frame
    bool blend = true;        // blended (else the source replaces the target)
    bool opaque = false;      // what is drawn is fully opaque, so replacing would give the same pixels
    Rgba color{};             // Clear, Fill: the draw colour; Copy: the colour and alpha modulation
    float x = 0, y = 0, w = 0, h = 0;  // Copy: the destination; Fill: the rectangle (target pixels)
    int flip = 0;                      // Copy: 1 horizontal, 2 vertical
    // Geometry: its vertices and indices; Fill of several rectangles: their corners, top left and
    // bottom right of each (the rectangle above is then unused). The first vertex and index are
    // positions in a DrawLog's arrays; an observer is handed the vertices and indices themselves.
    int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
};

// Told of every call while attached; `vertices` and `indices` (vertexCount and indexCount of
// them, either may be null when the count is 0) are valid only during the call.
class DrawObserver {
public:
    virtual ~DrawObserver() = default;
    virtual void drawn(const DrawCall& call, const DrawVertex* vertices, const int* indices) = 0;
};

// Keeps the calls of a frame: what a benchmark replays to compare the engine with SDL used directly.
struct DrawLog : DrawObserver {
    std::vector<DrawCall> calls;
    std::vector<DrawVertex> vertices;
    std::vector<int> indices;
    void clear() { calls.clear(), vertices.clear(), indices.clear(); }
    void drawn(const DrawCall& call, const DrawVertex* vertices, const int* indices) override;
};

// Reaches into a renderer for tests and benchmarks.
struct DrawProbe {
    // Tells `observer` of every call to SDL until another (or null) is attached.
    static void observe(Renderer& renderer, DrawObserver* observer);
    // Draws every call straight through SDL, blended, one SDL call per draw, as if the renderer
    // knew none of its shortcuts: for tests that check the shortcuts leave every pixel as it was.
    static void setPlain(Renderer& renderer, bool on);
    // Whether the software renderer copies pictures from versions of them kept stretched and
    // tinted (on by default: engine/CopyCache.h), or lets SDL stretch and tint on every copy.
    static void setCopyCache(Renderer& renderer, bool on);
    static void* sdlRenderer(Renderer& renderer);  // SDL_Renderer*
};

}  // namespace engine
