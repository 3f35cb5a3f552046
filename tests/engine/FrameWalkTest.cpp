// The frame steps actions and then timers of the scene's nodes in tree order, as they stood when
// the frame began. The walk visits only nodes that have actions or timers, so a node given its
// first one during the frame must still be stepped exactly when a walk of every node would.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/Actions.h"
#include "tests/engine/TestApp.h"

using namespace engine;
namespace a = engine::actions;

TEST(FrameWalk, WorkGivenDuringAFrameRunsWhereAWalkOfEveryNodeWouldRunIt) {
    enum class Where { IdleBefore, DeepBefore, LowerZ, IdleAfter, DeepAfter, Added };
    struct Case {
        const char* name;
        Where where;
        bool timer;  // a zero-delay one-shot timer instead of a call action
        int framesLate;
    };
    // Actions: nodes before the caller in tree order have been passed this frame; nodes after it
    // are still ahead. Timers run after every action, so any node that was there gets them now.
    // A node added during the frame starts with the next.
    const Case cases[] = {
        {"action before", Where::IdleBefore, false, 1},
        {"action deep before", Where::DeepBefore, false, 1},
        {"action lower z", Where::LowerZ, false, 1},
        {"action after", Where::IdleAfter, false, 0},
        {"action deep after", Where::DeepAfter, false, 0},
        {"action added", Where::Added, false, 1},
        {"timer before", Where::IdleBefore, true, 0},
        {"timer deep before", Where::DeepBefore, true, 0},
        {"timer lower z", Where::LowerZ, true, 0},
        {"timer after", Where::IdleAfter, true, 0},
        {"timer deep after", Where::DeepAfter, true, 0},
        {"timer added", Where::Added, true, 1},
    };
    for (const Case& c : cases) {
        double calledAt = -1, ranAt = -1;
        Scene* scene = nullptr;
        auto device = enginetest::makeDevice([&](Director& d) {
            auto s = Scene::create(d);
            scene = s.get();
            Node* idleBefore = s->addChild(Node::create());
            Node* deepBefore = idleBefore->addChild(Node::create());
            Node* caller = s->addChild(Node::create());
            Node* idleAfter = s->addChild(Node::create());
            Node* deepAfter = idleAfter->addChild(Node::create())->addChild(Node::create());
            // Added last, but its z puts it before everything else.
            Node* lowerZ = s->addChild(Node::create(), -1);
            Node* target = nullptr;
            switch (c.where) {
                case Where::IdleBefore:
                    target = idleBefore;
                    break;
                case Where::DeepBefore:
                    target = deepBefore;
                    break;
                case Where::LowerZ:
                    target = lowerZ;
                    break;
                case Where::IdleAfter:
                    target = idleAfter;
                    break;
                case Where::DeepAfter:
                    target = deepAfter;
                    break;
                case Where::Added:
                    target = nullptr;
                    break;
            }
            caller->runAction(a::sequence(a::delay(0.1), a::call([&, target, idleAfter] {
                                              calledAt = scene->clockSeconds();
                                              Node* to =
                                                  target ? target : idleAfter->addChild(Node::create());
                                              const auto record = [&] { ranAt = scene->clockSeconds(); };
                                              if (c.timer) {
                                                  to->scheduleNamed(
                                                      "probe", [record](float) { record(); }, 0, true);
                                              } else {
                                                  to->runAction(a::call(record));
                                              }
                                          })));
            return s;
        });
        device->advance(0.5);
        ASSERT_GE(calledAt, 0) << c.name;
        ASSERT_GE(ranAt, 0) << c.name;
        EXPECT_EQ(std::lround((ranAt - calledAt) / enginetest::kFrame), c.framesLate) << c.name;
    }
}

TEST(FrameWalk, NodesThatFinishTheirWorkOrLeaveKeepTheWalkRight) {
    // A node idle again after its actions end is walked when it is given new ones, deep in a
    // subtree whose other nodes are idle; a busy node leaving takes only itself out of the walk.
    Node* parent = nullptr;
    Node* mover = nullptr;
    Node* leaver = nullptr;
    auto device = enginetest::makeDevice([&](Director& d) {
        auto s = Scene::create(d);
        parent = s->addChild(Node::create())->addChild(Node::create());
        mover = parent->addChild(Node::create());
        leaver = parent->addChild(Node::create());
        mover->runAction(a::moveBy(0.1, {10, 0}));
        leaver->runAction(a::repeatForever(a::rotateBy(1, 90)));
        leaver->scheduleNamed(
            "spin", [](float) {}, 0, false);
        return s;
    });
    device->advance(0.5);
    EXPECT_NEAR(mover->getPositionX(), 10, 1e-3);
    mover->runAction(a::moveBy(0.1, {0, 10}));
    device->advance(0.5);
    EXPECT_NEAR(mover->getPositionY(), 10, 1e-3);
    leaver->removeFromParent();
    device->frames(1);
    parent->runAction(a::moveBy(0.1, {5, 0}));
    mover->runAction(a::moveBy(0.1, {10, 0}));
    device->advance(0.5);
    EXPECT_NEAR(parent->getPositionX(), 5, 1e-3);
    EXPECT_NEAR(mover->getPositionX(), 20, 1e-3);
}
