#include "engine/Fonts.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>

#include "engine/FontFaces.h"
#include "engine/Log.h"

namespace engine {

namespace {

// SDL_ttf keeps one FreeType library for the process; every live Fonts holds one reference so
// that a second Fonts, or one created after another has gone, never sees it torn down.
int gTtfUsers = 0;
bool gReportedMissingFace = false;

void reportMissingFaceOnce(const std::string& why) {
    if (gReportedMissingFace) return;
    gReportedMissingFace = true;
    logFormatted("no usable sans font (%s); labels will be blank", why.c_str());
}

struct Face {
    std::string path;  // empty: no face found
    int index = 0;     // face inside a font collection
    int syntheticStyle = TTF_STYLE_NORMAL;
    float capHeight = 0;  // height of "H" per pixel of em size; 0 until measured
};

// Capitals of a typical sans, per em: the fallback when a face will not say.
constexpr float kTypicalCapHeight = 0.72f;
// The em size at which a face's capital height is measured; large, so rounding does not show.
constexpr int kCapProbePixels = 200;

// The platform's sans face (see FontFaces.h), with the style FreeType must add to it.
Face matchFace(bool bold, bool italic, std::string& why) {
    const FontFace found = findSansFace(bold, italic, why);
    Face face;
    face.path = found.path;
    face.index = found.index;
    if (found.syntheticBold) face.syntheticStyle |= TTF_STYLE_BOLD;
    if (found.syntheticItalic) face.syntheticStyle |= TTF_STYLE_ITALIC;
    return face;
}

int faceSlot(bool bold, bool italic) { return (bold ? 1 : 0) | (italic ? 2 : 0); }

// The em size that sets capitals kCapHeightPerFontSize x fontSize high in a face whose capitals
// are `capHeight` of its em.
int pixelSize(float fontSize, float capHeight) {
    const float em = fontSize * Fonts::kCapHeightPerFontSize / capHeight;
    return std::max(1, static_cast<int>(std::lround(em)));
}

int outlinePixels(float outlineWidth) {
    return outlineWidth > 0 ? static_cast<int>(std::lround(outlineWidth)) : 0;
}

int textWidth(TTF_Font* font, const std::string& text) {
    if (text.empty()) return 0;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font, text.c_str(), &w, &h) != 0) return 0;
    return w;
}

std::size_t nextCodepoint(std::string_view s, std::size_t at) {
    ++at;
    while (at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80) ++at;
    return at;
}

// Bytes of the longest prefix of `word` no wider than `avail`; always at least one codepoint so
// that wrapping in a box narrower than a glyph still terminates.
std::size_t fittingPrefix(TTF_Font* font, std::string_view word, int avail) {
    std::size_t fit = nextCodepoint(word, 0);
    while (fit < word.size()) {
        const std::size_t end = nextCodepoint(word, fit);
        if (textWidth(font, std::string(word.substr(0, end))) > avail) break;
        fit = end;
    }
    return fit;
}

// Greedy word wrap of one paragraph. Spaces at a break are dropped; others are kept.
void wrapParagraph(TTF_Font* font, std::string_view paragraph, int avail, std::vector<std::string>& out) {
    std::string line;
    bool lineEmpty = true;
    bool afterBreak = false;
    auto startLine = [&](std::string text) {
        line = std::move(text);
        lineEmpty = false;
        afterBreak = false;
    };

    std::size_t start = 0;
    while (start <= paragraph.size()) {
        std::size_t space = paragraph.find(' ', start);
        if (space == std::string_view::npos) space = paragraph.size();
        std::string_view word = paragraph.substr(start, space - start);
        start = space + 1;

        if (afterBreak && word.empty()) continue;
        std::string candidate = lineEmpty ? std::string(word) : line + ' ' + std::string(word);
        if (textWidth(font, candidate) <= avail) {
            startLine(std::move(candidate));
            continue;
        }
        if (!lineEmpty) {
            out.push_back(std::move(line));
            line.clear();
            lineEmpty = true;
            afterBreak = true;
            if (word.empty()) continue;
        }
        while (textWidth(font, std::string(word)) > avail) {
            std::size_t cut = fittingPrefix(font, word, avail);
            if (cut >= word.size()) break;
            out.emplace_back(word.substr(0, cut));
            word.remove_prefix(cut);
        }
        startLine(std::string(word));
    }
    out.push_back(std::move(line));
}

