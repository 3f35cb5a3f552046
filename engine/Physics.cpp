#include "engine/Physics.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <numeric>
#include <span>

#include "engine/Collide.h"
#include "engine/Node.h"

namespace engine {

// ---- bodies ----

namespace {

PhysicsShape shapeOf(PhysicsShape::Kind kind, PhysicsMaterial material, Point2 offset) {
    PhysicsShape shape;
    shape.kind = kind;
    shape.material = material;
    shape.offset = offset;
    return shape;
}

}  // namespace

std::unique_ptr<PhysicsBody> PhysicsBody::createBox(Size2 size, PhysicsMaterial material, Point2 offset) {
    PhysicsShape shape = shapeOf(PhysicsShape::Kind::Box, material, offset);
    shape.size = size;
    std::unique_ptr<PhysicsBody> body(new PhysicsBody());
    body->addShape(std::move(shape));
    return body;
}

std::unique_ptr<PhysicsBody> PhysicsBody::createCircle(float radius, PhysicsMaterial material,
                                                       Point2 offset) {
    PhysicsShape shape = shapeOf(PhysicsShape::Kind::Circle, material, offset);
    shape.radius = radius;
    std::unique_ptr<PhysicsBody> body(new PhysicsBody());
    body->addShape(std::move(shape));
    return body;
}

std::unique_ptr<PhysicsBody> PhysicsBody::createPolygon(const std::vector<Point2>& points,
                                                        PhysicsMaterial material, Point2 offset) {
    assert(points.size() >= 3 && "a polygon needs at least three points");
    PhysicsShape shape = shapeOf(PhysicsShape::Kind::Polygon, material, offset);
    shape.points = points;
    std::unique_ptr<PhysicsBody> body(new PhysicsBody());
    body->addShape(std::move(shape));
    return body;
}

std::unique_ptr<PhysicsBody> PhysicsBody::createEdgeSegment(Point2 a, Point2 b, PhysicsMaterial material,
                                                            float border) {
    PhysicsShape shape = shapeOf(PhysicsShape::Kind::EdgeSegment, material, {});
    shape.points = {a, b};
    shape.border = border;
    std::unique_ptr<PhysicsBody> body(new PhysicsBody());
    body->addShape(std::move(shape));
    return body;
}

std::unique_ptr<PhysicsBody> PhysicsBody::createEdgeBox(Size2 size, PhysicsMaterial material, float border,
                                                        Point2 offset) {
    PhysicsShape shape = shapeOf(PhysicsShape::Kind::EdgeBox, material, offset);
    shape.size = size;
    shape.border = border;
    std::unique_ptr<PhysicsBody> body(new PhysicsBody());
    body->addShape(std::move(shape));
    return body;
}

PhysicsBody::~PhysicsBody() {
    if (world_) world_->removeBody(this);
}

void PhysicsBody::removeFromWorld() {
    removedByGame_ = true;
    if (world_) world_->removeBody(this);
}

// ---- the world ----

namespace {

constexpr double kMaxSliceSeconds = 1.0 / 60.0;

// Node world transforms looked up during one phase of a slice. Bodies share parents (a layer of
// enemies, a bullet layer), so caching ancestors turns a walk to the root per body into one
// transform per body. Direct-mapped: a collision only costs a recomputation.
class TransformCache {
public:
    // Forgets every entry: they carry the phase they were filled in, and only this phase's count.
    void clear() { ++phase_; }

