// The scene-graph node: transform, colour, children, actions, timers and an optional physics body.
//
// Child space: a child's position is in its parent's local space, whose origin is the parent's
// bottom-left content corner. Node-to-parent = translate(position) * rotate(clockwise) *
// scale(x, y) * translate(-anchor * contentSize).
//
// Ownership: a parent owns its children (addChild takes a unique_ptr and hands back a plain
// pointer). Removing a node detaches it at once; if it was part of a scene it is destroyed at the
// end of the current frame, so plain pointers held during the frame stay valid until then.
#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Action.h"
#include "engine/Math.h"
#include "engine/Timers.h"

namespace engine {

class Director;
class PhysicsBody;
class Renderer;
class Scene;

class Node {
public:
    Node();
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    static std::unique_ptr<Node> create() { return std::make_unique<Node>(); }

    // ---- tree ----
    Node* addChild(std::unique_ptr<Node> child, int z = 0);
    template <class T>
    T* addChild(std::unique_ptr<T> child, int z = 0) {
        T* raw = child.get();
        addChild(std::unique_ptr<Node>(std::move(child)), z);
        return raw;
    }
    void removeFromParent();
    void removeAllChildren();
    // Changes the z-order of `child`; it draws after its siblings of the same z from now on.
    void reorderChild(Node* child, int z);
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return z_; }
    Node* getParent() const { return parent_; }
    // Children in draw order (z, then order of arrival).
    const std::vector<std::unique_ptr<Node>>& getChildren() const {
        if (childrenDirty_) sortChildren();
        return children_;
    }
    Node* getChildByTag(int tag) const;

    // The scene this node is part of, or null when it is detached.
    Scene* getScene() const { return scene_; }
    Director* getDirector() const;

    // ---- properties ----
    void setPosition(Point2 p) { position_ = p; }
    void setPosition(float x, float y) { position_ = {x, y}; }
    Point2 getPosition() const { return position_; }
    float getPositionX() const { return position_.x; }
    float getPositionY() const { return position_.y; }
    void setPositionX(float x) { position_.x = x; }
    void setPositionY(float y) { position_.y = y; }
    void setAnchorPoint(Point2 a) { anchor_ = a; }
    Point2 getAnchorPoint() const { return anchor_; }
    virtual void setContentSize(Size2 s) { contentSize_ = s; }
    Size2 getContentSize() const { return contentSize_; }
    void setScale(float s) { scaleX_ = scaleY_ = s; }
    void setScale(float sx, float sy) { scaleX_ = sx, scaleY_ = sy; }
    void setScaleX(float s) { scaleX_ = s; }
    void setScaleY(float s) { scaleY_ = s; }
    float getScaleX() const { return scaleX_; }
    float getScaleY() const { return scaleY_; }
    float getScale() const { return scaleX_; }
    void setRotation(float degreesClockwise) { rotation_ = degreesClockwise; }
    float getRotation() const { return rotation_; }
    void setVisible(bool v) { visible_ = v; }
    bool isVisible() const { return visible_; }
    void setOpacity(std::uint8_t o) { opacity_ = o; }
    std::uint8_t getOpacity() const { return opacity_; }
    void setColor(Rgb c) { color_ = c; }
    Rgb getColor() const { return color_; }
    void setTag(int t) { tag_ = t; }
    int getTag() const { return tag_; }
    void setName(std::string n) { name_ = std::move(n); }
    const std::string& getName() const { return name_; }

