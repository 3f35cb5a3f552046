// A scene: the root of a node tree the director runs, with its own running clock and, when asked
// for, a physics world. Only the scene on top of the director's stack advances.
#pragma once

#include <memory>
#include <vector>

#include "engine/Node.h"

namespace engine {

class Director;
class PhysicsWorld;

class Scene : public Node {
public:
    explicit Scene(Director& director, bool withPhysics = false);
    ~Scene() override;

    static std::unique_ptr<Scene> create(Director& director) {
        return std::make_unique<Scene>(director, false);
    }
    static std::unique_ptr<Scene> createWithPhysics(Director& director) {
        return std::make_unique<Scene>(director, true);
    }

    Director& director() const { return director_; }
    PhysicsWorld* getPhysicsWorld() const { return world_.get(); }
    // Seconds this scene has been the running scene.
    double clockSeconds() const { return clock_; }

    // The start of a frame: the clock moves first, so what runs during the frame sees its time.
    void tickClock(double seconds) { clock_ += seconds; }
    // The rest of a frame of this scene: actions, timers, physics (in that order).
    void advance(double seconds);

private:
    friend class Director;
    Director& director_;
    std::unique_ptr<PhysicsWorld> world_;
    double clock_ = 0;
    std::vector<Node*> frameNodes_;  // reused every frame
};

}  // namespace engine
