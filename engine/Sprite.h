// A picture stretched to the node's content size (its image's pixel size when created).
#pragma once

#include <memory>
#include <string>

#include "engine/Node.h"

namespace engine {

class Director;
class Texture;

class Sprite : public Node {
public:
    // A picture that cannot be found is reported once and drawn as a 64x64 placeholder.
    static std::unique_ptr<Sprite> create(Director& director, const std::string& imagePath);
    Sprite(Director& director, std::string imagePath);

    const std::string& getImagePath() const { return imagePath_; }
    void setFlippedX(bool flip) { flipX_ = flip; }
    bool isFlippedX() const { return flipX_; }
    void setFlippedY(bool flip) { flipY_ = flip; }
    bool isFlippedY() const { return flipY_; }

    void drawSelf(Renderer& renderer, const Affine& toWorld) override;
    const char* typeName() const override { return "sprite"; }

private:
    Director& director_;
    std::string imagePath_;
    bool flipX_ = false, flipY_ = false;
};

}  // namespace engine
