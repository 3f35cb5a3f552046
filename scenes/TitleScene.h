// The title: the game's name swings in over the sky gradient, then the game scene follows.
#pragma once

#include <memory>

#include "engine/Layer.h"

namespace engine {
class KeyValueStore;
class Scene;
}  // namespace engine

class TitleScene : public engine::LayerGradient {
public:
    static std::unique_ptr<engine::Scene> createScene(engine::Director& director);
    explicit TitleScene(engine::Director& director);
    bool init();
    void goToGameScene(float);

    engine::Size2 visibleSize;
    engine::Point2 visibleOrigin;
    engine::KeyValueStore& store;
};