struct Layout {
    TTF_Font* fill = nullptr;     // null: nothing to draw
    TTF_Font* outline = nullptr;  // null when the outline width rounds to 0
    int outlinePx = 0;
    int lineSkip = 0;
    std::vector<std::string> lines;
    std::vector<int> widths;  // fill width of each line
    Size2 size;               // the content size
};

struct SurfaceFree {
    void operator()(SDL_Surface* s) const { SDL_FreeSurface(s); }
};
using Surface = std::unique_ptr<SDL_Surface, SurfaceFree>;

// Straight-alpha "over" of a rendered line onto the bitmap at (dx, dy), clipped to the bitmap.
void compose(const SDL_Surface* src, TextBitmap& dst, int dx, int dy) {
    const SDL_PixelFormat* f = src->format;
    const int x0 = std::max(0, -dx), x1 = std::min(src->w, dst.width - dx);
    const int y0 = std::max(0, -dy), y1 = std::min(src->h, dst.height - dy);
    for (int y = y0; y < y1; ++y) {
        const auto* row =
            reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(src->pixels) + y * src->pitch);
        std::uint8_t* out = &dst.rgba[(static_cast<std::size_t>(y + dy) * dst.width + (x0 + dx)) * 4];
        for (int x = x0; x < x1; ++x, out += 4) {
            const Uint32 p = row[x];
            const int sa = static_cast<int>((p & f->Amask) >> f->Ashift);
            if (sa == 0) continue;
            const int s[3] = {static_cast<int>((p & f->Rmask) >> f->Rshift),
                              static_cast<int>((p & f->Gmask) >> f->Gshift),
                              static_cast<int>((p & f->Bmask) >> f->Bshift)};
            const int da = out[3];
            // Alpha scaled by 255: sa*255 + da*(255 - sa).
            const int a255 = sa * 255 + da * (255 - sa);
            for (int c = 0; c < 3; ++c) {
                out[c] =
                    static_cast<std::uint8_t>((s[c] * sa * 255 + out[c] * da * (255 - sa) + a255 / 2) / a255);
            }
            out[3] = static_cast<std::uint8_t>((a255 + 127) / 255);
        }
    }
}

// The surface as 32-bit pixels with an alpha mask, converting only when SDL_ttf hands back
// something else.
Surface asArgb(Surface s) {
    if (!s) return s;
    if (s->format->BytesPerPixel == 4 && s->format->Amask != 0) return s;
    return Surface(SDL_ConvertSurfaceFormat(s.get(), SDL_PIXELFORMAT_ARGB8888, 0));
}

void drawLine(TTF_Font* font, const std::string& text, SDL_Color color, TextBitmap& dst, int x, int y) {
    Surface s = asArgb(Surface(TTF_RenderUTF8_Blended(font, text.c_str(), color)));
    if (!s) return;
    if (SDL_MUSTLOCK(s.get()) && SDL_LockSurface(s.get()) != 0) return;
    compose(s.get(), dst, x, y);
    if (SDL_MUSTLOCK(s.get())) SDL_UnlockSurface(s.get());
}

}  // namespace

struct Fonts::Impl {
    bool ttfReady = false;
    std::array<std::optional<Face>, 4> faces;
    std::map<std::tuple<int, int, int>, TTF_Font*> fonts;  // (face slot, pixel size, outline px)

    Impl() {
        if (gTtfUsers == 0 && TTF_Init() != 0) {
            reportMissingFaceOnce(std::string("TTF_Init failed: ") + TTF_GetError());
            return;
        }
        ++gTtfUsers;
        ttfReady = true;
    }