    Affine worldOf(const Node* node) {
        if (!node) return Affine::identity();
        Entry& e = entries_[slot(node)];
        if (e.node == node && e.phase == phase_) return e.world;
        Affine world = worldOf(node->getParent()) * node->nodeToParentTransform();
        // The recursion may have reused the slot; fill it last.
        Entry& filled = entries_[slot(node)];
        filled.node = node;
        filled.phase = phase_;
        filled.world = world;
        return world;
    }

private:
    static constexpr int kSlotBits = 6;
    struct Entry {
        const Node* node = nullptr;
        std::uint64_t phase = 0;
        Affine world;
    };
    static std::size_t slot(const Node* node) {
        auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(node));
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
    }
    Entry entries_[1 << kSlotBits];
    std::uint64_t phase_ = 1;
};

std::uint64_t pairKey(std::uint32_t idA, std::uint32_t idB) {
    std::uint32_t lo = std::min(idA, idB), hi = std::max(idA, idB);
    return (std::uint64_t{lo} << 32) | hi;
}

}  // namespace

struct PhysicsWorld::Impl {
    // One body in the world, in the order bodies were added. Ids grow with every add and are
    // never reused, so a pair remembered from an earlier slice can never match a body that was
    // removed and added again. A body removed leaves a hole (body == nullptr) that keeps the
    // indices valid, those of the layout of world shapes included; holes are compacted, and the
    // shapes laid out again, only once they are a quarter of the records (see buildShapes).
    struct Record {
        PhysicsBody* body;
        std::uint32_t id;
        // The node's rotation and its cosine and sine, worked out again only when it turns.
        float turnDegrees = std::numeric_limits<float>::quiet_NaN();
        float cosine = 1, sine = 0;
        // What placed the body's shapes in the last slice. A body whose shapes stand exactly
        // where they stood, with the same bitmasks, touches what it touched then: most bodies
        // at rest (the pools parked out of sight) need no exact test at all.
        Affine lastToWorld{std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 0, 0};
        std::size_t lastShapeCount = std::numeric_limits<std::size_t>::max();
        int lastCategory = 0, lastContactTest = 0;
        bool still = false;
        // Its world shapes in `shapes`, once laid out and while the layout holds (see buildShapes).
        std::uint32_t firstShape = 0, shapeCount = 0;
        bool laidOut = false;
        bool gone = false;  // without a node or a body: its shapes are out of every sweep
    };

    // One shape of one body in world space. Its place in `shapes` (and its points' and axes'
    // places) last as long as the layout; its geometry is placed again when its body moves.
    struct WorldShape {
        enum class Form : std::uint8_t { Polygon, Circle, Segment };
        collide::Aabb box;    // padded by the touch tolerance
        collide::Aabb tight;  // Polygon: collide::bounds of its points
        std::uint32_t record;
        int category, contactTest;
        Form form;
        bool edge;
        std::uint32_t first, count;          // Polygon: its points in `points`
        std::uint32_t firstAxis, axisCount;  // Polygon: its axes in `axes` (room for count), once axesReady
        bool axesReady;
        bool upright;  // Polygon: a box whose sides lie along the world's axes (see shapesTouch)
        collide::Circle circle;
        collide::Segment segment;
    };

    std::vector<Record> records;
    std::uint32_t nextId = 0;
    bool stepping = false;
    std::size_t holes = 0;
    bool layoutStale = false;  // the records were compacted outside a step

    // Kept between slices so that a step allocates nothing once it has warmed up, and so that
    // the shapes of bodies that did not move are not placed again.
    TransformCache transforms;
    std::uint64_t layouts = 0;      // bumped by every full layout: shape indices change
    std::vector<Point2> oldPoints;  // the layout before the last, while shapes are copied from it
    std::vector<collide::Axis> oldAxes;
    std::vector<Point2> points;
    std::vector<collide::Axis> axes;
    std::vector<WorldShape> shapes, oldShapes;
    // What the sweep reads, in sweep order, packed so that the inner loop walks memory in order.
    struct Proxy {
        collide::Aabb box;
        std::uint32_t shape;
        std::uint32_t id;  // of the body
        int category, contactTest;
        bool edge;
        bool still;  // the body has not moved since the last slice
    };
    std::vector<std::uint32_t> sweepOrder;  // shape indices by box.minX, kept from slice to slice
    std::uint32_t sweptShapes = 0;          // the shapes of the layout that sweepOrder has seen
    std::vector<Proxy> proxies;
    std::uint64_t sortedLayout = ~std::uint64_t{0};
    std::vector<std::uint64_t> touching;  // body pairs touching in this slice
    std::vector<std::uint64_t> previous;  // ... and in the slice before
    std::vector<std::uint64_t> begun;     // touching in this slice and not in the one before
    // Which body ids are still in this slice (indexed by id), and the ids marked, to unmark them.
    std::vector<std::uint8_t> stillById;
    std::vector<std::uint64_t> kept, merged;  // scratch of findTouching
    std::vector<std::uint32_t> stillIds;
    std::vector<std::uint32_t> movingAt;  // indices in proxies of the shapes of moving bodies

