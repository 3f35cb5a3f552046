// The first scene: the studio mark on white for two seconds while every sound is preloaded;
// music and sound are switched on and the music starts on the way to the title.
#pragma once

#include <memory>

#include "engine/Layer.h"

namespace engine {
class KeyValueStore;
class Scene;
}  // namespace engine

class SplashScene : public engine::LayerColor {
public:
    static std::unique_ptr<engine::Scene> createScene(engine::Director& director);
    explicit SplashScene(engine::Director& director);
    bool init();
    void goToTitleScene(float);

    // Every sound of the game, preloaded in this order.
    static const char* const kSounds[18];

    engine::Size2 visibleSize;
    engine::Point2 visibleOrigin;
    engine::KeyValueStore& store;
};
