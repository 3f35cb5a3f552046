// Text: finds the faces (DejaVu Sans Condensed where installed, another sans otherwise; through
// fontconfig on the desktop, the shipped files in the browser, see FontFaces.h), or takes font
// files given by path; measures and rasterises text.
// A font size F sets capitals kCapHeightPerFontSize x F pixels high in whatever face is used, so
// a board sized in font sizes holds the same text on every system. Text wraps inside fixed
// dimensions when they are set.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/Math.h"

namespace engine {

enum class TextHAlign { Left, Center, Right };
enum class TextVAlign { Top, Center, Bottom };

struct TextStyle {
    std::string text;  // UTF-8; '\n' breaks lines
    float fontSize = 12;
    bool bold = false;
    bool italic = false;
    Rgb color{255, 255, 255};
    Rgba outlineColor{0, 0, 0, 0};
    float outlineWidth = 0;  // pixels; 0 = no outline
    Size2 dimensions;        // (0, 0): the text's own size; otherwise a fixed box the text wraps in
    TextHAlign hAlign = TextHAlign::Left;
    TextVAlign vAlign = TextVAlign::Top;
};

// Straight (not premultiplied) RGBA, 8 bits per channel, rows top to bottom.
struct TextBitmap {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // width * height * 4
};

class Fonts {
public:
    // Capitals stand this fraction of the font size high. The interface's boards are as high as
    // their font size and as wide as 0.6 font sizes per character; at 0.55 the condensed bold cut
    // leaves a margin on every side, and a title with ascenders and descenders ("BUY heli?")
    // stays inside the stitching of a title bar as high as its font size.
    static constexpr float kCapHeightPerFontSize = 0.55f;

    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // The label's content size: the dimensions when set, otherwise the size of the rendered text
    // (including the outline). Empty text measures (0, line height) — or (0, 0) when fontSize <= 0.
    Size2 measure(const TextStyle& style);
    // The whole label as a bitmap of measure(style) rounded up to whole pixels.
    TextBitmap render(const TextStyle& style);
    // The box around the pixels render(style) inks (any alpha above 0, outline included), in the
    // content box's coordinates: x from its left edge, y up from the bottom edge of the bitmap.
    // A zero-sized box at (0, 0) when nothing is inked.
    Rect inkBox(const TextStyle& style);

    // The font file used for a face ("" if none was found; text then measures 0 and
    // renders nothing, and a message is printed once).
    std::string facePath(bool bold, bool italic);
    // Uses the font file at `path` for that weight and slant instead of looking for one
    // (a build that ships its own font file). Labels measured before keep their old size.
    void setFaceFile(bool bold, bool italic, const std::string& path);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
