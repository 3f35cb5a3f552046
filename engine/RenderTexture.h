// An offscreen picture: begin(), visit() node trees into it, end(); the node then shows what was
// captured, stretched to its content size (anchor at the centre, like a sprite).
#pragma once

#include <memory>

#include "engine/Node.h"

namespace engine {

class Director;
class Texture;

class RenderTexture : public Node {
public:
    // Width and height in pixels. Without a renderer (a device that does not draw) the node still
    // exists and has its size, but captures and shows nothing.
    static std::unique_ptr<RenderTexture> create(Director& director, int width, int height);
    RenderTexture(Director& director, int width, int height);
    ~RenderTexture() override;

    void begin();            // clears to transparent
    void visit(Node& root);  // draws `root` and its subtree with their world transforms
    void end();
    bool hasCapture() const { return captured_; }
    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    // The captured pixels, RGBA rows top first (empty without a renderer).
    std::vector<std::uint8_t> readPixels();

    void drawSelf(Renderer& renderer, const Affine& toWorld) override;
    const char* typeName() const override { return "render texture"; }

private:
    Director& director_;
    int width_, height_;
    std::unique_ptr<Texture> texture_;
    bool capturing_ = false;
    bool captured_ = false;
};

}  // namespace engine
