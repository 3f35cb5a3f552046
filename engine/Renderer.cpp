#include "engine/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "engine/Fonts.h"

namespace engine {

namespace {
SDL_Renderer* sdl(void* r) { return static_cast<SDL_Renderer*>(r); }
SDL_Texture* tex(const Texture& t, void* handle) {
    (void)t;
    return static_cast<SDL_Texture*>(handle);
}
SDL_Color toSdl(Rgba c) { return {c.r, c.g, c.b, c.a}; }
static_assert(sizeof(DrawVertex) == sizeof(SDL_Vertex) &&
              offsetof(DrawVertex, color) == offsetof(SDL_Vertex, color) &&
              offsetof(DrawVertex, u) == offsetof(SDL_Vertex, tex_coord));

bool allOpaque(const std::uint8_t* rgba, size_t pixels) {
    for (size_t i = 0; i < pixels; ++i)
        if (rgba[i * 4 + 3] != 255) return false;
    return true;
}

bool surfaceOpaque(SDL_Surface* s) {
    if (!SDL_ISPIXELFORMAT_ALPHA(s->format->format) && !s->format->palette) return true;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba) return false;
    bool opaque = true;
    for (int y = 0; y < rgba->h && opaque; ++y)
        opaque = allOpaque(static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                           static_cast<size_t>(rgba->w));
    SDL_FreeSurface(rgba);
    return opaque;
}
}  // namespace

std::unique_ptr<Texture> Renderer::wrap(void* handle, int width, int height) {
    if (!handle) return nullptr;
    SDL_SetTextureBlendMode(static_cast<SDL_Texture*>(handle), SDL_BLENDMODE_BLEND);
    std::unique_ptr<Texture> out(new Texture());
    out->owner_ = this;
    out->handle_ = handle;
    out->width_ = width;
    out->height_ = height;
    return out;
}

Texture::~Texture() {
    if (owner_) owner_->forget(*this);
    if (handle_) SDL_DestroyTexture(static_cast<SDL_Texture*>(handle_));
}

