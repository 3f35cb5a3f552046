// Drawing on SDL's 2D renderer, behind engine types only. Coordinates given here are design
// units with y up; the renderer flips them onto the target.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

struct TextBitmap;
class Renderer;

// A picture on the GPU (or in the software renderer's memory). Owned by whoever made it.
class Texture {
public:
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;
    int width() const { return width_; }
    int height() const { return height_; }
    // Every pixel fully opaque: drawn untinted it needs no blending.
    bool opaque() const { return opaque_; }
    // The SDL_Texture*, for benchmarks that compare the engine with SDL used directly.
    void* sdlHandle() const { return handle_; }

private:
    friend class Renderer;
    Texture() = default;
    void* handle_ = nullptr;  // SDL_Texture*
    Renderer* owner_ = nullptr;
    int width_ = 0, height_ = 0;
    bool opaque_ = false;
};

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
    // bottom right of each (the rectangle above is then unused).
    int firstVertex = 0, vertexCount = 0, firstIndex = 0, indexCount = 0;
};

// The calls of a frame, kept while a log is attached to the renderer: what a benchmark replays to
// compare the engine with SDL used directly.
struct DrawLog {
    std::vector<DrawCall> calls;
    std::vector<DrawVertex> vertices;
    std::vector<int> indices;
    void clear() { calls.clear(), vertices.clear(), indices.clear(); }
};

struct Vertex {
    Point2 position;  // design units
    Rgba color;
    Point2 uv;  // 0..1, only used with a texture
};

class Renderer {
public:
    // Draws into an offscreen surface of width x height (the headless device).
    static std::unique_ptr<Renderer> createSoftware(int width, int height);
    // Draws into an SDL_Window (passed as void* so callers need no SDL header), keeping a logical
    // size of width x height with black bars when the window's aspect differs.
    static std::unique_ptr<Renderer> createForWindow(void* sdlWindow, int width, int height, bool vsync);
    ~Renderer();

    int width() const { return width_; }
    int height() const { return height_; }

    // Null when the file cannot be read or decoded.
    std::unique_ptr<Texture> loadTexture(const std::string& file);
    // The widest (and tallest) texture this renderer can hold; 0 when it sets no limit.
    int maxTextureSide() const;
    std::unique_ptr<Texture> createTexture(const TextBitmap& bitmap);
    std::unique_ptr<Texture> createPixels(int width, int height, const std::vector<std::uint8_t>& rgba);
    std::unique_ptr<Texture> createTarget(int width, int height);

    void clear(Rgba color);
    // The size of what is drawn into now (the frame or a capture), in design units.
    Size2 targetSize() const;
    // Whether a box (design units, y up) lies wholly outside the current target, so that drawing
    // it cannot touch a pixel.
    bool offTarget(const Rect& box) const;
    // Draws the whole texture onto the quad (0,0)-(size) of `toWorld`, modulated by `tint`.
    void drawTexture(const Texture& texture, const Affine& toWorld, Size2 size, Rgba tint, bool flipX,
                     bool flipY);
    // Solid triangles (three vertices each), no texture.
    void drawTriangles(const std::vector<Vertex>& vertices);
    void drawTriangles(const Vertex* vertices, size_t count);
    void fillRect(const Rect& rect, Rgba color);  // axis-aligned, design units

    // Redirects drawing into a target texture (design units map to its pixels, y up) until
    // endCapture. Captures do not nest.
    void beginCapture(Texture& target, Rgba clearColor);
    void endCapture();

    void present();
    // The current frame's pixels as RGBA rows, top row first.
    std::vector<std::uint8_t> readPixels(int& width, int& height);
    bool savePng(const std::string& path);

    // Appends every call made to SDL to `log` until it is detached (null).
    void setLog(DrawLog* log) { log_ = log; }
    // The SDL_Renderer*, for benchmarks that compare the engine with SDL used directly.
    void* sdlHandle() const { return renderer_; }
    bool isSoftware() const { return software_; }
    // Draws every call straight through SDL, blended, one SDL call per draw, as if the renderer
    // knew none of its shortcuts: for tests that check the shortcuts leave every pixel as it was.
    void setPlain(bool on) {
        flush();
        plain_ = on;
    }

private:
    Renderer() = default;
    float targetHeight() const;
    std::unique_ptr<Texture> wrap(void* sdlTexture, int width, int height);
    // Room for `count` vertices of triangles drawn with `texture` (null: solid) after everything
    // drawn so far; consecutive draws that share a texture and a blend mode go to SDL as one call.
    DrawVertex* queue(void* texture, bool blend, bool opaque, size_t count);
    void flush();
    void emitClear();
    // Called before each SDL draw: a clear held back is dropped when the draw covers the whole
    // target with opaque pixels, and made first otherwise.
    void beforeDraw(bool opaqueCover);
    bool coversTarget(float left, float top, float right, float bottom) const;  // target pixels
    bool quadCoversTarget(const DrawVertex* sixVertices) const;
    void drawSoftwareSolids(const DrawVertex* vertices, int count);
    static bool halvesOfRect(const DrawVertex* vertices, const int* t1, const int* t2, Rect& out);
    void addRect(const Rect& targetPixels, Rgba color);
    void flushRects();
    friend class Texture;
    void forget(const Texture& texture);  // before it is destroyed
    void logGeometry(void* texture, bool blend, bool opaque, const DrawVertex* vertices, int count,
                     const int* indices, int indexCount);

    void* renderer_ = nullptr;  // SDL_Renderer*
    void* surface_ = nullptr;   // SDL_Surface* of the software target
    int width_ = 0, height_ = 0;
    Texture* capture_ = nullptr;
    DrawLog* log_ = nullptr;
    bool software_ = false;
    bool plain_ = false;
    bool pendingClear_ = false;
    Rgba clearColor_{};

    std::vector<DrawVertex> batch_;  // kept from frame to frame: no allocation per draw
    size_t batchStart_ = 0;
    int batchCount_ = 0;  // draws in the batch
    void* batchTexture_ = nullptr;
    bool batchBlend_ = true, batchOpaque_ = true;
    std::vector<Rect> rects_;  // software: rectangles of one colour in a row, target pixels
    Rgba rectColor_{};
};

}  // namespace engine
