#include "engine/Node.h"

#include <algorithm>
#include <cmath>

#include "engine/Director.h"
#include "engine/Physics.h"
#include "engine/Scene.h"

namespace engine {

Node::Node() = default;

Node::~Node() {
    if (listenerOwner_) listenerOwner_->events().removeListenersFor(this);
    children_.clear();
}

Director* Node::getDirector() const { return scene_ ? &scene_->director() : nullptr; }

Node* Node::addChild(std::unique_ptr<Node> child, int z) {
    Node* raw = child.get();
    if (!raw) return nullptr;
    raw->parent_ = this;
    raw->z_ = z;
    raw->arrival_ = nextArrival_++;
    // A child arrives last among its z. In a list that is in order it goes straight to its place
    // (after the last sibling of no higher z), so adding children never needs a sort.
    if (!childrenDirty_ && !children_.empty() && children_.back()->z_ > z) {
        const auto at = std::upper_bound(children_.begin(), children_.end(), z,
                                         [](int value, const auto& c) { return value < c->z_; });
        children_.insert(at, std::move(child));
    } else {
        if (!children_.empty() && children_.back()->z_ > z) markChildrenDirty();
        children_.push_back(std::move(child));
    }
    if (raw->busyCount_) {
        busyCount_ += raw->busyCount_;
        addBusyToAncestors(raw->busyCount_);
    }
    if (scene_) raw->enterScene(scene_);
    return raw;
}

std::unique_ptr<Node> Node::detachChild(Node* child) {
    auto it =
        std::find_if(children_.begin(), children_.end(), [child](const auto& c) { return c.get() == child; });
    if (it == children_.end()) return nullptr;
    std::unique_ptr<Node> owned = std::move(*it);
    children_.erase(it);
    if (owned->busyCount_) {
        busyCount_ -= owned->busyCount_;
        addBusyToAncestors(-owned->busyCount_);
    }
    owned->parent_ = nullptr;
    return owned;
}

void Node::removeFromParent() {
    if (!parent_) return;
    Scene* scene = scene_;
    std::unique_ptr<Node> self = parent_->detachChild(this);
    if (scene) {
        self->exitScene();
        scene->director().bury(std::move(self));
    }
    // A node that was never part of a scene is not referenced by any frame: it goes now.
}

void Node::removeAllChildren() {
    while (!children_.empty()) children_.back()->removeFromParent();
}

void Node::reorderChild(Node* child, int z) {
    if (!child || child->parent_ != this) return;
    child->z_ = z;
    child->arrival_ = nextArrival_++;
    // The last child of a list in order stays in place when no sibling before it has a higher z.
    const bool inPlace = !childrenDirty_ && children_.back().get() == child &&
                         (children_.size() == 1 || children_[children_.size() - 2]->z_ <= z);
    if (!inPlace) markChildrenDirty();
}

void Node::setLocalZOrder(int z) {
    if (parent_) {
        parent_->reorderChild(this, z);
    } else {
        z_ = z;
    }
}

void Node::markChildrenDirty() {
    if (childrenDirty_) return;
    childrenDirty_ = true;
    if (scene_) scene_->noteChildrenDirty(this);
}

void Node::markBusy() {
    if (busy_) return;
    busy_ = true;
    ++busyCount_;
    addBusyToAncestors(1);
    if (scene_) scene_->noteBusy(this);
}

void Node::settleBusy() {
    if (!busy_ || !actions_.empty() || !timers_.empty()) return;
    busy_ = false;
    --busyCount_;
    addBusyToAncestors(-1);
}

void Node::addBusyToAncestors(int delta) {
    for (Node* p = parent_; p; p = p->parent_) p->busyCount_ += delta;
}

void Node::sortChildren() const {
    if (!childrenDirty_) return;
    std::stable_sort(children_.begin(), children_.end(), [](const auto& a, const auto& b) {
        if (a->z_ != b->z_) return a->z_ < b->z_;
        return a->arrival_ < b->arrival_;
    });
    childrenDirty_ = false;
}

Node* Node::getChildByTag(int tag) const {
    for (const auto& c : children_)
        if (c->tag_ == tag) return c.get();
    return nullptr;
}

void Node::enterScene(Scene* scene) {
    scene_ = scene;
    enteredFrame_ = scene->frame_;
    if (childrenDirty_) scene->noteChildrenDirty(this);
    // Actions run before the node joined a scene count from the moment it joins.
    for (auto& a : actions_)
        if (!a.hasStart) {
            a.startSeconds = scene->clockSeconds();
            a.hasStart = true;
        }
    if (body_ && !body_->removedByGame_ && scene->getPhysicsWorld())
        scene->getPhysicsWorld()->addBody(body_.get());
    for (const auto& c : children_) c->enterScene(scene);
    onEnterScene();
}

void Node::exitScene() {
    if (body_ && body_->world_) body_->world_->removeBody(body_.get());
    // The scene must not sort a node that may die before its next frame.
    if (scene_ && !scene_->dirtyOrders_.empty()) std::erase(scene_->dirtyOrders_, this);
    for (const auto& c : children_) c->exitScene();
    scene_ = nullptr;
}

Affine Node::nodeToParentTransform() const {
    Point2 a = anchorPointInPoints();
    return Affine::translation(position_.x, position_.y) * Affine::rotationClockwise(rotation_) *
           Affine::scaling(scaleX_, scaleY_) * Affine::translation(-a.x, -a.y);
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    for (const Node* p = parent_; p; p = p->parent_) t = p->nodeToParentTransform() * t;
    return t;
}

Rect Node::getBoundingBox() const {
    Affine t = nodeToParentTransform();
    Point2 corners[4] = {t.apply({0, 0}), t.apply({contentSize_.width, 0}), t.apply({0, contentSize_.height}),
                         t.apply({contentSize_.width, contentSize_.height})};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Point2& c : corners) {
        minX = std::min(minX, c.x), maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y), maxY = std::max(maxY, c.y);
    }
    return {minX, minY, maxX - minX, maxY - minY};
}

