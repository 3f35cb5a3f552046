// Contact-only physics: bodies follow their node, move by their velocity and report when they
// start to touch. No body is ever pushed by a contact.
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/Math.h"

namespace engine {

class Node;
class PhysicsWorld;

struct PhysicsMaterial {
    float density = 0.1f;
    float restitution = 0.5f;
    float friction = 0.5f;  // stored, unused: there is no collision response
};

// One shape of a body, in the body's space: the body's origin is its node's anchor point, the
// axes are the node's (they turn and scale with the node's world transform).
struct PhysicsShape {
    enum class Kind { Box, Circle, Polygon, EdgeSegment, EdgeBox };
    Kind kind = Kind::Box;
    PhysicsMaterial material;
    Point2 offset;               // added to every point of the shape
    Size2 size;                  // Box, EdgeBox: full width and height, centred on the offset
    float radius = 0;            // Circle, centred on the offset
    std::vector<Point2> points;  // Polygon: convex, either winding; EdgeSegment: the two ends
    float border = 1;            // edge thickness, stored
    bool isEdge() const { return kind == Kind::EdgeSegment || kind == Kind::EdgeBox; }
};

class PhysicsBody {
public:
    static constexpr int kAllBits = -1;  // 0xFFFFFFFF

    static std::unique_ptr<PhysicsBody> createBox(Size2 size, PhysicsMaterial material = {},
                                                  Point2 offset = {});
    static std::unique_ptr<PhysicsBody> createCircle(float radius, PhysicsMaterial material = {},
                                                     Point2 offset = {});
    static std::unique_ptr<PhysicsBody> createPolygon(const std::vector<Point2>& points,
                                                      PhysicsMaterial material = {}, Point2 offset = {});
    static std::unique_ptr<PhysicsBody> createEdgeSegment(Point2 a, Point2 b, PhysicsMaterial material = {},
                                                          float border = 1);
    static std::unique_ptr<PhysicsBody> createEdgeBox(Size2 size, PhysicsMaterial material = {},
                                                      float border = 1, Point2 offset = {});
    ~PhysicsBody();

    void addShape(PhysicsShape shape) { shapes_.push_back(std::move(shape)); }
    const std::vector<PhysicsShape>& getShapes() const { return shapes_; }

    void setDynamic(bool dynamic) { dynamic_ = dynamic; }
    bool isDynamic() const { return dynamic_; }
    // Design units per second, in world space.
    void setVelocity(Point2 v) { velocity_ = v; }
    Point2 getVelocity() const { return velocity_; }

    void setCategoryBitmask(int bits) { category_ = bits; }
    int getCategoryBitmask() const { return category_; }
    void setCollisionBitmask(int bits) { collision_ = bits; }
    int getCollisionBitmask() const { return collision_; }
    void setContactTestBitmask(int bits) { contactTest_ = bits; }
    int getContactTestBitmask() const { return contactTest_; }

    Node* getNode() const { return node_; }
    PhysicsWorld* getWorld() const { return world_; }
    bool isInWorld() const { return world_ != nullptr; }
    // Takes the body out of its world: its pairs end silently and it gets no further contact
    // callbacks, also later in the same step. It does not come back by itself.
    void removeFromWorld();

private:
    friend class PhysicsWorld;
    friend class Node;
    PhysicsBody() = default;

    std::vector<PhysicsShape> shapes_;
    bool dynamic_ = true;
    Point2 velocity_;
    int category_ = kAllBits;
    int collision_ = kAllBits;
    int contactTest_ = 0;
    Node* node_ = nullptr;           // set by Node::setPhysicsBody
    PhysicsWorld* world_ = nullptr;  // set by PhysicsWorld::addBody / removeBody
    bool removedByGame_ = false;     // removeFromWorld() was called: never re-added on scene entry
};

class PhysicsWorld {
public:
    // Called once for each pair of shapes of two different bodies that starts to touch, when
    // (A.category & B.contactTest) || (B.category & A.contactTest). Edge shapes are not tested
    // against edge shapes. A pair is reported again only after it has separated.
    // Pairs are counted per body pair: two bodies touching through several shape pairs are
    // reported when the first of them begins, and again only after all have separated. `a` is
    // the body added to the world first; the pairs that begin in one slice are reported in the
    // order their bodies were added.
    using ContactBegin = std::function<void(PhysicsBody& a, PhysicsBody& b)>;

    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    void setGravity(Point2 g) { gravity_ = g; }  // stored; bodies are moved by velocity only
    Point2 getGravity() const { return gravity_; }

    void setContactBegin(ContactBegin handler) { onBegin_ = std::move(handler); }

    // Safe at any time, also from inside a contact callback. A body added during a step takes
    // part from the next slice; one removed during a step gets no further callbacks in it, and may
    // be destroyed as soon as removeBody returns. Adding a body that is in another world moves
    // it here; adding it undoes removeFromWorld().
    void addBody(PhysicsBody* body);
    void removeBody(PhysicsBody* body);
    const std::vector<PhysicsBody*>& getBodies() const { return bodies_; }

    // Advances `seconds` in slices of at most 1/60 s. Each slice moves every body's node by the
    // body's velocity (converted into the node's parent space), then finds the pairs that started
    // to touch and reports them.
    // The slices are of equal length; seconds <= 0 does nothing. A body without a node takes no
    // part. Not to be called from a contact callback.
    void step(double seconds);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    std::vector<PhysicsBody*> bodies_;
    Point2 gravity_;
    ContactBegin onBegin_;
};

}  // namespace engine
