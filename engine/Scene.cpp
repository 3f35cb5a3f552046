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

void Scene::collectBusy(Node* node) {
    if (node->busy_) {
        node->walkFrame_ = frame_;
        frameNodes_.push_back(node);
    }
    for (const auto& child : node->getChildren()) {
        if (!child->busyCount_) continue;
        // Most busy nodes have nothing busy below them: their children need no walk.
        if (child->busy_ && child->busyCount_ == 1) {
            child->walkFrame_ = frame_;
            frameNodes_.push_back(child.get());
        } else {
            collectBusy(child.get());
        }
    }
}

// Tree order as the walk lists it: a parent before its children, siblings in draw order.
bool Scene::drawsBefore(const Node* a, const Node* b) {
    constexpr int kDeepest = 64;
    const Node* pathA[kDeepest];
    const Node* pathB[kDeepest];
    int depthA = 0, depthB = 0;
    for (const Node* n = a; n && depthA < kDeepest; n = n->parent_) pathA[depthA++] = n;
    for (const Node* n = b; n && depthB < kDeepest; n = n->parent_) pathB[depthB++] = n;
    // From the root down to where the paths part.
    int i = depthA - 1, j = depthB - 1;
    while (i >= 0 && j >= 0 && pathA[i] == pathB[j]) --i, --j;
    if (i < 0) return j >= 0;  // a is b or an ancestor of b
    if (j < 0) return false;   // b is an ancestor of a
    const Node* x = pathA[i];
    const Node* y = pathB[j];
    if (x->z_ != y->z_) return x->z_ < y->z_;
    return x->arrival_ < y->arrival_;
}

void Scene::noteBusy(Node* node) {
    // Only a node that was in the scene when the walk listed the frame's busy nodes, and was not
    // busy then, needs a place in the list: nodes that join during a frame start with the next.
    if (!walking_ || node->walkFrame_ == frame_ || node->enteredFrame_ == frame_) return;
    node->walkFrame_ = frame_;
    // Its place in tree order, as a walk of the whole tree would have put it. Rare (an action
    // or timer given to a node that had none, during the frame's actions or timers), so a scan.
    std::size_t at = 0;
    while (at < frameNodes_.size() &&
           !(frameNodes_[at]->getScene() == this && drawsBefore(node, frameNodes_[at])))
        ++at;
    frameNodes_.insert(frameNodes_.begin() + static_cast<std::ptrdiff_t>(at), node);
    // Before the node being stepped: passed already, as in a walk of the whole tree.
    if (at <= cursor_) ++cursor_;
}

void Scene::advance(double seconds) {
    ++frame_;
    // Every child order in the scene is settled here, as a walk of the whole tree would.
    for (Node* n : dirtyOrders_) n->sortChildren();
    dirtyOrders_.clear();
    // Only busy nodes, and the subtrees that hold them, are walked: most nodes have neither
    // actions nor timers. Nodes removed by an earlier node's action or timer are skipped: they
    // left the scene. Nodes added during the frame start with the next one. A node of the scene
    // given its first action or timer during the frame takes its place in the list (noteBusy),
    // so the frame steps what a walk of every node would have.
    frameNodes_.clear();
    collectBusy(this);
    walking_ = true;
    for (cursor_ = 0; cursor_ < frameNodes_.size(); ++cursor_) {
        Node* n = frameNodes_[cursor_];
        if (n->getScene() == this && !n->actions_.empty()) n->stepActions(clock_);
    }
    for (cursor_ = 0; cursor_ < frameNodes_.size(); ++cursor_) {
        Node* n = frameNodes_[cursor_];
        if (n->getScene() == this && !n->timers_.empty()) n->stepTimers(seconds);
    }
    walking_ = false;
    if (world_) world_->step(seconds);
}

}  // namespace engine
