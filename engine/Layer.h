// Layers: full-screen nodes (content size = the visible size, anchor (0, 0)). A colour layer fills
// itself with one colour; a gradient layer blends two colours along a direction. The gradient is
// drawn once into a texture and then blitted, because a full-screen gradient drawn as geometry
// costs most of a frame on the software renderer.
#pragma once

#include <memory>

#include "engine/Node.h"

namespace engine {

class Director;
class Texture;

class Layer : public Node {
public:
    explicit Layer(Director& director);
    static std::unique_ptr<Layer> create(Director& director) { return std::make_unique<Layer>(director); }
    const char* typeName() const override { return "layer"; }
    Director& director() const { return director_; }

protected:
    Director& director_;
};

class LayerColor : public Layer {
public:
    explicit LayerColor(Director& director) : Layer(director) {}
    static std::unique_ptr<LayerColor> create(Director& director, Rgba color);
    // Sets the colour and opacity; false only if the layer cannot be set up.
    bool initWithColor(Rgba color);
    void drawSelf(Renderer& renderer, const Affine& toWorld) override;
};

class LayerGradient : public Layer {
public:
    explicit LayerGradient(Director& director);
    ~LayerGradient() override;
    static std::unique_ptr<LayerGradient> create(Director& director, Rgba start, Rgba end, Point2 direction);
    // The start colour lies on the side the direction comes from: (0, -1) puts it at the top.
    bool initWithColor(Rgba start, Rgba end, Point2 direction);
    Rgba getStartColor() const { return start_; }
    Rgba getEndColor() const { return end_; }
    Point2 getVector() const { return direction_; }
    // The colour at a point of the layer's own space.
    Rgba colorAt(Point2 local) const;
    void drawSelf(Renderer& renderer, const Affine& toWorld) override;

private:
    Rgba start_{0, 0, 0, 255}, end_{0, 0, 0, 255};
    Point2 direction_{0, -1};
    std::unique_ptr<Texture> cache_;
    Size2 cachedSize_;
};

}  // namespace engine