    void moveBodies(double dt);
    void buildShapes();
    void layOutShapes(std::uint32_t recordIndex);
    void push(std::uint32_t recordIndex, WorldShape::Form form, std::uint32_t pointCount);
    void placeShapes(const Record& r);
    void copyShapes(std::uint32_t recordIndex, std::uint32_t firstOld);
    void putOutOfSweeps(Record& r);
    void compact() {
        std::erase_if(records, [](const Record& r) { return r.body == nullptr; });
        holes = 0;
    }
    void placePolygon(WorldShape& s, std::span<const Point2> local, Point2 offset, const Affine& toWorld);
    void findTouching();
    bool shapesTouch(const WorldShape& a, const WorldShape& b);
    collide::Polygon polygonOf(const WorldShape& s) const {
        return {std::span<const Point2>(points.data() + s.first, s.count)};
    }
    std::span<const collide::Axis> axesOf(const WorldShape& s) {
        if (!s.axesReady) {
            WorldShape& w = const_cast<WorldShape&>(s);
            w.axisCount =
                static_cast<std::uint32_t>(collide::prepare(polygonOf(s), axes.data() + s.firstAxis));
            w.axesReady = true;
        }
        return {axes.data() + s.firstAxis, s.axisCount};
    }
    PhysicsBody* bodyWithId(std::uint32_t id) const;
};

void PhysicsWorld::Impl::moveBodies(double dt) {
    transforms.clear();
    const Node* lastParent = nullptr;
    Affine parentFromWorld;  // of lastParent
    for (const Record& r : records) {
        Node* node = r.body ? r.body->getNode() : nullptr;
        if (!node) continue;
        const Point2 v = r.body->getVelocity();
        if (v.x == 0 && v.y == 0) continue;
        Point2 move{static_cast<float>(v.x * dt), static_cast<float>(v.y * dt)};
        // Only the parent's linear part matters for a displacement, and moving nodes changes
        // translations only, so the cache and the inverse stay valid while bodies move.
        if (Node* parent = node->getParent()) {
            if (parent != lastParent) {
                lastParent = parent;
                parentFromWorld = transforms.worldOf(parent).inverse();
            }
            move = parentFromWorld.applyVector(move);
        }
        node->setPosition(node->getPosition() + move);
    }
}

void PhysicsWorld::Impl::push(std::uint32_t recordIndex, WorldShape::Form form, std::uint32_t pointCount) {
    WorldShape& s = shapes.emplace_back();
    s.record = recordIndex;
    s.form = form;
    s.edge = form == WorldShape::Form::Segment;
    s.first = static_cast<std::uint32_t>(points.size());
    s.count = pointCount;
    s.firstAxis = static_cast<std::uint32_t>(axes.size());
    s.axisCount = 0;
    s.axesReady = false;
    s.upright = false;
    points.resize(points.size() + pointCount);
    // A polygon has at most one axis per edge.
    axes.resize(axes.size() + pointCount);
}