bool Node::isVisibleInTree() const {
    for (const Node* n = this; n; n = n->parent_)
        if (!n->visible_) return false;
    return true;
}

Action* Node::runAction(std::unique_ptr<Action> action) {
    if (!action) return nullptr;
    Action* raw = action.get();
    // Kept by value: running an action allocates nothing beyond the action itself.
    RunningAction& running = actions_.emplace_back();
    running.action = std::move(action);
    running.seconds = raw->duration();
    if (scene_) {
        running.startSeconds = scene_->clockSeconds();
        running.hasStart = true;
    }
    markBusy();
    return raw;
}

void Node::stopAllActions() {
    for (auto& a : actions_) a.dead = true;
    if (!steppingActions_) actions_.clear();
    settleBusy();
}

void Node::stopAction(Action* action) {
    for (auto& a : actions_)
        if (a.action.get() == action) a.dead = true;
    if (!steppingActions_) std::erase_if(actions_, [](const auto& a) { return a.dead; });
    settleBusy();
}

int Node::getNumberOfRunningActions() const {
    int n = 0;
    for (const auto& a : actions_) n += a.dead ? 0 : 1;
    return n;
}

void Node::stepActions(double clock) {
    if (actions_.empty()) return;
    steppingActions_ = true;
    bool anyEnded = false;
    // By index: actions run from inside an action are appended and step in this same pass. An
    // append may move the list, so an entry is looked up again after every call out.
    for (size_t i = 0; i < actions_.size(); ++i) {
        RunningAction& ra = actions_[i];
        Action* action = ra.action.get();
        if (ra.dead) {
            anyEnded = true;
            continue;
        }
        if (!ra.hasStart) {
            ra.startSeconds = clock;
            ra.hasStart = true;
        }
        if (!ra.started) {
            ra.started = true;
            action->start(this);
            if (actions_[i].dead) {
                anyEnded = true;
                continue;
            }
        }
        const double elapsed = std::max(0.0, clock - actions_[i].startSeconds);
        const double d = actions_[i].seconds;
        if (d >= 0 && elapsed + kTimeSlackSeconds >= d) {
            actions_[i].dead = true;
            anyEnded = true;
            action->update(d);
        } else {
            action->update(elapsed);
            anyEnded |= actions_[i].dead;
        }
    }
    steppingActions_ = false;
    if (anyEnded) std::erase_if(actions_, [](const auto& a) { return a.dead; });
    if (actions_.empty()) settleBusy();
}

namespace {
// Intervals arrive as floats: 0.1f is 0.1000000015 s, which over a hundred firings adds up to more
// than a frame's rounding slack. No interval means anything below a microsecond.
double toSeconds(float seconds) { return std::round(static_cast<double>(seconds) * 1e6) / 1e6; }
}  // namespace

void Node::scheduleTimer(std::string key, std::function<void(float)> fn, float seconds, bool once) {
    timers_.schedule(key, std::move(fn), toSeconds(seconds), once);
    markBusy();
}

void Node::scheduleNamed(const std::string& key, std::function<void(float)> fn, float seconds, bool once) {
    timers_.schedule("n:" + key, std::move(fn), toSeconds(seconds), once);
    markBusy();
}

PhysicsBody* Node::setPhysicsBody(std::unique_ptr<PhysicsBody> body) {
    if (body_) {
        if (body_->world_) body_->world_->removeBody(body_.get());
        body_->node_ = nullptr;
        if (scene_) {
            scene_->director().bury(std::move(body_));
        } else {
            body_.reset();
        }
    }
    body_ = std::move(body);
    if (!body_) return nullptr;
    body_->node_ = this;
    if (scene_ && scene_->getPhysicsWorld() && !body_->removedByGame_)
        scene_->getPhysicsWorld()->addBody(body_.get());
    return body_.get();
}

void Node::drawSelf(Renderer&, const Affine&) {}

}  // namespace engine
