/*
 * Turns drawing calls in coordinates whose y runs up into SDL calls, whose y runs down. On a GPU
 * pictures, rectangles and triangles become vertices in one batch, which grows while texture and
 * blend mode stay the same; the software renderer gets upright pictures and rectangles as direct
 * copies and fills instead. Direct draws, target switches, reading back and presenting first flush
 * the batch, which keeps the order of drawing. A clear is held until something is drawn or the
 * pixels are needed. Captures nest on a stack, and an observer can be told of the calls made.
 */
#include "engine/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>

#include "engine/CopyCache.h"
#include "engine/DrawLog.h"
#include "engine/Fonts.h"
#include "engine/Log.h"
#include "engine/SoftwareFills.h"

namespace engine {

namespace {
SDL_Color toSdl(Rgba c) { return {c.r, c.g, c.b, c.a}; }
// flush() hands DrawVertex memory to SDL as SDL_Vertex without converting it, so the size and the
// offsets of colour and texture coordinates must agree.
static_assert(sizeof(DrawVertex) == sizeof(SDL_Vertex) &&
              offsetof(DrawVertex, color) == offsetof(SDL_Vertex, color) &&
              offsetof(DrawVertex, u) == offsetof(SDL_Vertex, tex_coord));

// `enough` is the lowest alpha that still counts as opaque; with 250, a pixel of alpha 249 makes
// the answer false. No pixels at all gives true.
bool allOpaque(const std::uint8_t* rgba, size_t pixels, std::uint8_t enough = 255) {
    for (size_t i = 0; i < pixels; ++i)
        if (rgba[i * 4 + 3] < enough) return false;
    return true;
}

bool surfaceOpaque(SDL_Surface* s) {
    // A format without alpha needs no look at its pixels. A palette does, because its entries may
    // be transparent even though the format has no alpha channel.
    if (!SDL_ISPIXELFORMAT_ALPHA(s->format->format) && !s->format->palette) return true;
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    // False is the answer that cannot spoil the picture: it only costs blending, while a wrong
    // true would paint transparent parts solid.
    if (!rgba) return false;
    bool opaque = true;
    for (int y = 0; y < rgba->h && opaque; ++y)
        opaque = allOpaque(static_cast<const std::uint8_t*>(rgba->pixels) + y * rgba->pitch,
                           static_cast<size_t>(rgba->w));
    SDL_FreeSurface(rgba);
    return opaque;
}
}  // namespace

struct Renderer::Impl {
    // Members are set up in the order they are declared, so observer already has its null when
    // fills is built from it.
    Impl(SDL_Renderer* r, int w, int h) : renderer(r), width(w), height(h), fills(r, observer), copies(r) {}

    SDL_Renderer* renderer;
    SDL_Surface* surface = nullptr;  // the software target
    int width, height;
    Texture* capture = nullptr;
    std::vector<Texture*> outerCaptures;  // what endCapture returns to
    DrawObserver* observer = nullptr;
    bool software = false;
    // Turns shortcuts off: culling, dropping a covered clear, merging draws, kept copies, the
    // separate path for solid triangles, and unblended drawing of opaque pictures and triangles.
    bool plain = false;
    bool pendingClear = false;
    Rgba clearColor{};

    std::vector<DrawVertex> batch;  // kept from frame to frame: no allocation per draw
    size_t batchStart = 0;
    int batchCount = 0;  // draws in the batch
    void* batchTexture = nullptr;
    // batchBlend is part of what decides whether a draw can join the batch; batchOpaque only goes
    // into the report. They can both be true in plain mode, where opaque draws are blended too.
    bool batchBlend = true, batchOpaque = true;
    SoftwareFills fills;

    CopyCache copies;  // software: pictures stretched and tinted as they are copied
    bool keepCopies = true;