    // ---- transforms ----
    Affine nodeToParentTransform() const;
    Affine nodeToWorldTransform() const;
    Affine worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }
    Point2 convertToWorldSpace(Point2 local) const { return nodeToWorldTransform().apply(local); }
    Point2 convertToNodeSpace(Point2 world) const { return worldToNodeTransform().apply(world); }
    Point2 anchorPointInPoints() const {
        return {anchor_.x * contentSize_.width, anchor_.y * contentSize_.height};
    }
    // The content rectangle in the parent's space (axis-aligned box around it).
    Rect getBoundingBox() const;
    // True when this node and all its ancestors are visible.
    bool isVisibleInTree() const;

    // ---- actions ----
    // The action starts counting from the current frame of the node's scene.
    Action* runAction(std::unique_ptr<Action> action);
    void stopAllActions();
    void stopAction(Action* action);
    int getNumberOfRunningActions() const;

    // ---- timers ----
    // At most one timer per (node, target); scheduling a scheduled target updates it.
    template <class T>
    void schedule(void (T::*target)(float), float intervalSeconds) {
        scheduleTimer(memberKey(target), bindMember(target), intervalSeconds, false);
    }
    template <class T>
    void scheduleOnce(void (T::*target)(float), float delaySeconds) {
        scheduleTimer(memberKey(target), bindMember(target), delaySeconds, true);
    }
    template <class T>
    void unschedule(void (T::*target)(float)) {
        timers_.cancel(memberKey(target));
        settleBusy();
    }
    template <class T>
    bool isScheduled(void (T::*target)(float)) const {
        return timers_.isScheduled(memberKey(target));
    }
    // Timers keyed by a name, for callbacks that are not member functions.
    void scheduleNamed(const std::string& key, std::function<void(float)> fn, float seconds, bool once);
    void unscheduleNamed(const std::string& key) {
        timers_.cancel("n:" + key);
        settleBusy();
    }
    bool isScheduledNamed(const std::string& key) const { return timers_.isScheduled("n:" + key); }
    void unscheduleAllTimers() {
        timers_.cancelAll();
        settleBusy();
    }

    // ---- physics ----
    // Attaches `body` to this node, replacing (and retiring) any body it had.
    PhysicsBody* setPhysicsBody(std::unique_ptr<PhysicsBody> body);
    PhysicsBody* getPhysicsBody() const { return body_.get(); }

    // ---- drawing and inspection ----
    // Draws this node's own content with the given node-to-screen transform.
    virtual void drawSelf(Renderer& renderer, const Affine& toWorld);
    // "sprite", "label", "shape", "layer", "render texture" or "node".
    virtual const char* typeName() const { return "node"; }
    // The box around what this node draws, in its own space.
    virtual Rect localDrawBounds() const { return {0, 0, contentSize_.width, contentSize_.height}; }

    // ---- frame steps (called by the director) ----
    void stepActions(double sceneClockSeconds);
    void stepTimers(double elapsedSeconds) {
        timers_.step(elapsedSeconds);
        settleBusy();
    }

protected:
    virtual void onEnterScene() {}

private:
    friend class Scene;
    friend class Director;

    template <class T>
    static std::string memberKey(void (T::*target)(float)) {
        std::string key = "m:";
        char bytes[sizeof(target)];
        std::memcpy(bytes, &target, sizeof(target));
        key.append(bytes, sizeof(target));
        return key;
    }
    template <class T>
    std::function<void(float)> bindMember(void (T::*target)(float)) {
        T* self = static_cast<T*>(this);
        return [self, target](float dt) { (self->*target)(dt); };
    }
    void scheduleTimer(std::string key, std::function<void(float)> fn, float seconds, bool once);
    void sortChildren() const;
    void markChildrenDirty();
    // A node is busy while it has actions or timers. The frame's walk visits only busy nodes and
    // the subtrees holding them (busyCount_ > 0). Becoming busy is noted at once; becoming idle
    // may be noted late (a busy node without work costs one visit), so only the work's ends call
    // settleBusy.
    void markBusy();
    void settleBusy();
    void addBusyToAncestors(int delta);
    void enterScene(Scene* scene);
    void exitScene();
    std::unique_ptr<Node> detachChild(Node* child);

    Point2 position_;
    Point2 anchor_;
    Size2 contentSize_;
    float scaleX_ = 1, scaleY_ = 1;
    float rotation_ = 0;
    bool visible_ = true;
    std::uint8_t opacity_ = 255;
    Rgb color_;
    int z_ = 0;
    int tag_ = 0;
    std::string name_;
    std::uint64_t arrival_ = 0;

    Node* parent_ = nullptr;
    Scene* scene_ = nullptr;
    mutable std::vector<std::unique_ptr<Node>> children_;
    mutable bool childrenDirty_ = false;
    bool busy_ = false;
    int busyCount_ = 0;               // busy nodes in this subtree, this one included
    std::uint64_t walkFrame_ = 0;     // the scene's frame whose walk listed this node
    std::uint64_t enteredFrame_ = 0;  // the scene's frame in which this node joined it
    std::uint64_t nextArrival_ = 0;

    struct RunningAction {
        std::unique_ptr<Action> action;
        double seconds = 0;  // action->duration()
        double startSeconds = 0;
        bool hasStart = false;
        bool started = false;
        bool dead = false;
    };
    std::vector<RunningAction> actions_;
    bool steppingActions_ = false;

    TimerSet timers_;
    std::unique_ptr<PhysicsBody> body_;
    Director* listenerOwner_ = nullptr;  // set when a listener is attached to this node

    friend class EventDispatcher;
};

}  // namespace engine
