/*
 * Draws a text style as one cached bitmap. Setters that change style_ go through relayout(), which
 * measures at once but leaves the bitmap to the next drawSelf(), so several changes between two
 * draws cost one rendering.
 */
#include "engine/Label.h"

#include "engine/Director.h"
#include "engine/Renderer.h"

namespace engine {

std::unique_ptr<Label> Label::createWithSystemFont(Director& director, const std::string& text,
                                                   const std::string&, float fontSize, Size2 dimensions,
                                                   TextHAlign hAlign, TextVAlign vAlign) {
    TextStyle style;
    style.text = text;
    style.fontSize = fontSize;
    style.dimensions = dimensions;
    style.hAlign = hAlign;
    style.vAlign = vAlign;
    return std::make_unique<Label>(director, style);
}

Label::Label(Director& director, TextStyle style) : director_(director), style_(std::move(style)) {
    setAnchorPoint({0.5f, 0.5f});
    relayout();
}

Label::~Label() = default;

void Label::relayout() {
    // The call names Node because Label's own setContentSize() does nothing; without the qualifier
    // the size would never change.
    Node::setContentSize(director_.fonts().measure(style_));
    dirty_ = true;
}

Rect Label::getInkBox() const {
    if (style_.text.empty()) return {};
    return director_.fonts().inkBox(style_);
}

void Label::setString(const std::string& text) {
    // Setting the same text again costs neither a measurement nor a new bitmap.
    if (text == style_.text) return;
    style_.text = text;
    relayout();
}

void Label::setSystemFontSize(float size) {
    style_.fontSize = size;
    relayout();
}

void Label::enableBold(bool on) {
    style_.bold = on;
    relayout();
}

void Label::enableItalics(bool on) {
    style_.italic = on;
    relayout();
}

void Label::enableOutline(Rgba color, float width) {
    style_.outlineColor = color;
    style_.outlineWidth = width;
    relayout();
}

void Label::setDimensions(float width, float height) {
    style_.dimensions = {width, height};
    relayout();
}

void Label::setAlignment(TextHAlign h, TextVAlign v) {
    style_.hAlign = h;
    style_.vAlign = v;
    relayout();
}

void Label::setHorizontalAlignment(TextHAlign h) {
    style_.hAlign = h;
    relayout();
}

void Label::setVerticalAlignment(TextVAlign v) {
    style_.vAlign = v;
    relayout();
}

void Label::drawSelf(Renderer& renderer, const Affine& toWorld) {
    if (getOpacity() == 0 || style_.text.empty()) return;
    // The node's colour changes without passing through relayout(), so it is compared here with
    // the colour last rendered. Opacity is left out: a fade reuses the same texture.
    if (dirty_ || renderedColor_ != getColor()) {
        TextStyle s = style_;
        s.color = getColor();
        texture_ = renderer.createTexture(director_.fonts().render(s));
        renderedColor_ = getColor();
        dirty_ = false;
    }
    if (!texture_) return;
    // The bitmap covers whole pixels; draw it at its own size so the text is not resampled.
    Size2 size{static_cast<float>(texture_->width()), static_cast<float>(texture_->height())};
    // The tint is white because the bitmap already holds the text colour; only the opacity is
    // applied here.
    renderer.drawTexture(*texture_, toWorld, size, {255, 255, 255, getOpacity()}, false, false);
}

}  // namespace engine