    float targetHeight() const { return static_cast<float>(capture ? capture->height() : height); }
    Size2 targetSize() const {
        return capture ? Size2{static_cast<float>(capture->width()), static_cast<float>(capture->height())}
                       : Size2{static_cast<float>(width), static_cast<float>(height)};
    }
    bool coversTarget(float left, float top, float right, float bottom) const;  // target pixels
    // Whether the first six vertices are two triangles making an upright rectangle over the whole
    // target (corners a, b, c and a, c, d, as every quad is queued).
    bool quadCoversTarget(const DrawVertex* sixVertices) const;
    // Room for `count` vertices of triangles drawn with `texture` (null: solid) after everything
    // drawn so far; consecutive draws that share a texture and a blend mode go to SDL as one call.
    DrawVertex* queue(void* texture, bool blend, bool opaque, size_t count);
    void flush();
    void emitClear();
    // Called before each SDL draw: a clear held back is dropped when the draw covers the whole
    // target with opaque pixels, and made first otherwise.
    void beforeDraw(bool opaqueCover);
    // Queued vertices refer to the texture by its bare handle, so they have to be drawn while it
    // still exists.
    void forget(void* texture) {  // before it is destroyed
        if (batchCount > 0 && batchTexture == texture) flush();
        copies.forget(texture);
    }
    void report(const DrawCall& call, const DrawVertex* vertices = nullptr) {
        if (observer) observer->drawn(call, vertices, nullptr);
    }
};

Renderer::Renderer(std::unique_ptr<Impl> impl)
    : impl_(std::move(impl)), width_(impl_->width), height_(impl_->height) {}

bool Renderer::isSoftware() const { return impl_->software; }

Texture::Texture(Renderer* owner, void* handle, int width, int height, bool opaque)
    : handle_(handle), owner_(owner), width_(width), height_(height), opaque_(opaque) {
    SDL_SetTextureBlendMode(static_cast<SDL_Texture*>(handle), SDL_BLENDMODE_BLEND);
}

// Calls into the owner, so a texture has to be destroyed before its renderer. The handle is
// forgotten first, as that may still draw with it.
Texture::~Texture() {
    if (owner_) owner_->impl_->forget(handle_);
    if (handle_) SDL_DestroyTexture(static_cast<SDL_Texture*>(handle_));
}

std::unique_ptr<Renderer> Renderer::createSoftware(int width, int height) {
    // SDL reads this hint when a texture is created, so it is set before there can be one.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        logFormatted("cannot make a %dx%d drawing surface: %s", width, height, SDL_GetError());
        return nullptr;
    }
    SDL_Renderer* r = SDL_CreateSoftwareRenderer(surface);
    if (!r) {
        logFormatted("cannot start the software renderer: %s", SDL_GetError());
        SDL_FreeSurface(surface);
        return nullptr;
    }
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    auto impl = std::make_unique<Impl>(r, width, height);
    impl->surface = surface;
    impl->software = true;
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

std::unique_ptr<Renderer> Renderer::createForWindow(void* window, int width, int height, bool vsync) {
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    auto* w = static_cast<SDL_Window*>(window);
    Uint32 flags =
        SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | (vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, flags);
    // The second attempt accepts SDL's software renderer and no longer asks for vsync.
    if (!r) r = SDL_CreateRenderer(w, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!r) {
        logFormatted("cannot start a renderer: %s", SDL_GetError());
        return nullptr;
    }
    // Drawing goes on in width by height units whatever size the window has; SDL scales the result
    // to fit.
    SDL_RenderSetLogicalSize(r, width, height);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    auto impl = std::make_unique<Impl>(r, width, height);
    SDL_RendererInfo info;
    // SDL is asked what it really gave, since this flag chooses between direct copies and batched
    // quads in drawTexture() and fillRect().
    impl->software = SDL_GetRendererInfo(r, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    return std::unique_ptr<Renderer>(new Renderer(std::move(impl)));
}

Renderer::~Renderer() {
    // The renderer goes first because a software one draws into the surface.
    SDL_DestroyRenderer(impl_->renderer);
    if (impl_->surface) SDL_FreeSurface(impl_->surface);
}

std::unique_ptr<Texture> Renderer::loadTexture(const std::string& file) {
    SDL_Surface* s = IMG_Load(file.c_str());
    if (!s) return nullptr;
    SDL_Texture* t = SDL_CreateTextureFromSurface(impl_->renderer, s);
    int w = s->w, h = s->h;
    // Opacity is found from the surface, while its pixels are still at hand; drawTexture() later
    // uses it to skip blending.
    bool opaque = surfaceOpaque(s);
    SDL_FreeSurface(s);
    if (!t) return nullptr;
    return std::unique_ptr<Texture>(new Texture(this, t, w, h, opaque));
}

int Renderer::maxTextureSide() const {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(impl_->renderer, &info) != 0) return 0;
    // Zero means that no limit is known, not that textures are impossible.
    if (info.max_texture_width <= 0 || info.max_texture_height <= 0) return 0;
    return std::min(info.max_texture_width, info.max_texture_height);
}

// `rgba` must hold width * height * 4 bytes in rows without padding: 8192 bytes for a 64x32
// picture.
std::unique_ptr<Texture> Renderer::createPixels(int width, int height,
                                                const std::vector<std::uint8_t>& rgba) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Texture* t =
        SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, width, height);
    if (!t) return nullptr;
    SDL_UpdateTexture(t, nullptr, rgba.data(), width * 4);
    const bool opaque = allOpaque(rgba.data(), static_cast<size_t>(width) * height);
    return std::unique_ptr<Texture>(new Texture(this, t, width, height, opaque));
}

