/*
 * Owns one render target and guards it with two flags. begin() points the renderer at the target,
 * visit() sends node trees through the Director while that lasts, and end() points the renderer
 * back and marks the picture as showable. Without a renderer or a target begin() does nothing,
 * which makes visit() and end() do nothing as well.
 */
#include "engine/RenderTexture.h"

#include "engine/Director.h"
#include "engine/Renderer.h"

namespace engine {

std::unique_ptr<RenderTexture> RenderTexture::create(Director& director, int width, int height) {
    return std::make_unique<RenderTexture>(director, width, height);
}

RenderTexture::RenderTexture(Director& director, int width, int height)
    : director_(director), width_(width), height_(height) {
    setAnchorPoint({0.5f, 0.5f});
    setContentSize({static_cast<float>(width), static_cast<float>(height)});
    if (Renderer* r = director_.renderer()) texture_ = r->createTarget(width, height);
}

RenderTexture::~RenderTexture() = default;

void RenderTexture::begin() {
    Renderer* r = director_.renderer();
    // A repeated begin() is ignored, so the renderer's stack of captures holds one entry for the
    // one end() that pops it.
    if (!r || !texture_ || capturing_) return;
    r->beginCapture(*texture_, {0, 0, 0, 0});
    capturing_ = true;
}

void RenderTexture::visit(Node& root) {
    if (capturing_) director_.drawTree(root);
}

void RenderTexture::end() {
    if (!capturing_) return;
    director_.renderer()->endCapture();
    capturing_ = false;
    captured_ = true;
}

std::vector<std::uint8_t> RenderTexture::readPixels() {
    Renderer* r = director_.renderer();
    if (!r || !texture_) return {};
    // Copy the capture onto the frame, read it back; the frame is redrawn before it is shown.
    r->clear({0, 0, 0, 0});
    r->drawTexture(*texture_, Affine::identity(), {static_cast<float>(width_), static_cast<float>(height_)},
                   {255, 255, 255, 255}, false, false);
    int w = 0, h = 0;
    std::vector<std::uint8_t> frame = r->readPixels(w, h);
    std::vector<std::uint8_t> out;
    if (frame.empty()) return out;
    int cw = std::min(w, width_), ch = std::min(h, height_);
    out.resize(static_cast<size_t>(cw) * ch * 4);
    // With y running up, the picture sits in the last rows of the frame: a 200-row capture in a
    // 720-row frame is read from row 520 on.
    for (int y = 0; y < ch; ++y)
        std::copy_n(&frame[(static_cast<size_t>(h - ch + y) * w) * 4], cw * 4,
                    &out[static_cast<size_t>(y) * cw * 4]);
    return out;
}

void RenderTexture::drawSelf(Renderer& renderer, const Affine& m) {
    if (!texture_ || !captured_ || getOpacity() == 0) return;
    Rgb c = getColor();
    renderer.drawTexture(*texture_, m, getContentSize(), {c.r, c.g, c.b, getOpacity()}, false, false);
}

}  // namespace engine
