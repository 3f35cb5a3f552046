#include <gtest/gtest.h>

#include "engine/Actions.h"
#include "engine/Node.h"
#include "engine/Sprite.h"
#include "tests/engine/TestApp.h"

using namespace engine;

TEST(SceneGraph, ChildOfRotatedScaledAnchoredParentLandsWhereExpected) {
    Node parent;
    parent.setContentSize({100, 50});
    parent.setAnchorPoint({0.5f, 0.5f});
    parent.setPosition({200, 100});
    parent.setRotation(90);  // clockwise
    parent.setScale(2);
    Node* child = parent.addChild(Node::create());
    // Half the parent's content size is the parent's centre, which is its position.
    child->setPosition({50, 25});
    Point2 centre = child->convertToWorldSpace({0, 0});
    EXPECT_NEAR(centre.x, 200, 1e-3);
    EXPECT_NEAR(centre.y, 100, 1e-3);
    // One unit along the parent's x axis is two units down on screen after a clockwise quarter turn.
    child->setPosition({51, 25});
    Point2 moved = child->convertToWorldSpace({0, 0});
    EXPECT_NEAR(moved.x, 200, 1e-3);
    EXPECT_NEAR(moved.y, 98, 1e-3);
    EXPECT_NEAR(child->nodeToWorldTransform().rotationDegrees(), 90, 1e-3);
    // And back again.
    Point2 local = child->convertToNodeSpace(moved);
    EXPECT_NEAR(local.x, 0, 1e-3);
    EXPECT_NEAR(local.y, 0, 1e-3);
}

TEST(SceneGraph, DrawOrderIsZThenArrivalAndReorderMovesToTheEnd) {
    Node root;
    Node* a = root.addChild(Node::create(), 1);
    Node* b = root.addChild(Node::create(), 0);
    Node* c = root.addChild(Node::create(), 1);
    Node* d = root.addChild(Node::create(), -1);
    std::vector<Node*> order;
    for (auto& ch : root.getChildren()) order.push_back(ch.get());
    EXPECT_EQ(order, (std::vector<Node*>{d, b, a, c}));
    root.reorderChild(a, 1);
    order.clear();
    for (auto& ch : root.getChildren()) order.push_back(ch.get());
    EXPECT_EQ(order, (std::vector<Node*>{d, b, c, a}));
}

TEST(SceneGraph, RemovedNodeLivesUntilTheEndOfTheFrame) {
    struct Probe : Node {
        bool* destroyed;
        explicit Probe(bool* d) : destroyed(d) {}
        ~Probe() override { *destroyed = true; }
    };
    bool destroyed = false;
    bool seenAliveAfterRemoval = false;
    Probe* probe = nullptr;
    auto device = enginetest::makeDevice([&](Director& d) {
        auto scene = Scene::create(d);
        probe = scene->addChild(std::make_unique<Probe>(&destroyed));
        probe->runAction(actions::sequence(actions::delay(0.05), actions::removeSelf(), actions::call([&] {
                                               // Still a valid object in the frame it was removed in.
                                               seenAliveAfterRemoval =
                                                   !destroyed && probe->getParent() == nullptr;
                                           })));
        return scene;
    });
    device->frames(2);
    EXPECT_FALSE(destroyed);
    device->frames(1);
    EXPECT_TRUE(seenAliveAfterRemoval);
    EXPECT_TRUE(destroyed);
}

TEST(SceneGraph, VisibilityIsInheritedButOpacityIsNot) {
    auto device = enginetest::makeDevice([](Director& d) {
        auto scene = Scene::create(d);
        Node* parent = scene->addChild(Node::create());
        parent->setTag(1);
        parent->setOpacity(10);
        Node* child = parent->addChild(Node::create());
        child->setTag(2);
        parent->setVisible(false);
        return scene;
    });
    for (const auto& info : device->nodes()) {
        if (info.tag == 2) {
            EXPECT_FALSE(info.visible);
            EXPECT_EQ(info.opacity, 255);
        }
    }
}

TEST(SceneGraph, MissingPictureIsReportedOnceAndGetsAPlaceholderSize) {
    auto device = enginetest::makeDevice(
        [](Director& d) {
            auto scene = Scene::create(d);
            scene->addChild(Sprite::create(d, "GENERAL/no_such_picture.png"))->setPosition({160, 120});
            scene->addChild(Sprite::create(d, "GENERAL/no_such_picture.png"))->setPosition({160, 120});
            return scene;
        },
        true);
    device->frames(2);
    EXPECT_EQ(device->director().assets().missing().count("GENERAL/no_such_picture.png"), 1u);
    auto* sprite = device->findNode<Sprite>();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getContentSize(), (Size2{64, 64}));
    // The placeholder is drawn: its top-left square is magenta.
    Rgba p = device->pixel(136, 144);
    EXPECT_GT(p.r, 200);
    EXPECT_LT(p.g, 40);
    EXPECT_GT(p.b, 200);
}
