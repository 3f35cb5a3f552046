#include "engine/Physics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/Node.h"

namespace engine {
namespace {

constexpr double kFrame = 1.0 / 60.0;
constexpr float kGap = 0.01f;             // clearly apart, in design units
constexpr float kWorldTolerance = 1e-3f;  // float error of a few transforms and slices

using MakeBody = std::function<std::unique_ptr<PhysicsBody>()>;
using Contact = std::pair<int, int>;  // the tags of the bodies' nodes, in callback order

// A world with nodes under a plain root (no scene): each node added here carries a body that
// tests contacts with everything, and every contact-begin is recorded by tag.
struct Rig {
    PhysicsWorld world;
    std::unique_ptr<Node> root = Node::create();
    std::vector<Contact> contacts;
    std::function<void(PhysicsBody&, PhysicsBody&)> onContact;  // runs after recording

    Rig() {
        world.setContactBegin([this](PhysicsBody& a, PhysicsBody& b) {
            contacts.emplace_back(a.getNode()->getTag(), b.getNode()->getTag());
            if (onContact) onContact(a, b);
        });
    }

    Node* add(int tag, std::unique_ptr<PhysicsBody> body, Point2 position, Node* parent = nullptr) {
        Node* node = (parent ? parent : root.get())->addChild(Node::create());
        node->setTag(tag);
        node->setPosition(position);
        body->setContactTestBitmask(PhysicsBody::kAllBits);
        world.addBody(node->setPhysicsBody(std::move(body)));
        return node;
    }
};

std::unique_ptr<PhysicsBody> box(float w, float h) { return PhysicsBody::createBox({w, h}); }
std::unique_ptr<PhysicsBody> circle(float r) { return PhysicsBody::createCircle(r); }
// A clockwise triangle with its right corner at (5, 0).
std::unique_ptr<PhysicsBody> triangle() { return PhysicsBody::createPolygon({{-5, -5}, {-5, 5}, {5, 0}}); }
// A regular heptagon of radius 5, counter-clockwise, with a corner at (-5, 0).
std::unique_ptr<PhysicsBody> heptagon() {
    std::vector<Point2> points;
    for (int i = 0; i < 7; ++i) {
        float t = kPi + 2 * kPi * i / 7;
        points.push_back({5 * std::cos(t), 5 * std::sin(t)});
    }
    return PhysicsBody::createPolygon(points);
}
std::unique_ptr<PhysicsBody> vertical(float halfLength) {
    return PhysicsBody::createEdgeSegment({0, -halfLength}, {0, halfLength});
}

struct ShapeCase {
    std::string name;
    MakeBody a;
    Point2 at;  // where b sits; a sits at the origin
    MakeBody b;
    bool expected;
};

TEST(PhysicsTest, ContactBeginForEveryShapePairKind) {
    const ShapeCase cases[] = {
        {"box, box overlapping", [] { return box(10, 10); }, {8, 3}, [] { return box(10, 10); }, true},
        {"box, box sharing a side", [] { return box(10, 10); }, {10, 4}, [] { return box(10, 10); }, true},
        {"box, box a gap apart",
         [] { return box(10, 10); },
         {10 + kGap, 0},
         [] { return box(10, 10); },
         false},
        {"box, circle tangent", [] { return box(10, 10); }, {8, 0}, [] { return circle(3); }, true},
        {"box, circle a gap apart",
         [] { return box(10, 10); },
         {8 + kGap, 0},
         [] { return circle(3); },
         false},
        {"circle, circle tangent", [] { return circle(3); }, {0, 5}, [] { return circle(2); }, true},
        {"circle, circle a gap apart",
         [] { return circle(3); },
         {0, 5 + kGap},
         [] { return circle(2); },
         false},
        {"polygon, polygon corner to corner", triangle, {10, 0}, heptagon, true},
        {"polygon, polygon a gap apart", triangle, {10 + kGap, 0}, heptagon, false},
        {"polygon, circle tangent", heptagon, {-7, 0}, [] { return circle(2); }, true},
        {"polygon, box", triangle, {9, 0}, [] { return box(8, 20); }, true},
        {"edge segment, box", [] { return vertical(20); }, {5, 0}, [] { return box(10, 10); }, true},
        {"edge segment, box a gap apart",
         [] { return vertical(20); },
         {5 + kGap, 0},
         [] { return box(10, 10); },
         false},
        {"edge segment, circle tangent",
         [] { return vertical(20); },
         {-3, 0},
         [] { return circle(3); },
         true},
        {"edge segment, polygon", [] { return vertical(20); }, {5, 0}, triangle, true},
        {"edge box, box touching a side from inside",
         [] {
             return PhysicsBody::createEdgeBox({100, 60});
         },
         {45, 0},
         [] { return box(10, 10); },
         true},
        {"edge box, box wholly inside",
         [] {
             return PhysicsBody::createEdgeBox({100, 60});
         },
         {0, 0},
         [] { return box(10, 10); },
         false},
        {"edge segment, edge segment crossing",
         [] { return vertical(20); },
         {0, 0},
         [] {
             return PhysicsBody::createEdgeSegment({-20, 0}, {20, 0});
         },
         false},
        {"edge box, edge segment crossing",
         [] {
             return PhysicsBody::createEdgeBox({100, 60});
         },
         {50, 0},
         [] {
             return PhysicsBody::createEdgeSegment({-20, 0}, {20, 0});
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        rig.add(1, c.a(), {0, 0});
        rig.add(2, c.b(), c.at);
        rig.world.step(kFrame);
        const std::vector<Contact> expected =
            c.expected ? std::vector<Contact>{{1, 2}} : std::vector<Contact>{};
        EXPECT_EQ(rig.contacts, expected);
    }
}

TEST(PhysicsTest, ReportedOnceWhileTouchingAndAgainAfterSeparating) {
    Rig rig;
    rig.add(1, box(10, 10), {0, 0});
    // Two overlapping shapes: the mover passes from the first into the second without the body
    // pair ever separating.
    auto twoBoxes = box(10, 10);
    PhysicsShape second = twoBoxes->getShapes().front();
    second.offset = {8, 0};
    twoBoxes->addShape(second);
    Node* mover = rig.add(2, std::move(twoBoxes), {-30, 0});
    mover->getPhysicsBody()->setVelocity({60, 0});

    rig.world.step(0.25);  // first touch at x = -18, 0.2 s in
    EXPECT_EQ(rig.contacts, (std::vector<Contact>{{1, 2}}));
    // On to x = 15: through one shape into the other and out, never apart on the way.
    rig.world.step(0.5);
    EXPECT_EQ(rig.contacts.size(), 1u);
    mover->getPhysicsBody()->setVelocity({-60, 0});
    rig.world.step(0.25);  // back in at x = 10
    EXPECT_EQ(rig.contacts, (std::vector<Contact>{{1, 2}, {1, 2}}));
}

TEST(PhysicsTest, BitmasksDecideWhichPairsAreReported) {
    struct Case {
        std::string name;
        int categoryA, testA, categoryB, testB;
        bool expected;
    };
    const Case cases[] = {
        {"a tests b", 0b01, 0b10, 0b10, 0b00, true},
        {"b tests a", 0b01, 0b00, 0b10, 0b01, true},
        {"both", 0b01, 0b10, 0b10, 0b01, true},
        {"neither", 0b01, 0b01, 0b10, 0b10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        PhysicsBody* a = rig.add(1, box(10, 10), {0, 0})->getPhysicsBody();
        PhysicsBody* b = rig.add(2, box(10, 10), {5, 0})->getPhysicsBody();
        a->setCategoryBitmask(c.categoryA);
        a->setContactTestBitmask(c.testA);
        a->setCollisionBitmask(0);  // the kind the game reads back: no part in the test
        b->setCategoryBitmask(c.categoryB);
        b->setContactTestBitmask(c.testB);
        b->setCollisionBitmask(0);
        rig.world.step(kFrame);
        EXPECT_EQ(rig.contacts.size(), c.expected ? 1u : 0u);
    }
}

// Bodies that stand still keep what they touch from slice to slice, but anything that changes
// what they touch counts at once: a bitmask set while they rest, a shape added, a step aside.
TEST(PhysicsTest, BodiesAtRestStillNoticeChangedBitmasksShapesAndMoves) {
    Rig rig;
    PhysicsBody* a = rig.add(1, box(10, 10), {0, 0})->getPhysicsBody();
    Node* bNode = rig.add(2, box(10, 10), {5, 0});
    PhysicsBody* b = bNode->getPhysicsBody();
    Node* far = rig.add(3, box(10, 10), {40, 0});
    a->setContactTestBitmask(0);
    b->setContactTestBitmask(0);
    far->getPhysicsBody()->setContactTestBitmask(0);
    for (int i = 0; i < 3; ++i) rig.world.step(kFrame);
    EXPECT_TRUE(rig.contacts.empty());
    b->setContactTestBitmask(PhysicsBody::kAllBits);  // at rest, overlapping: begins now
    rig.world.step(kFrame);
    rig.world.step(kFrame);
    EXPECT_EQ(rig.contacts, (std::vector<Contact>{{1, 2}}));
    // A shape added to the far body reaches b: a new pair, while nothing moves.
    PhysicsShape reach = far->getPhysicsBody()->getShapes().front();
    reach.offset = {-28, 0};
    far->getPhysicsBody()->addShape(reach);
    rig.world.step(kFrame);
    EXPECT_EQ(rig.contacts, (std::vector<Contact>{{1, 2}, {2, 3}}));
    // Stepping b aside and back, one slice each, ends its pairs and begins them again.
    bNode->setPosition({100, 100});
    rig.world.step(kFrame);
    bNode->setPosition({5, 0});
    rig.world.step(kFrame);
    rig.world.step(kFrame);
    EXPECT_EQ(rig.contacts, (std::vector<Contact>{{1, 2}, {2, 3}, {1, 2}, {2, 3}}));
}

TEST(PhysicsTest, NewPairsAreReportedInTheOrderBodiesWereAdded) {
    Rig rig;
    rig.add(3, box(10, 10), {0, 0});
    rig.add(1, box(10, 10), {1, 0});
    rig.add(2, box(10, 10), {2, 0});
    // Invisible nodes still collide: pooled actors wait hidden off screen.
    rig.add(0, circle(5), {3, 0})->setVisible(false);
    rig.world.step(kFrame);
    EXPECT_EQ(rig.contacts, (std::vector<Contact>{{3, 1}, {3, 2}, {3, 0}, {1, 2}, {1, 0}, {2, 0}}));
}

// Every body overlaps every other; the callback of the first pair changes the world.
class PhysicsCallbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int tag = 1; tag <= 3; ++tag) nodes_.push_back(rig_.add(tag, box(10, 10), {float(tag), 0}));
    }
    Rig rig_;
    std::vector<Node*> nodes_;
};

TEST_F(PhysicsCallbackTest, RemovedBodyGetsNoFurtherCallbacks) {
    const std::vector<std::pair<std::string, std::function<void(Node*)>>> removals = {
        {"removeFromWorld", [](Node* n) { n->getPhysicsBody()->removeFromWorld(); }},
        {"removeBody", [this](Node* n) { rig_.world.removeBody(n->getPhysicsBody()); }},
        // The body dies inside the callback; any pointer the world kept would dangle.
        {"body destroyed", [](Node* n) { n->setPhysicsBody(nullptr); }},
    };
    for (const auto& [name, remove] : removals) {
        SCOPED_TRACE(name);
        rig_.contacts.clear();
        rig_.onContact = [&, remove](PhysicsBody&, PhysicsBody&) {
            if (nodes_[2]->getPhysicsBody() && nodes_[2]->getPhysicsBody()->isInWorld()) remove(nodes_[2]);
        };
        rig_.world.step(0.1);  // six slices, all overlapping
        EXPECT_EQ(rig_.contacts, (std::vector<Contact>{{1, 2}}));

        // Its pairs ended silently: back in the world, it begins again.
        rig_.onContact = nullptr;
        if (!nodes_[2]->getPhysicsBody()) nodes_[2]->setPhysicsBody(box(10, 10));
        nodes_[2]->getPhysicsBody()->setContactTestBitmask(PhysicsBody::kAllBits);
        rig_.world.addBody(nodes_[2]->getPhysicsBody());
        rig_.contacts.clear();
        rig_.world.step(kFrame);
        EXPECT_EQ(rig_.contacts, (std::vector<Contact>{{1, 3}, {2, 3}}));

        // A fresh start for the next removal: everyone separated, then overlapping again.
        for (Node* n : nodes_) n->setPositionY(n->getPositionY() + 100 * n->getTag());
        rig_.world.step(kFrame);
        for (Node* n : nodes_) n->setPositionY(0);
    }
}

TEST_F(PhysicsCallbackTest, BodyAddedInCallbackTakesPartFromTheNextSlice) {
    Node* late = nullptr;
    rig_.onContact = [&](PhysicsBody&, PhysicsBody&) {
        if (!late) late = rig_.add(4, box(10, 10), {0, 0});
    };
    rig_.world.step(kFrame);
    EXPECT_EQ(rig_.contacts, (std::vector<Contact>{{1, 2}, {1, 3}, {2, 3}}));
    rig_.contacts.clear();
    rig_.world.step(kFrame);
    EXPECT_EQ(rig_.contacts, (std::vector<Contact>{{1, 4}, {2, 4}, {3, 4}}));
}

TEST(PhysicsTest, VelocityMovesANodeByItsWorldDisplacement) {
    Rig rig;
    Node* grandparent = rig.root->addChild(Node::create());
    grandparent->setRotation(-20);
    grandparent->setScale(1.5f);
    Node* parent = grandparent->addChild(Node::create());
    parent->setPosition(100, 50);
    parent->setRotation(30);
    parent->setScale(2, 0.5f);
    parent->setContentSize({40, 40});
    parent->setAnchorPoint({0.5f, 0.5f});

    // Moving is velocity alone: a non-dynamic body moves the same way.
    for (bool dynamic : {true, false}) {
        SCOPED_TRACE(dynamic ? "dynamic" : "not dynamic");
        Node* child = rig.add(1, circle(1), {10, 20}, parent);
        child->setRotation(45);  // the node's own turn and scale play no part
        child->setScale(3);
        child->getPhysicsBody()->setDynamic(dynamic);
        child->getPhysicsBody()->setVelocity({60, -30});
        const Point2 before = parent->convertToWorldSpace(child->getPosition());
        rig.world.step(0.5);
        const Point2 after = parent->convertToWorldSpace(child->getPosition());
        EXPECT_NEAR(after.x - before.x, 30, kWorldTolerance);
        EXPECT_NEAR(after.y - before.y, -15, kWorldTolerance);
        child->removeFromParent();
    }
}

TEST(PhysicsTest, ShapesFollowTheNodeTransform) {
    struct Case {
        std::string name;
        std::function<void(Node*)> setUp;  // of the node carrying the body
        MakeBody body;
        Point2 probe;  // a 2x2 box, world space
        bool expected;
    };
    const Case cases[] = {
        {"turned a quarter: the long side is vertical",
         [](Node* n) { n->setRotation(90); },
         [] { return box(100, 10); },
         {0, 45},
         true},
        {"turned a quarter: not where the unturned box is",
         [](Node* n) { n->setRotation(90); },
         [] { return box(100, 10); },
         {45, 0},
         false},
        {"a circle grows with the larger scale",
         [](Node* n) { n->setScale(1, 3); },
         [] { return circle(5); },
         {15.5f, 0},
         true},
        {"the body's origin is the anchor point, not the corner",
         [](Node* n) {
             n->setContentSize({40, 20});
             n->setAnchorPoint({1, 1});
         },
         [] { return box(10, 10); },
         {5.5f, 0},
         true},
        {"an offset moves the shape with the node's turn",
         [](Node* n) { n->setRotation(90); },  // clockwise: +x of the body points down
         [] {
             return PhysicsBody::createBox({4, 4}, {}, {20, 0});
         },
         {0, -20},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        Node* node = rig.add(1, c.body(), {0, 0});
        c.setUp(node);
        rig.add(2, box(2, 2), c.probe);
        rig.world.step(kFrame);
        EXPECT_EQ(rig.contacts.size(), c.expected ? 1u : 0u);
    }
}

TEST(PhysicsTest, SlicesKeepAFastThinBodyFromTunnelling) {
    Rig rig;
    rig.add(1, box(2, 100), {50, 0});
    Node* bullet = rig.add(2, box(20, 2), {0, 0});
    // 18.3 units per 1/60 s, less than its length; 110 units in the whole frame, far past the wall.
    bullet->getPhysicsBody()->setVelocity({1100, 0});
    rig.world.step(0.1);
    EXPECT_EQ(rig.contacts, (std::vector<Contact>{{1, 2}}));
    EXPECT_NEAR(bullet->getPositionX(), 110, kWorldTolerance);
}

// Bodies that stand still keep their world shapes from slice to slice, also while other bodies
// come and go (every slice here, some added before them) and the shapes are laid out again around
// them. A body moving one unit a slice must meet each kind of resting shape at the slice where
// their sides meet, once.
TEST(PhysicsTest, RestingShapesKeptWhileBodiesComeAndGoAreWhereTheirNodesAre) {
    constexpr int kSlices = 40;
    const std::pair<const char*, MakeBody> resting[] = {
        {"box", [] { return box(10, 10); }},
        {"heptagon", heptagon},
        {"circle", [] { return circle(5); }},
        {"edge box",
         [] {
             return PhysicsBody::createEdgeBox({10, 10});
         }},
    };
    for (const auto& [name, make] : resting) {
        Rig rig;
        // Far away, added first: one leaves every slice, moving every later shape in the layout.
        std::vector<Node*> leavers;
        for (int i = 0; i < kSlices; ++i)
            leavers.push_back(rig.add(200 + i, heptagon(), {500, 500.0f + 20 * i}));
        rig.add(1, make(), {0, 0});
        rig.add(2, make(), {0, 40});
        Node* mover = rig.add(3, box(10, 10), {-30, 0});
        rig.add(4, make(), {0, -40});
        mover->getPhysicsBody()->setVelocity({60, 0});  // one unit a slice
        int begunAt = -1;
        for (int slice = 1; slice <= kSlices; ++slice) {
            leavers[slice - 1]->removeFromParent();  // its body leaves the world with it
            rig.add(100 + slice, box(1, 1), {-500, -500.0f - 5 * slice});
            rig.world.step(kFrame);
            if (begunAt < 0 && !rig.contacts.empty()) begunAt = slice;
        }
        // Sides meet at x = -10: after 20 slices.
        EXPECT_EQ(begunAt, 20) << name;
        EXPECT_EQ(rig.contacts, (std::vector<Contact>{{1, 3}})) << name;
    }
}

// Between slices the world keeps a body's world shapes (with the exact extents its upright tests
// read) and the sweep's order. A body at rest that is then changed in any way, with or without
// bodies coming and going in the same slice (the shapes laid out again), meets exactly what its
// new place reaches.
TEST(PhysicsTest, KeptShapesAndSweepOrderFollowEveryChangeToABodyAtRest) {
    struct Case {
        std::string name;
        std::function<void(Node* b, Node* parent)> change;
        bool touches;
    };
    // a: 10x10 at the origin, at rest. b: a 10x10 box under `parent`, at (50, 0), apart from a.
    const Case cases[] = {
        {"moved edge to edge",
         [](Node* b, Node*) {
             b->setPosition({10, 0});
         },
         true},
        {"moved to just past the tolerance",
         [](Node* b, Node*) {
             b->setPosition({10.01f, 0});
         },
         false},
        {"moved past a in the sweep's order",
         [](Node* b, Node*) {
             b->setPosition({-10, 0});
         },
         true},
        {"moved along one axis only", [](Node* b, Node*) { b->setPositionX(9); }, true},
        {"scaled up to reach", [](Node* b, Node*) { b->setScale(9.5f); }, true},
        {"turned and moved so a corner reaches",
         [](Node* b, Node*) {
             b->setPosition({12, 0});
             b->setRotation(45);  // its corner comes 7.07 from its centre
         },
         true},
        {"turned without reaching", [](Node* b, Node*) { b->setRotation(45); }, false},
        {"its parent moved",
         [](Node*, Node* parent) {
             parent->setPosition({-40, 0});
         },
         true},
        {"its parent turned a half turn about a",
         [](Node*, Node* parent) {
             parent->setPosition({0, 0});
             parent->setRotation(180);
         },
         false},
        {"its parent scaled down", [](Node*, Node* parent) { parent->setScale(0.1f); }, true},
        {"a shape added that reaches",
         [](Node* b, Node*) {
             PhysicsShape reach = b->getPhysicsBody()->getShapes().front();
             reach.offset = {-40, 0};
             b->getPhysicsBody()->addShape(reach);
         },
         true},
        {"left as it was", [](Node*, Node*) {}, false},
    };
    for (const bool othersComeAndGo : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.name + (othersComeAndGo ? ", while others come and go" : ""));
            Rig rig;
            rig.add(1, box(10, 10), {0, 0});
            Node* parent = rig.root->addChild(Node::create());
            Node* b = rig.add(2, box(10, 10), {50, 0}, parent);
            // Between a and b in the sweep's order, and moving: the sweep must see b pass it.
            rig.add(3, box(4, 4), {30, 200})->getPhysicsBody()->setVelocity({1, 0});
            std::vector<Node*> others;
            for (int i = 0; i < 3; ++i) others.push_back(rig.add(10 + i, box(4, 4), {-300.0f - 10 * i, 300}));
            for (int i = 0; i < 3; ++i) rig.world.step(kFrame);
            ASSERT_TRUE(rig.contacts.empty());
            if (othersComeAndGo) {
                for (Node* o : others) o->getPhysicsBody()->removeFromWorld();
                rig.add(20, box(4, 4), {300, 300});
            }
            c.change(b, parent);
            rig.world.step(kFrame);
            rig.world.step(kFrame);
            const std::vector<Contact> expected =
                c.touches ? std::vector<Contact>{{1, 2}} : std::vector<Contact>{};
            EXPECT_EQ(rig.contacts, expected);
        }
    }
}

// The world's records of bodies outlive the bodies until they are many; a body may also be in
// the world before it has a node. Neither may lose or invent a contact.
TEST(PhysicsTest, BodiesGivenTheirNodeLateOrRemovedBetweenStepsKeepContactsRight) {
    Rig rig;
    rig.add(1, box(10, 10), {0, 0});
    auto early = box(10, 10);
    early->setContactTestBitmask(PhysicsBody::kAllBits);
    rig.world.addBody(early.get());
    rig.world.step(kFrame);
    EXPECT_TRUE(rig.contacts.empty());
    Node* late = rig.root->addChild(Node::create());
    late->setTag(2);
    late->setPosition({5, 0});
    late->setPhysicsBody(std::move(early));
    rig.world.step(kFrame);
    EXPECT_EQ(rig.contacts, (std::vector<Contact>{{1, 2}}));
    // Most bodies leave between steps; the ones left, and one added, still meet.
    std::vector<Node*> crowd;
    for (int i = 0; i < 12; ++i) crowd.push_back(rig.add(10 + i, box(4, 4), {100.0f + 10 * i, 100}));
    rig.world.step(kFrame);
    for (int i = 0; i < 12; ++i)
        if (i != 3 && i != 9) crowd[i]->removeFromParent();
    rig.add(30, box(4, 4), {100 + 10 * 3 + 3, 100});  // reaches body 13
    rig.add(31, box(4, 4), {100 + 10 * 5 + 3, 100});  // reaches where body 15 was
    late->setPosition({200, 200});                    // leaves body 1
    rig.world.step(kFrame);
    late->setPosition({5, 0});
    rig.world.step(kFrame);
    EXPECT_EQ(rig.contacts, (std::vector<Contact>{{1, 2}, {13, 30}, {1, 2}}));
}

TEST(PhysicsTest, BodiesOutliveTheirWorld) {
    auto world = std::make_unique<PhysicsWorld>();
    auto other = std::make_unique<PhysicsWorld>();
    auto node = Node::create();
    PhysicsBody* body = node->setPhysicsBody(box(1, 1));
    world->addBody(body);
    other->addBody(body);  // moves it
    EXPECT_TRUE(world->getBodies().empty());
    EXPECT_EQ(body->getWorld(), other.get());
    other.reset();
    EXPECT_FALSE(body->isInWorld());
    node.reset();  // the body's destructor must not reach the dead world
}

}  // namespace
}  // namespace engine