// The world shapes a body's shapes become, in order; placeShapes fills in where they are.
void PhysicsWorld::Impl::layOutShapes(std::uint32_t recordIndex) {
    using Form = WorldShape::Form;
    for (const PhysicsShape& shape : records[recordIndex].body->getShapes()) {
        switch (shape.kind) {
            case PhysicsShape::Kind::Box:
                push(recordIndex, Form::Polygon, 4);
                break;
            case PhysicsShape::Kind::Polygon:
                if (!shape.points.empty())
                    push(recordIndex, Form::Polygon, static_cast<std::uint32_t>(shape.points.size()));
                break;
            case PhysicsShape::Kind::Circle:
                push(recordIndex, Form::Circle, 0);
                break;
            case PhysicsShape::Kind::EdgeSegment:
                if (shape.points.size() >= 2) push(recordIndex, Form::Segment, 0);
                break;
            case PhysicsShape::Kind::EdgeBox:
                for (int i = 0; i < 4; ++i) push(recordIndex, Form::Segment, 0);
                break;
        }
    }
}

void PhysicsWorld::Impl::placePolygon(WorldShape& s, std::span<const Point2> local, Point2 offset,
                                      const Affine& toWorld) {
    Point2* out = points.data() + s.first;
    // The box as collide::bounds would find it, gathered while the points are placed.
    collide::Aabb box{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                      std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest()};
    for (Point2 p : local) {
        const Point2 q = toWorld.apply(p + offset);
        *out++ = q;
        box.minX = std::min(box.minX, q.x);
        box.minY = std::min(box.minY, q.y);
        box.maxX = std::max(box.maxX, q.x);
        box.maxY = std::max(box.maxY, q.y);
    }
    s.box = box;
    s.tight = box;
}

void PhysicsWorld::Impl::placeShapes(const Record& r) {
    const Affine& toWorld = r.lastToWorld;
    const PhysicsBody& body = *r.body;
    WorldShape* s = shapes.data() + r.firstShape;
    for (const PhysicsShape& shape : body.getShapes()) {
        const Point2 o = shape.offset;
        const float hw = shape.size.width / 2, hh = shape.size.height / 2;
        WorldShape* placed = s;
        switch (shape.kind) {
            case PhysicsShape::Kind::Box: {
                const Point2 corners[4] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
                placePolygon(*s, corners, o, toWorld);
                // Unturned all the way up, its corners share their x and y exactly in pairs. Sides
                // far from zero length and overflow keep the square root of a side's square exact.
                const float w = s->box.maxX - s->box.minX, h = s->box.maxY - s->box.minY;
                s->upright =
                    toWorld.b == 0 && toWorld.c == 0 && w > 1e-15f && h > 1e-15f && w < 1e15f && h < 1e15f;
                ++s;
                break;
            }
            case PhysicsShape::Kind::Polygon:
                if (!shape.points.empty()) {
                    placePolygon(*s, shape.points, o, toWorld);
                    s->upright = false;
                    ++s;
                }
                break;
            case PhysicsShape::Kind::Circle:
                s->circle = {toWorld.apply(o), shape.radius * std::max(toWorld.scaleX(), toWorld.scaleY())};
                s->box = collide::bounds(s->circle);
                ++s;
                break;
            case PhysicsShape::Kind::EdgeSegment:
                if (shape.points.size() >= 2) {
                    s->segment = {toWorld.apply(shape.points[0] + o), toWorld.apply(shape.points[1] + o)};
                    s->box = collide::bounds(s->segment);
                    ++s;
                }
                break;
            case PhysicsShape::Kind::EdgeBox: {
                const Point2 c[4] = {toWorld.apply(o + Point2{-hw, -hh}), toWorld.apply(o + Point2{hw, -hh}),
                                     toWorld.apply(o + Point2{hw, hh}), toWorld.apply(o + Point2{-hw, hh})};
                for (int i = 0; i < 4; ++i, ++s) {
                    s->segment = {c[i], c[(i + 1) % 4]};
                    s->box = collide::bounds(s->segment);
                }
                break;
            }
        }
        for (; placed != s; ++placed) {
            placed->category = body.getCategoryBitmask();
            placed->contactTest = body.getContactTestBitmask();
            placed->axesReady = false;  // worked out if the shape ever reaches an exact test
            // Shapes within the touch tolerance must reach the exact test.
            placed->box.minX -= collide::kTouchTolerance;
            placed->box.minY -= collide::kTouchTolerance;
            placed->box.maxX += collide::kTouchTolerance;
            placed->box.maxY += collide::kTouchTolerance;
        }
    }
}

