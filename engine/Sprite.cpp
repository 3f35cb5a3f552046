/*
 * The content size is taken from the image once, at construction, while the texture is looked up
 * by path at each draw, so the sprite itself keeps no texture.
 */
#include "engine/Sprite.h"

#include "engine/Director.h"
#include "engine/Renderer.h"

namespace engine {

namespace {
constexpr Size2 kPlaceholderSize{64, 64};
}

std::unique_ptr<Sprite> Sprite::create(Director& director, const std::string& imagePath) {
    return std::make_unique<Sprite>(director, imagePath);
}

Sprite::Sprite(Director& director, std::string imagePath)
    : director_(director), imagePath_(std::move(imagePath)) {
    setAnchorPoint({0.5f, 0.5f});
    Size2 size = director_.assets().imageSize(imagePath_);
    // Only the width is tested: zero or less gives the node the placeholder's size.
    setContentSize(size.width > 0 ? size : kPlaceholderSize);
}

void Sprite::drawSelf(Renderer& renderer, const Affine& toWorld) {
    if (getOpacity() == 0) return;
    Texture* texture = director_.texture(imagePath_);
    if (!texture) return;
    Rgb c = getColor();
    renderer.drawTexture(*texture, toWorld, getContentSize(), {c.r, c.g, c.b, getOpacity()}, flipX_, flipY_);
}

}  // namespace engine
