#include "engine/Scene.h"

#include <vector>

#include "engine/Director.h"
#include "engine/Physics.h"

namespace engine {

Scene::Scene(Director& director, bool withPhysics) : director_(director) {
    if (withPhysics) {
        world_ = std::make_unique<PhysicsWorld>();
        world_->setContactBegin(
            [this](PhysicsBody& a, PhysicsBody& b) { director_.events().dispatchContact(this, a, b); });
    }
    setContentSize(director.getVisibleSize());
    setAnchorPoint({0, 0});
    scene_ = this;
}

Scene::~Scene() {
    // The children's bodies leave the world and their listeners the dispatcher while both exist.
    for (auto& child : children_) child->exitScene();
    children_.clear();
}

namespace {
void collect(Node* node, std::vector<Node*>& out) {
    out.push_back(node);
    for (const auto& child : node->getChildren()) collect(child.get(), out);
}
}  // namespace

void Scene::advance(double seconds) {
    // Nodes removed by an earlier node's action or timer are skipped: they left the scene. Nodes
    // added during the frame start with the next one.
    frameNodes_.clear();
    collect(this, frameNodes_);
    // Most nodes have neither actions nor timers; they are passed over without a call.
    for (Node* n : frameNodes_)
        if (n->getScene() == this && !n->actions_.empty()) n->stepActions(clock_);
    for (Node* n : frameNodes_)
        if (n->getScene() == this && !n->timers_.empty()) n->stepTimers(seconds);
    if (world_) world_->step(seconds);
}

}  // namespace engine