void PhysicsWorld::Impl::buildShapes() {
    transforms.clear();
    for (std::uint32_t id : stillIds) stillById[id] = 0;
    stillIds.clear();
    // The world shapes stay where they are from slice to slice (the layout); a body that has
    // not moved keeps its shapes as they were, prepared axes included, and one that moved has them
    // placed again. A body added gets places at the end; one that left keeps its places, out of
    // every sweep, until the holes are many. Then, or when a body's shapes change, every shape is
    // laid out again.
    bool relayOut = layoutStale;
    layoutStale = false;
    if (holes && holes * 4 > records.size()) {
        compact();
        relayOut = true;
    }
    const Node* lastParent = nullptr;
    Affine parentToWorld = Affine::identity();  // of no parent
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        Record& r = records[i];
        const Node* node = r.body ? r.body->getNode() : nullptr;
        // A body without a node has no place in the world (a retired body waiting to die).
        if (!node) {
            if (!r.gone) putOutOfSweeps(r);
            r.still = false;
            continue;
        }
        if (r.gone) {  // a body added to the world before it was given its node
            r.gone = false;
            if (r.laidOut) relayOut = true;
        }
        // The body's origin is the node's anchor point: node-to-parent * translate(anchor), and
        // the anchor terms of node-to-parent cancel, leaving translate * rotate * scale. Built
        // here rather than through nodeToParentTransform() to keep the sine and cosine of bodies
        // that do not turn from one slice to the next; it was a fifth of a step.
        if (node->getRotation() != r.turnDegrees) {
            r.turnDegrees = node->getRotation();
            const float radians = degreesToRadians(r.turnDegrees);
            r.cosine = std::cos(radians);
            r.sine = std::sin(radians);
        }
        const float sx = node->getScaleX(), sy = node->getScaleY();
        const Point2 p = node->getPosition();
        const Affine toParent{r.cosine * sx, -r.sine * sx, r.sine * sy, r.cosine * sy, p.x, p.y};
        // Bodies of one pool come one after the other under one parent.
        if (node->getParent() != lastParent) {
            lastParent = node->getParent();
            parentToWorld = transforms.worldOf(lastParent);
        }
        const Affine toWorld = parentToWorld * toParent;
        const PhysicsBody& body = *r.body;
        const Affine& l = r.lastToWorld;
        if (r.laidOut && r.lastShapeCount != body.getShapes().size()) relayOut = true;
        r.still = l.a == toWorld.a && l.b == toWorld.b && l.c == toWorld.c && l.d == toWorld.d &&
                  l.tx == toWorld.tx && l.ty == toWorld.ty && r.lastShapeCount == body.getShapes().size() &&
                  r.lastCategory == body.getCategoryBitmask() &&
                  r.lastContactTest == body.getContactTestBitmask();
        r.lastToWorld = toWorld;
        r.lastShapeCount = body.getShapes().size();
        r.lastCategory = body.getCategoryBitmask();
        r.lastContactTest = body.getContactTestBitmask();
        if (r.still) {
            if (stillById.size() <= r.id) stillById.resize(r.id + 1 + r.id / 2, 0);
            stillById[r.id] = 1;
            stillIds.push_back(r.id);
        }
    }
    if (!relayOut) {
        for (std::uint32_t i = 0; i < records.size(); ++i) {
            Record& r = records[i];
            if (r.gone) continue;
            if (!r.laidOut) {
                r.firstShape = static_cast<std::uint32_t>(shapes.size());
                layOutShapes(i);
                r.shapeCount = static_cast<std::uint32_t>(shapes.size()) - r.firstShape;
                r.laidOut = true;
            } else if (r.still) {
                continue;
            }
            if (r.shapeCount) placeShapes(r);
        }
        return;
    }
    // Bodies come and go every few slices (shots, puffs, pickups): the bodies that stayed where
    // they were take their shapes over from the old layout as they stand.
    shapes.swap(oldShapes);
    points.swap(oldPoints);
    axes.swap(oldAxes);
    shapes.clear();
    points.clear();
    axes.clear();
    for (std::uint32_t i = 0; i < records.size(); ++i) {
        Record& r = records[i];
        const bool keep = r.laidOut && r.still && r.shapeCount;
        const std::uint32_t firstOld = r.firstShape;
        r.firstShape = static_cast<std::uint32_t>(shapes.size());
        r.laidOut = true;
        if (keep) {
            copyShapes(i, firstOld);
        } else {
            if (!r.gone) layOutShapes(i);
            r.shapeCount = static_cast<std::uint32_t>(shapes.size()) - r.firstShape;
            if (r.shapeCount) placeShapes(r);
        }
    }
    ++layouts;
}

