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

private:
    friend class Renderer;
    Texture(Renderer* owner, void* sdlTexture, int width, int height, bool opaque);
    void* handle_ = nullptr;  // SDL_Texture*
    Renderer* owner_ = nullptr;
    int width_ = 0, height_ = 0;
    bool opaque_ = false;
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
    // endCapture, which returns to what was drawn into before: captures nest.
    void beginCapture(Texture& target, Rgba clearColor);
    void endCapture();
    // Reads a target back (slow: for a capture that is then kept) and marks it opaque, so that it
    // is copied unblended, when every pixel's alpha is at least `enough`. Returns whether it is.
    bool findOpacity(Texture& target, std::uint8_t enough = 255);

    void present();
    // The current frame's pixels as RGBA rows, top row first.
    std::vector<std::uint8_t> readPixels(int& width, int& height);
    bool savePng(const std::string& path);

    // The software renderer (the test device's, or a window's when no GPU is found): it copies
    // pictures far faster than it fills shapes or draws them as geometry.
    bool isSoftware() const;

private:
    struct Impl;  // SDL's state, the batch, the software fills, the observer (Renderer.cpp)
    explicit Renderer(std::unique_ptr<Impl> impl);
    friend class Texture;
    friend struct DrawProbe;
    std::unique_ptr<Impl> impl_;
    int width_ = 0, height_ = 0;
};

}  // namespace engine