std::unique_ptr<Renderer> Renderer::createSoftware(int width, int height) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        std::fprintf(stderr, "quorvel: cannot make a %dx%d drawing surface: %s\n", width, height,
                     SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    if (!r) {
        std::fprintf(stderr, "quorvel: cannot start the software renderer: %s\n", SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    std::unique_ptr<Renderer> out(new Renderer());
    out->renderer_ = r;
    out->surface_ = surface;
    out->software_ = true;
    out->width_ = width;
    out->height_ = height;
    return out;
}

std::unique_ptr<Renderer> Renderer::createForWindow(void* window, int width, int height, bool vsync) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    auto* w = static_cast<SDL_Window*>(window);
    Uint32 flags =
        SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, flags);
    if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!r) {
        std::fprintf(stderr, "quorvel: cannot start a renderer: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_RenderSetLogicalSize(r, width, height);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    std::unique_ptr<Renderer> out(new Renderer());
    SDL_RendererInfo info;
    out->software_ = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    out->renderer_ = r;
    out->width_ = width;
    out->height_ = height;
    return out;
}

Renderer::~Renderer() {
    if (renderer_) SDL_DestroyRenderer(sdl(renderer_));
    if (surface_) SDL_FreeSurface(static_cast<SDL_Surface*>(surface_));
}

std::unique_ptr<Texture> Renderer::loadTexture(const std::string& file) {
    SDL_Surface* s = IMG_Load(file.c_str());
    if (!s) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(sdl(renderer_), s);
    int w = s->w, h = s->h;
    bool opaque = surfaceOpaque(s);
    SDL_FreeSurface(s);
    auto out = wrap(t, w, h);
    if (out) out->opaque_ = opaque;
    return out;
}

std::unique_ptr<Texture> Renderer::createPixels(int width, int height,
                                                const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Texture* t =
        SDL_CreateTexture(sdl(renderer_), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (t) SDL_UpdateTexture(t, nullptr, rgba.data(), width * 4);
    auto out = wrap(t, width, height);
    if (out) out->opaque_ = allOpaque(rgba.data(), static_cast<size_t>(width) * height);
    return out;
}

std::unique_ptr<Texture> Renderer::createTexture(const TextBitmap& bitmap) {
    return createPixels(bitmap.width, bitmap.height, bitmap.rgba);
}

std::unique_ptr<Texture> Renderer::createTarget(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Texture* t =
        SDL_CreateTexture(sdl(renderer_), SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height);
    return wrap(t, width, height);
}

float Renderer::targetHeight() const {
    return capture_ ? static_cast<float>(capture_->height_) : static_cast<float>(height_);
}

void Renderer::clear(Rgba c) {
    flush();
    SDL_SetRenderDrawColor(sdl(renderer_), c.r, c.g, c.b, c.a);
    SDL_RenderClear(sdl(renderer_));
    if (log_) log_->calls.push_back({.kind = DrawCall::Clear, .color = c});
}

void Renderer::drawTexture(const Texture& texture, const Affine& m, Size2 size, Rgba tint, bool flipX,
                           bool flipY) {
    if (tint.a == 0 || size.width == 0 || size.height == 0) return;
    SDL_Texture* t = tex(texture, texture.handle_);
    const float h = targetHeight();
    // An opaque picture drawn at full opacity replaces what is under it: no blending, which is
    // most of the cost of a large picture.
    const bool opaque = texture.opaque_ && tint.a == 255;
    const SDL_Color color = toSdl(tint);
    if (m.b == 0 && m.c == 0) {
        float x0 = m.tx, x1 = m.a * size.width + m.tx;
        float y0 = m.ty, y1 = m.d * size.height + m.ty;
        bool mirrorX = flipX != (x1 < x0), mirrorY = flipY != (y1 < y0);
        // Edges snap to whole pixels, each on its own, so that pieces laid side by side (the
        // slices of a panel) share their edges exactly: no seams, no doubled translucency.
        float left = std::round(std::fmin(x0, x1)), right = std::round(std::fmax(x0, x1));
        float top = std::round(h - std::fmax(y0, y1)), bottom = std::round(h - std::fmin(y0, y1));
        if (!software_) {
            // A GPU draws a quad as cheaply as a copy, and quads of one texture batch together.
            float u0 = mirrorX ? 1.f : 0.f, u1 = 1 - u0, v0 = mirrorY ? 1.f : 0.f, v1 = 1 - v0;
            DrawVertex q[4] = {{left, top, tint, u0, v0},
                               {right, top, tint, u1, v0},
                               {right, bottom, tint, u1, v1},
                               {left, bottom, tint, u0, v1}};
            DrawVertex* out = queue(t, !opaque, opaque, 6);
            for (int i : {0, 1, 2, 0, 2, 3}) *out++ = q[i];
            return;
        }
        // The software renderer copies several times faster than it draws geometry.
        flush();
        int flip = (mirrorX ? SDL_FLIP_HORIZONTAL : 0) | (mirrorY ? SDL_FLIP_VERTICAL : 0);
        SDL_FRect dst{left, top, right - left, bottom - top};
        SDL_SetTextureBlendMode(t, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_SetTextureColorMod(t, tint.r, tint.g, tint.b);
        SDL_SetTextureAlphaMod(t, tint.a);
        SDL_RenderCopyExF(sdl(renderer_), t, nullptr, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        if (log_)
            log_->calls.push_back({.kind = DrawCall::Copy,
                                   .texture = t,
                                   .blend = !opaque,
                                   .opaque = opaque,
                                   .color = tint,
                                   .x = dst.x,
                                   .y = dst.y,
                                   .w = dst.w,
                                   .h = dst.h,
                                   .flip = flip});
        return;
    }
    float u0 = flipX ? 1.f : 0.f, u1 = 1.f - u0;
    float vTop = flipY ? 1.f : 0.f, vBottom = 1.f - vTop;
    Point2 corners[4] = {m.apply({0, 0}), m.apply({size.width, 0}), m.apply({size.width, size.height}),
                         m.apply({0, size.height})};
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {vBottom, vBottom, vTop, vTop};
    DrawVertex* out = queue(t, !opaque, opaque, 6);
    for (int i : {0, 1, 2, 0, 2, 3})
        *out++ = {corners[i].x, h - corners[i].y, {color.r, color.g, color.b, color.a}, us[i], vs[i]};
}

DrawVertex* Renderer::queue(void* texture, bool blend, bool opaque, size_t count) {
    if (batchCount_ > 0 && (texture != batchTexture_ || blend != batchBlend_)) flush();
    if (batchCount_ == 0) {
        batchTexture_ = texture;
        batchBlend_ = blend;
        batchOpaque_ = true;
        batchStart_ = batch_.size();
    }
    batchOpaque_ = batchOpaque_ && opaque;
    ++batchCount_;
    size_t at = batch_.size();
    batch_.resize(at + count);
    return &batch_[at];
}

void Renderer::flush() {
    if (batchCount_ == 0) return;
    batchCount_ = 0;
    auto* t = static_cast<SDL_Texture*>(batchTexture_);
    const SDL_BlendMode mode = batchBlend_ ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
    if (t) {
        SDL_SetTextureBlendMode(t, mode);
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
    } else {
        SDL_SetRenderDrawBlendMode(sdl(renderer_), mode);
    }
    const DrawVertex* v = batch_.data() + batchStart_;
    const int count = static_cast<int>(batch_.size() - batchStart_);
    SDL_RenderGeometry(sdl(renderer_), t, reinterpret_cast<const SDL_Vertex*>(v), count, nullptr, 0);
    if (!t) SDL_SetRenderDrawBlendMode(sdl(renderer_), SDL_BLENDMODE_BLEND);
    logGeometry(t, batchBlend_, batchOpaque_, v, count, nullptr, 0);
    batch_.clear();
}

void Renderer::logGeometry(void* texture, bool blend, bool opaque, const DrawVertex* v, int count,
                           const int* indices, int indexCount) {
    if (!log_) return;
    DrawCall call{.kind = DrawCall::Geometry, .texture = texture, .blend = blend, .opaque = opaque};
    call.firstVertex = static_cast<int>(log_->vertices.size());
    call.vertexCount = count;
    call.firstIndex = static_cast<int>(log_->indices.size());
    call.indexCount = indexCount;
    log_->vertices.insert(log_->vertices.end(), v, v + count);
    if (indices) log_->indices.insert(log_->indices.end(), indices, indices + indexCount);
    log_->calls.push_back(call);
}

void Renderer::drawTriangles(const std::vector<Vertex>& vertices) {
    drawTriangles(vertices.data(), vertices.size());
}

void Renderer::drawTriangles(const Vertex* vertices, size_t count) {
    count -= count % 3;
    if (count == 0) return;
    const float h = targetHeight();
    bool opaque = true;
    for (size_t i = 0; i < count; ++i) opaque = opaque && vertices[i].color.a == 255;
    DrawVertex* out = queue(nullptr, !opaque, opaque, count);
    for (size_t i = 0; i < count; ++i)
        out[i] = {vertices[i].position.x, h - vertices[i].position.y, vertices[i].color, 0, 0};
}

void Renderer::fillRect(const Rect& r, Rgba c) {
    if (c.a == 0) return;
    const float h = targetHeight();
    float left = std::round(r.x), right = std::round(r.x + r.width);
    float top = std::round(h - (r.y + r.height)), bottom = std::round(h - r.y);
    const bool opaque = c.a == 255;
    if (!software_) {
        DrawVertex q[4] = {
            {left, top, c, 0, 0}, {right, top, c, 0, 0}, {right, bottom, c, 0, 0}, {left, bottom, c, 0, 0}};
        DrawVertex* out = queue(nullptr, !opaque, opaque, 6);
        for (int i : {0, 1, 2, 0, 2, 3}) *out++ = q[i];
        return;
    }
    flush();
    SDL_SetRenderDrawColor(sdl(renderer_), c.r, c.g, c.b, c.a);
    // Opaque fills skip blending, which is most of their cost on the software renderer.
    SDL_SetRenderDrawBlendMode(sdl(renderer_), opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_FRect dst{left, top, right - left, bottom - top};
    SDL_RenderFillRectF(sdl(renderer_), &dst);
    SDL_SetRenderDrawBlendMode(sdl(renderer_), SDL_BLENDMODE_BLEND);
    if (log_)
        log_->calls.push_back({.kind = DrawCall::Fill,
                               .blend = !opaque,
                               .opaque = opaque,
                               .color = c,
                               .x = dst.x,
                               .y = dst.y,
                               .w = dst.w,
                               .h = dst.h});
}

void Renderer::beginCapture(Texture& target, Rgba clearColor) {
    flush();
    capture_ = &target;
    SDL_SetRenderTarget(sdl(renderer_), static_cast<SDL_Texture*>(target.handle_));
    SDL_SetRenderDrawColor(sdl(renderer_), clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    SDL_RenderClear(sdl(renderer_));
    if (log_) {
        log_->calls.push_back({.kind = DrawCall::Target, .texture = target.handle_});
        log_->calls.push_back({.kind = DrawCall::Clear, .color = clearColor});
    }
}

void Renderer::endCapture() {
    flush();
    SDL_SetRenderTarget(sdl(renderer_), nullptr);
    capture_ = nullptr;
    if (log_) log_->calls.push_back({.kind = DrawCall::Target});
}

void Renderer::forget(const Texture& texture) {
    if (batchCount_ > 0 && batchTexture_ == texture.handle_) flush();
}

void Renderer::present() {
    flush();
    SDL_RenderPresent(sdl(renderer_));
}

std::vector<std::uint8_t> Renderer::readPixels(int& width, int& height) {
    flush();
    width = width_;
    height = height_;
    std::vector<std::uint8_t> out(static_cast<size_t>(width) * height * 4);
    SDL_Rect all{0, 0, width, height};
    if (SDL_RenderReadPixels(sdl(renderer_), &all, SDL_PIXELFORMAT_RGBA32, out.data(), width * 4) != 0)
        out.clear();
    return out;
}

bool Renderer::savePng(const std::string& path) {
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels = readPixels(w, h);
    if (pixels.empty()) return false;
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

}  // namespace engine
