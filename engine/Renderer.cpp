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

int Renderer::maxTextureSide() const {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdl(renderer_), &info) != 0) return 0;
    if (info.max_texture_width <= 0 || info.max_texture_height <= 0) return 0;
    return std::min(info.max_texture_width, info.max_texture_height);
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

Size2 Renderer::targetSize() const {
    return capture_ ? Size2{static_cast<float>(capture_->width_), static_cast<float>(capture_->height_)}
                    : Size2{static_cast<float>(width_), static_cast<float>(height_)};
}

bool Renderer::offTarget(const Rect& b) const {
    if (plain_) return false;
    // Two pixels to spare: SDL cuts coordinates toward zero, and a fill is at least a pixel wide.
    const Size2 t = targetSize();
    const float m = 2;
    return b.x + b.width < -m || b.y + b.height < -m || b.x > t.width + m || b.y > t.height + m;
}

namespace {
Rect boxAround(const Point2* p, size_t n) {
    float minX = p[0].x, maxX = minX, minY = p[0].y, maxY = minY;
    for (size_t i = 1; i < n; ++i) {
        minX = std::min(minX, p[i].x), maxX = std::max(maxX, p[i].x);
        minY = std::min(minY, p[i].y), maxY = std::max(maxY, p[i].y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}
}  // namespace

void Renderer::clear(Rgba c) {
    flush();
    // Held back until the first draw: when that draw covers the whole target with opaque
    // pixels (a full-screen background), clearing first would only be painted over.
    pendingClear_ = true;
    clearColor_ = c;
}

void Renderer::emitClear() {
    if (!pendingClear_) return;
    pendingClear_ = false;
    const Rgba c = clearColor_;
    SDL_SetRenderDrawColor(sdl(renderer_), c.r, c.g, c.b, c.a);
    SDL_RenderClear(sdl(renderer_));
    if (log_) log_->calls.push_back({.kind = DrawCall::Clear, .color = c});
}

bool Renderer::coversTarget(float left, float top, float right, float bottom) const {
    const Size2 t = targetSize();
    return !plain_ && left <= 0 && top <= 0 && right >= t.width && bottom >= t.height;
}

// Whether the first six vertices are two triangles making an upright rectangle over the whole
// target (corners a, b, c and a, c, d, as every quad is queued).
bool Renderer::quadCoversTarget(const DrawVertex* v) const {
    if (!(v[0].x == v[3].x && v[0].y == v[3].y && v[2].x == v[4].x && v[2].y == v[4].y)) return false;
    const DrawVertex &a = v[0], &b = v[1], &c = v[2], &d = v[5];
    const bool upright = (a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y) ||
                         (a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x);
    return upright &&
           coversTarget(std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y));
}

void Renderer::beforeDraw(bool opaqueCover) {
    if (!pendingClear_) return;
    if (opaqueCover) {
        pendingClear_ = false;
    } else {
        emitClear();
    }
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
        if (offTarget({left, h - bottom, right - left, bottom - top})) return;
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
        beforeDraw(opaque && coversTarget(left, top, right, bottom));
        SDL_SetTextureBlendMode(t, opaque && !plain_ ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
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
    if (offTarget(boxAround(corners, 4))) return;
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {vBottom, vBottom, vTop, vTop};
    DrawVertex* out = queue(t, !opaque, opaque, 6);
    for (int i : {0, 1, 2, 0, 2, 3})
        *out++ = {corners[i].x, h - corners[i].y, {color.r, color.g, color.b, color.a}, us[i], vs[i]};
}

DrawVertex* Renderer::queue(void* texture, bool blend, bool opaque, size_t count) {
    blend = blend || plain_;
    if (batchCount_ > 0 && (plain_ || texture != batchTexture_ || blend != batchBlend_)) flush();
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
    beforeDraw(!batchBlend_ && count >= 6 && quadCoversTarget(v));
    if (software_ && !t && !plain_) {
        drawSoftwareSolids(v, count);
        SDL_SetRenderDrawBlendMode(sdl(renderer_), SDL_BLENDMODE_BLEND);
        batch_.clear();
        return;
    }
    SDL_RenderGeometry(sdl(renderer_), t, reinterpret_cast<const SDL_Vertex*>(v), count, nullptr, 0);
    if (!t) SDL_SetRenderDrawBlendMode(sdl(renderer_), SDL_BLENDMODE_BLEND);
    logGeometry(t, batchBlend_, batchOpaque_, v, count, nullptr, 0);
    batch_.clear();
}

// SDL's software renderer takes two solid triangles in a row that make an upright rectangle of one
// colour as a rectangle fill, blended even when opaque, and draws every other triangle on its own,
// blended through a temporary surface. Making the same choices here keeps every pixel as it was,
// while opaque rectangles and triangles replace their pixels instead of blending them, rectangles
// of one colour in a row go to SDL as one fill, and two opaque triangles in a row that SDL would
// draw as the halves of an upright rectangle (their corners on whole pixels, as SDL takes them)
// become the fill of exactly those pixels.
void Renderer::drawSoftwareSolids(const DrawVertex* v, int count) {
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
    auto draw = [&](const int* k) {
        flushRects();
        const bool opaque = v[k[0]].color.a == 255 && v[k[1]].color.a == 255 && v[k[2]].color.a == 255;
        SDL_Vertex t[3];
        for (int i = 0; i < 3; ++i) t[i] = reinterpret_cast<const SDL_Vertex&>(v[k[i]]);
        SDL_SetRenderDrawBlendMode(sdl(renderer_), opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        SDL_RenderGeometry(sdl(renderer_), nullptr, t, 3, nullptr, 0);
        logGeometry(nullptr, !opaque, opaque, reinterpret_cast<const DrawVertex*>(t), 3, nullptr, 0);
    };
    auto release = [&] {
        if (held[0] != -1) draw(held);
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
}

// Whether two opaque triangles of one colour, with their corners cut to whole pixels as SDL's
// rasteriser cuts them, are the two halves of an upright rectangle split along a diagonal; `out`
// is then the rectangle, whose pixels are exactly those the two triangles cover.
bool Renderer::halvesOfRect(const DrawVertex* v, const int* t1, const int* t2, Rect& out) {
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

void Renderer::addRect(const Rect& rect, Rgba color) {
    if (!rects_.empty() && !(rectColor_ == color)) flushRects();
    rectColor_ = color;
    rects_.push_back(rect);
}

void Renderer::flushRects() {
    if (rects_.empty()) return;
    const Rgba c = rectColor_;
    SDL_SetRenderDrawColor(sdl(renderer_), c.r, c.g, c.b, c.a);
    SDL_SetRenderDrawBlendMode(sdl(renderer_), c.a == 255 ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    static_assert(sizeof(Rect) == sizeof(SDL_FRect));
    SDL_RenderFillRectsF(sdl(renderer_), reinterpret_cast<const SDL_FRect*>(rects_.data()),
                         static_cast<int>(rects_.size()));
    if (log_) {
        DrawCall call{.kind = DrawCall::Fill, .blend = c.a != 255, .opaque = c.a == 255, .color = c};
        call.firstVertex = static_cast<int>(log_->vertices.size());
        call.vertexCount = static_cast<int>(rects_.size() * 2);
        for (const Rect& r : rects_) {
            log_->vertices.push_back({r.x, r.y, c, 0, 0});
            log_->vertices.push_back({r.x + r.width, r.y + r.height, c, 0, 0});
        }
        log_->calls.push_back(call);
    }
    rects_.clear();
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
    float minX = vertices[0].position.x, maxX = minX, minY = vertices[0].position.y, maxY = minY;
    for (size_t i = 1; i < count; ++i) {
        const Point2 p = vertices[i].position;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    if (offTarget({minX, minY, maxX - minX, maxY - minY})) return;
    bool opaque = true;
    for (size_t i = 0; i < count; ++i) opaque = opaque && vertices[i].color.a == 255;
    DrawVertex* out = queue(nullptr, !opaque, opaque, count);
    for (size_t i = 0; i < count; ++i)
        out[i] = {vertices[i].position.x, h - vertices[i].position.y, vertices[i].color, 0, 0};
}

void Renderer::fillRect(const Rect& r, Rgba c) {
    if (c.a == 0 || offTarget(r)) return;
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
    beforeDraw(opaque && coversTarget(left, top, right, bottom));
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
    emitClear();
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
    emitClear();
    SDL_RenderPresent(sdl(renderer_));
}

std::vector<std::uint8_t> Renderer::readPixels(int& width, int& height) {
    flush();
    emitClear();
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