    ~Impl() {
        for (auto& [key, font] : fonts) {
            if (font) TTF_CloseFont(font);
        }
        if (ttfReady && --gTtfUsers == 0) TTF_Quit();
    }

    Face& face(bool bold, bool italic) {
        std::optional<Face>& slot = faces[faceSlot(bold, italic)];
        if (!slot) {
            std::string why;
            slot = matchFace(bold, italic, why);
            if (slot->path.empty()) reportMissingFaceOnce(why);
        }
        return *slot;
    }

    void setFaceFile(bool bold, bool italic, const std::string& path) {
        Face f;
        f.path = path;
        faces[faceSlot(bold, italic)] = f;
        const int slot = faceSlot(bold, italic);
        for (auto it = fonts.begin(); it != fonts.end();) {
            if (std::get<0>(it->first) != slot) {
                ++it;
                continue;
            }
            if (it->second) TTF_CloseFont(it->second);
            it = fonts.erase(it);
        }
    }

    // The face's capital height per em, read from the outline of "H" once.
    float capHeight(bool bold, bool italic) {
        Face& f = face(bold, italic);
        if (f.capHeight > 0) return f.capHeight;
        f.capHeight = kTypicalCapHeight;
        if (!ttfReady || f.path.empty()) return f.capHeight;
        TTF_Font* probe = TTF_OpenFontIndex(f.path.c_str(), kCapProbePixels, f.index);
        if (!probe) return f.capHeight;
        int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = 0;
        if (TTF_GlyphMetrics32(probe, 'H', &minx, &maxx, &miny, &maxy, &advance) == 0 && maxy > miny)
            f.capHeight = static_cast<float>(maxy) / kCapProbePixels;
        TTF_CloseFont(probe);
        return f.capHeight;
    }

    // Null when the face is missing or will not open; the failure is cached so it is tried once.
    TTF_Font* font(bool bold, bool italic, int px, int outlinePx) {
        if (!ttfReady) return nullptr;
        auto key = std::make_tuple(faceSlot(bold, italic), px, outlinePx);
        auto it = fonts.find(key);
        if (it != fonts.end()) return it->second;

        const Face& f = face(bold, italic);
        TTF_Font* font = nullptr;
        if (!f.path.empty()) {
            font = TTF_OpenFontIndex(f.path.c_str(), px, f.index);
            if (font) {
                TTF_SetFontStyle(font, f.syntheticStyle);
                TTF_SetFontOutline(font, outlinePx);
            } else {
                reportMissingFaceOnce(f.path + ": " + TTF_GetError());
            }
        }
        fonts.emplace(key, font);
        return font;
    }

    Layout layout(const TextStyle& style) {
        Layout out;
        // A zero side of the box takes the text's own extent along that axis.
        const float boxW = std::max(0.0f, style.dimensions.width);
        const float boxH = std::max(0.0f, style.dimensions.height);
        out.size = {boxW, boxH};
        if (style.fontSize <= 0) return out;

        const int px = pixelSize(style.fontSize, capHeight(style.bold, style.italic));
        out.outlinePx = outlinePixels(style.outlineWidth);
        out.fill = font(style.bold, style.italic, px, 0);
        if (!out.fill) return out;
        if (out.outlinePx > 0) out.outline = font(style.bold, style.italic, px, out.outlinePx);
        out.lineSkip = TTF_FontLineSkip(out.fill);

        if (style.text.empty()) {
            out.size = {boxW, boxH > 0 ? boxH : static_cast<float>(out.lineSkip)};
            return out;
        }

        const std::string_view text = style.text;
        const int avail = static_cast<int>(std::floor(boxW)) - 2 * out.outlinePx;
        std::size_t start = 0;
        while (start <= text.size()) {
            std::size_t nl = text.find('\n', start);
            if (nl == std::string_view::npos) nl = text.size();
            std::string_view paragraph = text.substr(start, nl - start);
            if (boxW > 0) {
                wrapParagraph(out.fill, paragraph, avail, out.lines);
            } else {
                out.lines.emplace_back(paragraph);
            }
            start = nl + 1;
        }

        int widest = 0;
        for (const std::string& line : out.lines) {
            out.widths.push_back(textWidth(out.fill, line));
            widest = std::max(widest, out.widths.back());
        }
        const int blockW = widest + 2 * out.outlinePx;
        const int blockH = static_cast<int>(out.lines.size()) * out.lineSkip + 2 * out.outlinePx;
        out.size = {boxW > 0 ? boxW : static_cast<float>(blockW),
                    boxH > 0 ? boxH : static_cast<float>(blockH)};
        return out;
    }
};

