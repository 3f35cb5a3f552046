// A scene: the root of a node tree the director runs, with its own running clock and, when asked
// for, a physics world. Only the scene on top of the director's stack advances.
#pragma once

#include <cstdint>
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
    friend class Node;
    // Called by nodes of this scene: their children's order needs a sort, they became busy.
    void noteChildrenDirty(Node* node) { dirtyOrders_.push_back(node); }
    void noteBusy(Node* node);
    void collectBusy(Node* node);
    static bool drawsBefore(const Node* a, const Node* b);

    Director& director_;
    std::unique_ptr<PhysicsWorld> world_;
    double clock_ = 0;
    std::uint64_t frame_ = 0;         // advances counted, the current one included
    std::vector<Node*> frameNodes_;   // this frame's busy nodes in tree order; reused every frame
    std::size_t cursor_ = 0;          // the index in frameNodes_ being stepped
    bool walking_ = false;            // between the frame's walk and its physics
    std::vector<Node*> dirtyOrders_;  // nodes whose children may be out of order
};

}  // namespace engine