std::unique_ptr<Texture> Renderer::createTexture(const TextBitmap& bitmap) {
    return createPixels(bitmap.width, bitmap.height, bitmap.rgba);
}

std::unique_ptr<Texture> Renderer::createTarget(int width, int height) {
    if (width <= 0 || height <= 0) return nullptr;
    SDL_Texture* t =
        SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, width, height);
    if (!t) return nullptr;
    // A target starts as not opaque, since what will be drawn into it is not known; findOpacity()
    // can change that after a capture.
    return std::unique_ptr<Texture>(new Texture(this, t, width, height, false));
}

Size2 Renderer::targetSize() const { return impl_->targetSize(); }

// Takes a box in the engine's coordinates, y up. On a target 800 wide, a box starting at x 802 is
// still drawn and one starting at 803 is skipped.
bool Renderer::offTarget(const Rect& b) const {
    if (impl_->plain) return false;
    // Two pixels to spare: SDL cuts coordinates toward zero, and a fill is at least a pixel wide.
    const Size2 t = impl_->targetSize();
    const float m = 2;
    return b.x + b.width < -m || b.y + b.height < -m || b.x > t.width + m || b.y > t.height + m;
}

namespace {
// Needs at least one point, since the first one starts the minimum and maximum.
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
    // Draws queued before the clear must not end up on top of it.
    impl_->flush();
    // Held back until the first draw: when that draw covers the whole target with opaque
    // pixels (a full-screen background), clearing first would only be painted over.
    impl_->pendingClear = true;
    impl_->clearColor = c;
}

// Changes SDL's draw colour, so a caller that needs its own colour has to set it after this.
void Renderer::Impl::emitClear() {
    if (!pendingClear) return;
    pendingClear = false;
    const Rgba c = clearColor;
    SDL_SetRenderDrawColor(renderer, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer);
    report({.kind = DrawCall::Clear, .color = c});
}

bool Renderer::Impl::coversTarget(float left, float top, float right, float bottom) const {
    const Size2 t = targetSize();
    return !plain && left <= 0 && top <= 0 && right >= t.width && bottom >= t.height;
}