Fonts::Fonts() : impl_(std::make_unique<Impl>()) {}
Fonts::~Fonts() = default;

Size2 Fonts::measure(const TextStyle& style) { return impl_->layout(style).size; }

TextBitmap Fonts::render(const TextStyle& style) {
    Layout layout = impl_->layout(style);
    TextBitmap bitmap;
    bitmap.width = static_cast<int>(std::ceil(layout.size.width));
    bitmap.height = static_cast<int>(std::ceil(layout.size.height));
    bitmap.rgba.assign(static_cast<std::size_t>(bitmap.width) * bitmap.height * 4, 0);
    if (!layout.fill || layout.lines.empty()) return bitmap;

    const int o = layout.outlinePx;
    const int blockH = static_cast<int>(layout.lines.size()) * layout.lineSkip + 2 * o;
    int top = 0;
    switch (style.vAlign) {
        case TextVAlign::Top:
            top = 0;
            break;
        case TextVAlign::Center:
            top = static_cast<int>(std::floor((bitmap.height - blockH) / 2.0));
            break;
        case TextVAlign::Bottom:
            top = bitmap.height - blockH;
            break;
    }

    const SDL_Color fill{style.color.r, style.color.g, style.color.b, 255};
    const SDL_Color outline{style.outlineColor.r, style.outlineColor.g, style.outlineColor.b,
                            style.outlineColor.a};
    for (std::size_t i = 0; i < layout.lines.size(); ++i) {
        if (layout.lines[i].empty()) continue;
        const int lineW = layout.widths[i] + 2 * o;
        int left = 0;
        switch (style.hAlign) {
            case TextHAlign::Left:
                left = 0;
                break;
            case TextHAlign::Center:
                left = static_cast<int>(std::floor((bitmap.width - lineW) / 2.0));
                break;
            case TextHAlign::Right:
                left = bitmap.width - lineW;
                break;
        }
        const int y = top + static_cast<int>(i) * layout.lineSkip;
        // SDL_ttf grows an outlined glyph by the outline width on every side, so the plain
        // fill lines up with it when shifted by that width.
        if (layout.outline && outline.a > 0)
            drawLine(layout.outline, layout.lines[i], outline, bitmap, left, y);
        drawLine(layout.fill, layout.lines[i], fill, bitmap, left + o, y + o);
    }
    return bitmap;
}

Rect Fonts::inkBox(const TextStyle& style) {
    const TextBitmap b = render(style);
    if (b.rgba.empty()) return {};
    int minX = b.width, maxX = -1, minRow = b.height, maxRow = -1;
    for (int y = 0; y < b.height; ++y) {
        const std::uint8_t* row = &b.rgba[static_cast<std::size_t>(y) * b.width * 4];
        for (int x = 0; x < b.width; ++x) {
            if (row[x * 4 + 3] == 0) continue;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minRow = std::min(minRow, y);
            maxRow = std::max(maxRow, y);
        }
    }
    if (maxX < 0) return {};
    // Rows run top to bottom; the box is y up from the bitmap's bottom edge.
    return {static_cast<float>(minX), static_cast<float>(b.height - 1 - maxRow),
            static_cast<float>(maxX - minX + 1), static_cast<float>(maxRow - minRow + 1)};
}

std::string Fonts::facePath(bool bold, bool italic) { return impl_->face(bold, italic).path; }

void Fonts::setFaceFile(bool bold, bool italic, const std::string& path) {
    impl_->setFaceFile(bold, italic, path);
}

}  // namespace engine