void PhysicsWorld::Impl::putOutOfSweeps(Record& r) {
    r.gone = true;
    if (!r.laidOut) return;
    // An empty box, last in the sweep order: no box reaches it and it reaches none.
    constexpr float kFar = std::numeric_limits<float>::infinity();
    for (std::uint32_t k = r.firstShape; k < r.firstShape + r.shapeCount; ++k)
        shapes[k].box = {kFar, kFar, -kFar, -kFar};
}

void PhysicsWorld::Impl::copyShapes(std::uint32_t recordIndex, std::uint32_t firstOld) {
    const Record& r = records[recordIndex];
    for (std::uint32_t k = firstOld; k < firstOld + r.shapeCount; ++k) {
        WorldShape s = oldShapes[k];
        s.record = recordIndex;
        const auto first = static_cast<std::uint32_t>(points.size());
        const auto firstAxis = static_cast<std::uint32_t>(axes.size());
        points.insert(points.end(), oldPoints.begin() + s.first, oldPoints.begin() + s.first + s.count);
        axes.insert(axes.end(), oldAxes.begin() + s.firstAxis, oldAxes.begin() + s.firstAxis + s.count);
        s.first = first;
        s.firstAxis = firstAxis;
        shapes.push_back(s);
    }
}

bool PhysicsWorld::Impl::shapesTouch(const WorldShape& a, const WorldShape& b) {
    using Form = WorldShape::Form;
    // Order the pair so that a.form <= b.form: Polygon < Circle < Segment.
    if (a.form > b.form) return shapesTouch(b, a);
    switch (a.form) {
        case Form::Polygon:
            switch (b.form) {
                case Form::Polygon: {
                    // Most pairs are two unturned boxes: the same answer from their extents alone.
                    if (a.upright || b.upright) {
                        const bool apart = !collide::uprightRectanglesOverlap(a.tight, b.tight);
                        if (apart || (a.upright && b.upright)) return !apart;
                        // One upright: its axes had their say above; the other's still may separate.
                        const WorldShape& turned = a.upright ? b : a;
                        const WorldShape& upright = a.upright ? a : b;
                        return !collide::separatedByAxesOf(axesOf(turned), polygonOf(upright));
                    }
                    axesOf(a);
                    axesOf(b);
                    return collide::overlaps(polygonOf(a), axesOf(a), polygonOf(b), axesOf(b));
                }
                case Form::Circle:
                    return collide::overlaps(polygonOf(a), b.circle);
                case Form::Segment:
                    if (a.upright) return collide::overlapsUpright(b.segment, polygonOf(a), a.tight);
                    return collide::overlaps(polygonOf(a), b.segment);
            }
            break;
        case Form::Circle:
            if (b.form == Form::Circle) return collide::overlaps(a.circle, b.circle);
            return collide::overlaps(a.circle, b.segment);
        case Form::Segment:
            break;  // edges never touch edges
    }
    return false;
}

