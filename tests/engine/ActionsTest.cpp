/*
 * Checks the engine's actions by running them on a node and reading the node afterwards. Each test
 * builds an ActionRig, which starts a device with one scene and one node, then moves time on by
 * seconds or by single frames of 1/60 s. Expected values follow from the durations, so the tests
 * also pin down in which frame something ends.
 */
#include <gtest/gtest.h>

#include "engine/Actions.h"
#include "tests/engine/TestApp.h"

using namespace engine;
namespace a = engine::actions;

namespace {
// Runs `make` on a node of a fresh scene in the first frame and returns the node.
struct ActionRig {
    // Owned by the scene, so it is usable only while the device lives. The factory fills it in
    // through the captured this, so a rig must not be moved.
    Node* node = nullptr;
    std::unique_ptr<engine::testing::Device> device;
    explicit ActionRig(std::function<void(Node*)> make) {
        device = enginetest::makeDevice([this, make](Director& d) {
            auto scene = Scene::create(d);
            node = scene->addChild(Node::create());
            make(node);
            return scene;
        });
    }
};
}  // namespace

TEST(Actions, SequenceCarriesTimeOverExactly) {
    // Declared before the rig, because the callback holds a reference to it and the rig is
    // destroyed first.
    std::vector<double> calls;
    ActionRig rig([&](Node* n) {
        n->runAction(a::sequence(a::moveBy(0.5, {100, 0}), a::moveBy(0.25, {0, 50}),
                                 a::call([&] { calls.push_back(0); })));
    });
    // Half of the 0.5 s move gives 50. One frame is worth about 3.3, so the tolerance of 1 would
    // catch a start one frame off.
    rig.device->advance(0.25);
    EXPECT_NEAR(rig.node->getPositionX(), 50, 1.0);
    rig.device->advance(0.25);  // 0.5 s: the first move is done
    EXPECT_NEAR(rig.node->getPositionX(), 100, 1e-3);
    EXPECT_NEAR(rig.node->getPositionY(), 0, 1e-3);
    rig.device->frames(14);  // 0.7333 s
    EXPECT_TRUE(calls.empty());
    rig.device->frames(1);  // 0.75 s exactly: ends, and the zero-length call runs in the same frame
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_NEAR(rig.node->getPositionY(), 50, 1e-3);
}

TEST(Actions, SpawnLastsAsLongAsItsLongestMember) {
    bool done = false;
    ActionRig rig([&](Node* n) {
        n->runAction(a::sequence(a::spawn(a::rotateBy(0.25, 90), a::scaleTo(0.5, 2.0f)),
                                 a::call([&] { done = true; })));
    });
    // 15 frames are 0.25 s: the rotation is complete, but the scaling holds the spawn open until
    // 0.5 s, so the call must still wait.
    rig.device->frames(15);
    EXPECT_NEAR(rig.node->getRotation(), 90, 1e-3);
    EXPECT_FALSE(done);
    rig.device->frames(15);
    EXPECT_TRUE(done);
    EXPECT_NEAR(rig.node->getScaleX(), 2, 1e-4);
}

TEST(Actions, RepeatsRestartFromWhereTheLastRoundLeftTheNode) {
    int ticks = 0;
    ActionRig rig([&](Node* n) {
        n->runAction(a::repeat(a::moveBy(0.1, {10, 0}), 3));
        // 0.125 s is 7.5 frames, so the count of 8 in one second needs the leftover half frame
        // carried into the next round. Rounds rounded up to 8 frames would give only 7.
        n->runAction(a::repeatForever(a::sequence(a::delay(0.125), a::call([&] { ++ticks; }))));
    });
    rig.device->advance(1.0);
    EXPECT_NEAR(rig.node->getPositionX(), 30, 1e-3);
    EXPECT_EQ(ticks, 8);
}

TEST(Actions, ValuesTable) {
    struct Case {
        const char* name;
        std::function<a::ActionPtr()> make;
        std::function<float(Node*)> read;
        float expected;
    };
    // The rotation must end at -11.25 itself, not at the equal angle 348.75. Tint and move are
    // judged by one component each, green and y.
    std::vector<Case> cases = {
        {"rotateTo takes the short way", [] { return a::rotateTo(0.5, -11.25f); },
         [](Node* n) { return n->getRotation(); }, -11.25f},
        {"fadeOut", [] { return a::fadeOut(0.25); }, [](Node* n) { return float(n->getOpacity()); }, 0},
        {"fadeTo", [] { return a::fadeTo(0.25, 100); }, [](Node* n) { return float(n->getOpacity()); }, 100},
        {"tintTo",
         [] {
             return a::tintTo(0.25, Rgb{10, 20, 30});
         },
         [](Node* n) { return float(n->getColor().g); }, 20},
        {"scaleTo x/y", [] { return a::scaleTo(0.1, 0.6f, 1.0f); }, [](Node* n) { return n->getScaleX(); },
         0.6f},
        {"moveTo",
         [] {
             return a::moveTo(0.3, Point2{7, 9});
         },
         [](Node* n) { return n->getPositionY(); }, 9},
        {"hide", [] { return a::hide(); }, [](Node* n) { return float(n->isVisible()); }, 0},
    };
    for (const auto& c : cases) {
        ActionRig rig([&](Node* n) { n->runAction(c.make()); });
        // As long as the longest action in the table, the 0.5 s rotation, so a slower case needs
        // more time here.
        rig.device->advance(0.5);
        EXPECT_NEAR(c.read(rig.node), c.expected, 1e-3) << c.name;
    }
}

TEST(Actions, StopAllFromInsideAnActionKeepsActionsRunAfterIt) {
    ActionRig rig([&](Node* n) {
        n->runAction(a::moveBy(1.0, {100, 0}));
        // Captures n by value, since the outer function has returned by the time this runs. The
        // stop also hits the sequence that is making the call.
        n->runAction(a::sequence(a::delay(0.1), a::call([n] {
                                     n->stopAllActions();
                                     n->runAction(a::rotateTo(0.2, 45));
                                 })));
    });
    rig.device->advance(0.5);
    EXPECT_NEAR(rig.node->getRotation(), 45, 1e-3);
    float x = rig.node->getPositionX();
    // The move was stopped after 0.1 of its 1 s, so about 10 of 100; the exact comparison below
    // shows that it never resumes.
    EXPECT_NEAR(x, 10, 1.0);
    rig.device->advance(0.5);
    EXPECT_EQ(rig.node->getPositionX(), x);
}
