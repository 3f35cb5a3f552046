// Text in the system sans font. Font size is the pixel size. The node's colour is the text
// colour; the content size is the text's size, or the fixed dimensions when they are set.
#pragma once

#include <memory>
#include <string>

#include "engine/Fonts.h"
#include "engine/Node.h"

namespace engine {

class Director;
class Texture;

class Label : public Node {
public:
    // `fontName` is accepted for symmetry with named fonts; the system sans face is always used.
    static std::unique_ptr<Label> createWithSystemFont(Director& director, const std::string& text,
                                                       const std::string& fontName, float fontSize,
                                                       Size2 dimensions = {},
                                                       TextHAlign hAlign = TextHAlign::Left,
                                                       TextVAlign vAlign = TextVAlign::Top);
    Label(Director& director, TextStyle style);
    ~Label() override;

    void setString(const std::string& text);
    const std::string& getString() const { return style_.text; }
    void setSystemFontSize(float size);
    float getSystemFontSize() const { return style_.fontSize; }
    void enableBold(bool on = true);
    void enableItalics(bool on = true);
    void enableOutline(Rgba color, float width);
    void setDimensions(float width, float height);
    Size2 getDimensions() const { return style_.dimensions; }
    void setAlignment(TextHAlign h, TextVAlign v);
    void setHorizontalAlignment(TextHAlign h);
    void setVerticalAlignment(TextVAlign v);
    TextHAlign getHorizontalAlignment() const { return style_.hAlign; }
    TextVAlign getVerticalAlignment() const { return style_.vAlign; }
    const TextStyle& getStyle() const { return style_; }
    // The box around the pixels the text inks, in the node's own coordinates (from the content
    // box's bottom-left corner); zero-sized when the text inks nothing.
    Rect getInkBox() const;
    // The content size is managed by the text; setting it directly is ignored.
    void setContentSize(Size2) override {}

    void drawSelf(Renderer& renderer, const Affine& toWorld) override;
    const char* typeName() const override { return "label"; }

private:
    void relayout();
    Director& director_;
    TextStyle style_;
    std::unique_ptr<Texture> texture_;
    bool dirty_ = true;
    Rgb renderedColor_;
};

}  // namespace engine