bool Renderer::Impl::quadCoversTarget(const DrawVertex* v) const {
    // The two triangles must share the corners a and c, otherwise the six vertices are not a quad
    // in the queued order.
    if (!(v[0].x == v[3].x && v[0].y == v[3].y && v[2].x == v[4].x && v[2].y == v[4].y)) return false;
    const DrawVertex &a = v[0], &b = v[1], &c = v[2], &d = v[5];
    // Both directions of winding are accepted. For (0,0), (800,0), (800,600), (0,600) the second
    // line holds. A rotated quad is refused, because its bounding box could cover the target while
    // its corners leave parts bare.
    const bool upright = (a.x == b.x && b.y == c.y && c.x == d.x && d.y == a.y) ||
                         (a.y == b.y && b.x == c.x && c.y == d.y && d.x == a.x);
    return upright &&
           coversTarget(std::min(a.x, c.x), std::min(a.y, c.y), std::max(a.x, c.x), std::max(a.y, c.y));
}

void Renderer::Impl::beforeDraw(bool opaqueCover) {
    if (!pendingClear) return;
    if (opaqueCover) {
        pendingClear = false;
    } else {
        emitClear();
    }
}

void Renderer::drawTexture(const Texture& texture, const Affine& m, Size2 size, Rgba tint, bool flipX,
                           bool flipY) {
    if (tint.a == 0 || size.width == 0 || size.height == 0) return;
    Impl& s = *impl_;
    auto* t = static_cast<SDL_Texture*>(texture.handle_);
    const float h = s.targetHeight();
    // An opaque picture drawn at full opacity replaces what is under it: no blending, which is
    // most of the cost of a large picture.
    const bool opaque = texture.opaque_ && tint.a == 255;
    const SDL_Color color = toSdl(tint);
    // Without rotation or skew the picture stays an upright rectangle and can take the cheaper
    // path. Scales may still be negative here.
    if (m.b == 0 && m.c == 0) {
        float x0 = m.tx, x1 = m.a * size.width + m.tx;
        float y0 = m.ty, y1 = m.d * size.height + m.ty;
        // A negative scale mirrors as a flip does, and the two cancel: flipX with m.a = -1 gives
        // mirrorX false.
        bool mirrorX = flipX != (x1 < x0), mirrorY = flipY != (y1 < y0);
        // Edges snap to whole pixels, each on its own, so that pieces laid side by side (the
        // slices of a panel) share their edges exactly: no seams, no doubled translucency.
        float left = std::round(std::fmin(x0, x1)), right = std::round(std::fmax(x0, x1));
        // The vertical turn swaps the edges: on a target 600 high, a picture from y 100 to y 150
        // gets top 450 and bottom 500.
        float top = std::round(h - std::fmax(y0, y1)), bottom = std::round(h - std::fmin(y0, y1));
        if (offTarget({left, h - bottom, right - left, bottom - top})) return;
        if (!s.software) {
            // A GPU draws a quad as cheaply as a copy, and quads of one texture batch together.
            float u0 = mirrorX ? 1.f : 0.f, u1 = 1 - u0, v0 = mirrorY ? 1.f : 0.f, v1 = 1 - v0;
            DrawVertex q[4] = {{left, top, tint, u0, v0},
                               {right, top, tint, u1, v0},
                               {right, bottom, tint, u1, v1},
                               {left, bottom, tint, u0, v1}};
            DrawVertex* out = s.queue(t, !opaque, opaque, 6);
            for (int i : {0, 1, 2, 0, 2, 3}) *out++ = q[i];
            return;
        }
        // The software renderer copies several times faster than it draws geometry.
        s.flush();
        int flip = (mirrorX ? SDL_FLIP_HORIZONTAL : 0) | (mirrorY ? SDL_FLIP_VERTICAL : 0);
        SDL_FRect dst{left, top, right - left, bottom - top};
        Rgba mod = tint;
        if (s.keepCopies && !s.plain)
            if (void* kept =
                    s.copies.find(t, texture.width_, texture.height_, static_cast<int>(dst.w),
                                  static_cast<int>(dst.h), tint, s.capture ? s.capture->handle_ : nullptr)) {
                t = static_cast<SDL_Texture*>(kept);
                // The tint is already in the kept copy. Applying it again would darken twice,
                // taking a channel of 255 tinted by 128 to about 64.
                mod = {255, 255, 255, 255};
            }
        s.beforeDraw(opaque && s.coversTarget(left, top, right, bottom));
        SDL_SetTextureBlendMode(t, opaque && !s.plain ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
        // SDL keeps blend mode and modulation on the texture from one draw to the next, so each
        // copy sets them anew.
        SDL_SetTextureColorMod(t, mod.r, mod.g, mod.b);
        SDL_SetTextureAlphaMod(t, mod.a);
        SDL_RenderCopyExF(s.renderer, t, nullptr, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        s.report({.kind = DrawCall::Copy,
                  .texture = t,
                  .blend = !opaque,
                  .opaque = opaque,
                  .color = mod,
                  .x = dst.x,
                  .y = dst.y,
                  .w = dst.w,
                  .h = dst.h,
                  .flip = flip});
        return;
    }
    float u0 = flipX ? 1.f : 0.f, u1 = 1.f - u0;
    float vTop = flipY ? 1.f : 0.f, vBottom = 1.f - vTop;
    // Corners run from the origin around the picture with y up, so the first two lie on its bottom
    // edge and take vBottom, which is 1 unless flipped. Unlike the upright path, nothing is
    // rounded to whole pixels.
    Point2 corners[4] = {m.apply({0, 0}), m.apply({size.width, 0}), m.apply({size.width, size.height}),
                         m.apply({0, size.height})};
    if (offTarget(boxAround(corners, 4))) return;
    const float us[4] = {u0, u1, u1, u0}, vs[4] = {vBottom, vBottom, vTop, vTop};
    DrawVertex* out = s.queue(t, !opaque, opaque, 6);
    for (int i : {0, 1, 2, 0, 2, 3})
        *out++ = {corners[i].x, h - corners[i].y, {color.r, color.g, color.b, color.a}, us[i], vs[i]};
}

// The pointer returned holds only until the next queue() or flush(), since growing the vector may
// move it. The caller must fill all `count` vertices before either.
DrawVertex* Renderer::Impl::queue(void* texture, bool blend, bool opaque, size_t count) {
    blend = blend || plain;
    // A change of texture or blend mode closes the batch. Two opaque draws of one texture make one
    // SDL call; a translucent draw of it between them makes three.
    if (batchCount > 0 && (plain || texture != batchTexture || blend != batchBlend)) flush();
    if (batchCount == 0) {
        batchTexture = texture;
        batchBlend = blend;
        batchOpaque = true;
        batchStart = batch.size();
    }
    batchOpaque = batchOpaque && opaque;
    ++batchCount;
    size_t at = batch.size();
    batch.resize(at + count);
    return &batch[at];
}

void Renderer::Impl::flush() {
    if (batchCount == 0) return;
    batchCount = 0;
    auto* t = static_cast<SDL_Texture*>(batchTexture);
    const SDL_BlendMode mode = batchBlend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
    if (t) {
        SDL_SetTextureBlendMode(t, mode);
        // The vertices carry the tint, so modulation left over from a direct copy is reset to
        // white.
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
    } else {
        SDL_SetRenderDrawBlendMode(renderer, mode);
    }
    const DrawVertex* v = batch.data() + batchStart;
    const int count = static_cast<int>(batch.size() - batchStart);
    // Testing the first quad is enough: an unblended batch holds opaque draws only, and later
    // triangles just paint over a target already covered.
    beforeDraw(!batchBlend && count >= 6 && quadCoversTarget(v));
    if (software && !t && !plain) {
        fills.draw(v, count);
        batch.clear();
        return;
    }
    SDL_RenderGeometry(renderer, t, reinterpret_cast<const SDL_Vertex*>(v), count, nullptr, 0);
    // Blending is the state the renderer was created with, so it is put back after a solid batch.
    if (!t) SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    report({.kind = DrawCall::Geometry,
            .texture = t,
            .blend = batchBlend,
            .opaque = batchOpaque,
            .vertexCount = count},
           v);
    // Emptied last, because `v` points into the batch while SDL and the observer read it.
    batch.clear();
}

void Renderer::drawTriangles(const std::vector<Vertex>& vertices) {
    drawTriangles(vertices.data(), vertices.size());
}

void Renderer::drawTriangles(const Vertex* vertices, size_t count) {
    // Vertices that do not complete a triangle are dropped: 8 become 6. Past the next line there
    // are at least three, so vertices[0] can be read.
    count -= count % 3;
    if (count == 0) return;
    const float h = impl_->targetHeight();
    float minX = vertices[0].position.x, maxX = minX, minY = vertices[0].position.y, maxY = minY;
    for (size_t i = 1; i < count; ++i) {
        const Point2 p = vertices[i].position;
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    }
    if (offTarget({minX, minY, maxX - minX, maxY - minY})) return;
    // One translucent vertex makes the whole call blended, since colours run smoothly between the
    // corners of a triangle.
    bool opaque = true;
    for (size_t i = 0; i < count; ++i) opaque = opaque && vertices[i].color.a == 255;
    DrawVertex* out = impl_->queue(nullptr, !opaque, opaque, count);
    for (size_t i = 0; i < count; ++i)
        out[i] = {vertices[i].position.x, h - vertices[i].position.y, vertices[i].color, 0, 0};
}

void Renderer::fillRect(const Rect& r, Rgba c) {
    if (c.a == 0 || offTarget(r)) return;
    Impl& s = *impl_;
    const float h = s.targetHeight();
    // The right edge is rounded from the sum, not from a rounded width, so neighbours meet: 0 to
    // 10.4 and 10.4 to 20.8 become 0 to 10 and 10 to 21.
    float left = std::round(r.x), right = std::round(r.x + r.width);
    float top = std::round(h - (r.y + r.height)), bottom = std::round(h - r.y);
    const bool opaque = c.a == 255;
    if (!s.software) {
        DrawVertex q[4] = {
            {left, top, c, 0, 0}, {right, top, c, 0, 0}, {right, bottom, c, 0, 0}, {left, bottom, c, 0, 0}};
        DrawVertex* out = s.queue(nullptr, !opaque, opaque, 6);
        for (int i : {0, 1, 2, 0, 2, 3}) *out++ = q[i];
        return;
    }
    s.flush();
    // Comes before the colour is set, because a clear made here leaves its own colour in SDL.
    s.beforeDraw(opaque && s.coversTarget(left, top, right, bottom));
    SDL_SetRenderDrawColor(s.renderer, c.r, c.g, c.b, c.a);
    // Opaque fills skip blending, which is most of their cost on the software renderer.
    SDL_SetRenderDrawBlendMode(s.renderer, opaque ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND);
    SDL_FRect dst{left, top, right - left, bottom - top};
    SDL_RenderFillRectF(s.renderer, &dst);
    SDL_SetRenderDrawBlendMode(s.renderer, SDL_BLENDMODE_BLEND);
    s.report({.kind = DrawCall::Fill,
              .blend = !opaque,
              .opaque = opaque,
              .color = c,
              .x = dst.x,
              .y = dst.y,
              .w = dst.w,
              .h = dst.h});
}

void Renderer::beginCapture(Texture& target, Rgba clearColor) {
    Impl& s = *impl_;
    s.flush();
    // A held clear belongs to the target that is current now; left pending, it would wipe the new
    // one instead.
    s.emitClear();
    s.copies.forget(target.handle_);  // kept from what it is about to stop holding
    // Null stands for the frame. Capturing A and, inside it, B leaves null and A on the stack, so
    // the two ends return to A and then to the frame.
    s.outerCaptures.push_back(s.capture);
    s.capture = &target;
    SDL_SetRenderTarget(s.renderer, static_cast<SDL_Texture*>(target.handle_));
    SDL_SetRenderDrawColor(s.renderer, clearColor.r, clearColor.g, clearColor.b, clearColor.a);
    // Done at once, so a capture into which nothing is drawn still comes out in the clear colour.
    SDL_RenderClear(s.renderer);
    s.report({.kind = DrawCall::Target, .texture = target.handle_});
    s.report({.kind = DrawCall::Clear, .color = clearColor});
}

void Renderer::endCapture() {
    Impl& s = *impl_;
    if (!s.capture) return;
    // What is still queued belongs to the capture and has to be drawn before the target changes.
    s.flush();
    s.capture = s.outerCaptures.back();
    s.outerCaptures.pop_back();
    void* target = s.capture ? s.capture->handle_ : nullptr;
    SDL_SetRenderTarget(s.renderer, static_cast<SDL_Texture*>(target));
    s.report({.kind = DrawCall::Target, .texture = target});
}

// Judges the pixels as they are now, so it has to be called again once the target's content
// changes. With `enough` below 255, slightly translucent pixels are accepted and later drawn
// without blending.
bool Renderer::findOpacity(Texture& target, std::uint8_t enough) {
    Impl& s = *impl_;
    s.flush();
    SDL_SetRenderTarget(s.renderer, static_cast<SDL_Texture*>(target.handle_));
    std::vector<std::uint8_t> pixels(static_cast<size_t>(target.width_) * target.height_ * 4);
    const bool read = SDL_RenderReadPixels(s.renderer, nullptr, SDL_PIXELFORMAT_RGBA32, pixels.data(),
                                           target.width_ * 4) == 0;
    SDL_SetRenderTarget(s.renderer, static_cast<SDL_Texture*>(s.capture ? s.capture->handle_ : nullptr));
    // A failed read counts as not opaque, which keeps blending on.
    target.opaque_ = read && allOpaque(pixels.data(), pixels.size() / 4, enough);
    return target.opaque_;
}

void Renderer::present() {
    impl_->flush();
    // A frame that was cleared but never drawn on still has to show its clear colour.
    impl_->emitClear();
    SDL_RenderPresent(impl_->renderer);
}

// Has to run before present(), after which SDL does not promise the frame's contents. On failure
// the result is empty, though width and height are set.
std::vector<std::uint8_t> Renderer::readPixels(int& width, int& height) {
    impl_->flush();
    impl_->emitClear();
    width = width_;
    height = height_;
    std::vector<std::uint8_t> out(static_cast<size_t>(width) * height * 4);
    SDL_Rect all{0, 0, width, height};
    if (SDL_RenderReadPixels(impl_->renderer, &all, SDL_PIXELFORMAT_RGBA32, out.data(), width * 4) != 0)
        out.clear();
    return out;
}

bool Renderer::savePng(const std::string& path) {
    int w = 0, h = 0;
    std::vector<std::uint8_t> pixels = readPixels(w, h);
    if (pixels.empty()) return false;
    // The surface borrows the vector's memory, so `pixels` must live until the surface is freed.
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels.data(), w, h, 32, w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    bool ok = IMG_SavePNG(s, path.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

void DrawProbe::observe(Renderer& renderer, DrawObserver* observer) {
    // Draws queued so far are reported to the observer that was set when they were made; the two
    // switches below flush for the same reason.
    renderer.impl_->flush();
    renderer.impl_->observer = observer;
}

void DrawProbe::setPlain(Renderer& renderer, bool on) {
    renderer.impl_->flush();
    renderer.impl_->plain = on;
}

void DrawProbe::setCopyCache(Renderer& renderer, bool on) {
    renderer.impl_->flush();
    renderer.impl_->keepCopies = on;
}

// Drawing through this handle goes past the batch and the held clear.
void* DrawProbe::sdlRenderer(Renderer& renderer) { return renderer.impl_->renderer; }

// Copies the vertices and indices, as the pointers are good only during the call. With 6 vertices
// logged, a call bringing 12 gets firstVertex 6 and owns 6 to 17.
void DrawLog::drawn(const DrawCall& call, const DrawVertex* v, const int* i) {
    DrawCall kept = call;
    kept.firstVertex = static_cast<int>(vertices.size());
    kept.firstIndex = static_cast<int>(indices.size());
    if (v) vertices.insert(vertices.end(), v, v + call.vertexCount);
    if (i) indices.insert(indices.end(), i, i + call.indexCount);
    calls.push_back(kept);
}

}  // namespace engine
