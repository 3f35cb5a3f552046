// System-font text: finds the sans faces through fontconfig, measures and rasterises text.
// Font size is the pixel size. Text wraps inside fixed dimensions when they are set.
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
    Fonts();
    ~Fonts();
    Fonts(const Fonts&) = delete;
    Fonts& operator=(const Fonts&) = delete;

    // The label's content size: the dimensions when set, otherwise the size of the rendered text
    // (including the outline). Empty text measures (0, line height) — or (0, 0) when fontSize <= 0.
    Size2 measure(const TextStyle& style);
    // The whole label as a bitmap of measure(style) rounded up to whole pixels.
    TextBitmap render(const TextStyle& style);

    // The font file used for a face ("" if fontconfig found none; text then measures 0 and
    // renders nothing, and a message is printed once).
    std::string facePath(bool bold, bool italic);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace engine