void PhysicsWorld::Impl::findTouching() {
    const auto n = static_cast<std::uint32_t>(shapes.size());
    const bool fresh = sortedLayout != layouts;
    if (fresh) {
        sweepOrder.clear();
        sweptShapes = 0;
        sortedLayout = layouts;
    }
    // The proxies in last slice's order, then the shapes laid out since. The shapes of bodies
    // gone from the world stay out: they come back only with a new layout.
    proxies.resize(n);
    std::uint32_t live = 0;
    const auto addProxy = [&](std::uint32_t shape) {
        const WorldShape& s = shapes[shape];
        if (s.box.minX == std::numeric_limits<float>::infinity()) return;
        const Record& r = records[s.record];
        proxies[live++] = {s.box, shape, r.id, s.category, s.contactTest, s.edge, r.still};
    };
    for (std::uint32_t shape : sweepOrder) addProxy(shape);
    for (std::uint32_t shape = sweptShapes; shape < n; ++shape) addProxy(shape);
    sweptShapes = n;
    proxies.resize(live);
    const auto byMinX = [](const Proxy& l, const Proxy& r) { return l.box.minX < r.box.minX; };
    if (fresh) {
        std::sort(proxies.begin(), proxies.end(), byMinX);
    } else {
        // Each shape moved a little since the last slice, a few new ones at the end: nearly in
        // order, and insertion sort costs little more than one pass.
        for (std::uint32_t i = 1; i < live; ++i) {
            if (!byMinX(proxies[i], proxies[i - 1])) continue;
            const Proxy p = proxies[i];
            std::uint32_t j = i;
            for (; j > 0 && byMinX(p, proxies[j - 1]); --j) proxies[j] = proxies[j - 1];
            proxies[j] = p;
        }
    }
    sweepOrder.resize(live);
    for (std::uint32_t i = 0; i < live; ++i) sweepOrder[i] = proxies[i].shape;

    // Most bodies stand still (the pools parked out of sight), and pairs of them are taken from the
    // last slice below: the sweep visits only pairs with a moving shape in them. From each shape it
    // looks ahead at every later shape when the shape moves, at the later moving ones when not.
    movingAt.clear();
    for (std::uint32_t i = 0; i < live; ++i)
        if (!proxies[i].still) movingAt.push_back(i);
    touching.clear();
    const auto consider = [this](const Proxy& a, const Proxy& b) {
        // Most candidates fail here, in no predictable pattern: one combined branch instead
        // of four mispredicted ones.
        const bool candidate = (a.id != b.id) & !(a.edge & b.edge) & (a.box.minY <= b.box.maxY) &
                               (b.box.minY <= a.box.maxY) &
                               (((a.category & b.contactTest) | (b.category & a.contactTest)) != 0);
        if (!candidate) return;
        const std::uint64_t key = pairKey(a.id, b.id);
        // A body pair touching through several shape pairs needs only one of them.
        if (!touching.empty() && touching.back() == key) return;
        if (shapesTouch(shapes[a.shape], shapes[b.shape])) touching.push_back(key);
    };
    const auto movingCount = static_cast<std::uint32_t>(movingAt.size());
    std::uint32_t nextMoving = 0;  // the first of movingAt after i
    for (std::uint32_t i = 0; i < live; ++i) {
        const Proxy& a = proxies[i];
        while (nextMoving < movingCount && movingAt[nextMoving] <= i) ++nextMoving;
        if (!a.still) {
            for (std::uint32_t j = i + 1; j < live && proxies[j].box.minX <= a.box.maxX; ++j)
                consider(a, proxies[j]);
        } else {
            for (std::uint32_t k = nextMoving; k < movingCount && proxies[movingAt[k]].box.minX <= a.box.maxX;
                 ++k)
                consider(a, proxies[movingAt[k]]);
        }
    }
    std::sort(touching.begin(), touching.end());
    touching.erase(std::unique(touching.begin(), touching.end()), touching.end());
    // Only a tested pair can begin: the pairs kept below touched in the last slice.
    begun.clear();
    for (std::uint64_t key : touching)
        if (!std::binary_search(previous.begin(), previous.end(), key)) begun.push_back(key);
    // Two bodies that have not moved touch exactly when they touched in the last slice. Those
    // pairs are in order already, and none of them is among the pairs tested above.
    kept.clear();
    for (std::uint64_t key : previous) {
        const auto lo = static_cast<std::uint32_t>(key >> 32), hi = static_cast<std::uint32_t>(key);
        if (hi < stillById.size() && stillById[lo] && stillById[hi]) kept.push_back(key);
    }
    if (kept.empty()) return;
    merged.clear();
    std::merge(touching.begin(), touching.end(), kept.begin(), kept.end(), std::back_inserter(merged));
    touching.swap(merged);
}

PhysicsBody* PhysicsWorld::Impl::bodyWithId(std::uint32_t id) const {
    auto it = std::lower_bound(records.begin(), records.end(), id,
                               [](const Record& r, std::uint32_t value) { return r.id < value; });
    return it != records.end() && it->id == id ? it->body : nullptr;
}

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}

PhysicsWorld::~PhysicsWorld() {
    assert(!impl_->stepping && "a world cannot be destroyed from its own contact callback");
    for (const Impl::Record& r : impl_->records)
        if (r.body) r.body->world_ = nullptr;
}

void PhysicsWorld::addBody(PhysicsBody* body) {
    if (!body || body->world_ == this) return;
    if (body->world_) body->world_->removeBody(body);
    body->world_ = this;
    // Adding it on purpose undoes an earlier removeFromWorld: it comes back with its scene again.
    body->removedByGame_ = false;
    bodies_.push_back(body);
    impl_->records.push_back({body, impl_->nextId++});
}

void PhysicsWorld::removeBody(PhysicsBody* body) {
    if (!body || body->world_ != this) return;
    body->world_ = nullptr;
    std::erase(bodies_, body);
    auto& records = impl_->records;
    auto it = std::find_if(records.begin(), records.end(),
                           [body](const Impl::Record& r) { return r.body == body; });
    assert(it != records.end());
    it->body = nullptr;
    ++impl_->holes;
    // A world that is not stepped must not grow with every body that passed through it; the
    // next slice lays its shapes out again.
    if (!impl_->stepping && impl_->holes * 2 > records.size()) {
        impl_->compact();
        impl_->layoutStale = true;
        for (Impl::Record& r : records) r.laidOut = false;
    }
}

void PhysicsWorld::step(double seconds) {
    assert(!impl_->stepping && "step() cannot be called from a contact callback");
    if (!(seconds > 0)) return;
    // Equal slices, none longer than kMaxSliceSeconds; a frame of exactly 1/60 s is one slice
    // despite rounding.
    const int slices = std::max(1, static_cast<int>(std::ceil(seconds / kMaxSliceSeconds - 1e-6)));
    const double dt = seconds / slices;

    Impl& w = *impl_;
    w.stepping = true;
    for (int i = 0; i < slices; ++i) {
        w.moveBodies(dt);
        w.buildShapes();
        w.findTouching();
        w.previous.swap(w.touching);
        if (w.begun.empty() || !onBegin_) continue;
        // The handler may replace itself; the copy keeps the running one alive.
        const ContactBegin handler = onBegin_;
        for (std::uint64_t key : w.begun) {
            // Looked up afresh for every pair: the previous callback may have removed either body.
            PhysicsBody* a = w.bodyWithId(static_cast<std::uint32_t>(key >> 32));
            PhysicsBody* b = w.bodyWithId(static_cast<std::uint32_t>(key));
            if (a && b) handler(*a, *b);
        }
    }
    w.stepping = false;
}

}  // namespace engine
