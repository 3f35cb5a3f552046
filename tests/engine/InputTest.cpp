/*
 * Drives a test device with synthetic touches and back keys and checks which listeners hear them,
 * in what order, and when none do. The touch-order tests share a rig whose handlers append to a
 * log; a test sets the rig's flags, plays one touch and compares the whole log, so an extra call
 * fails as surely as a missing one. The other two tests build their own scenes and count calls,
 * covering removal during dispatch and scene changes.
 */
#include <gtest/gtest.h>

#include "engine/Events.h"
#include "engine/Layer.h"
#include "tests/engine/TestApp.h"

using namespace engine;

namespace {
// Two one-by-one listeners (on a lower and an upper node) and one all-at-once listener, logging.
struct InputRig {
    std::vector<std::string> log;
    // Read when a handler runs, not when the rig is built, so a test sets them after construction
    // and before touch().
    bool lowerClaims = true, upperClaims = true, upperSwallows = true;
    TouchOneByOneListener* upperListener = nullptr;
    // Declared last so it is destroyed first: the handlers inside it capture this rig and use the
    // members above.
    std::unique_ptr<engine::testing::Device> device;

    InputRig() {
        device = enginetest::makeDevice([this](Director& d) {
            auto scene = Scene::create(d);
            Node* lower = scene->addChild(Node::create(), 0);
            Node* upper = scene->addChild(Node::create(), 5);  // drawn on top: asked first
            Node* all = scene->addChild(Node::create(), -1);
            auto lowerL = TouchOneByOneListener::create();
            lowerL->onTouchBegan = [this](const Touch& t) {
                log.push_back("lower began " + std::to_string(t.id));
                return lowerClaims;
            };
            lowerL->onTouchEnded = [this](const Touch& t) {
                log.push_back("lower ended " + std::to_string(t.id));
            };
            auto upperL = TouchOneByOneListener::create();
            upperL->swallowTouches = true;
            upperL->onTouchBegan = [this](const Touch&) {
                log.push_back("upper began");
                // Set inside the handler, so the new value has to count for the very touch being
                // delivered: the flag is still true when this call starts.
                upperListener->swallowTouches = upperSwallows;
                return upperClaims;
            };
            upperL->onTouchEnded = [this](const Touch& t) {
                log.push_back("upper ended at " + std::to_string(int(t.location.x)) + " from " +
                              std::to_string(int(t.startLocation.x)));
            };
            auto allL = TouchAllAtOnceListener::create();
            allL->onTouchesBegan = [this](const std::vector<Touch>& ts) {
                log.push_back("all began " + std::to_string(ts.size()));
            };
            allL->onTouchesEnded = [this](const std::vector<Touch>& ts) {
                log.push_back("all ended " + std::to_string(ts.size()));
            };
            // The lower listener is registered first, so an upper-first log can only come from the
            // nodes' z order, not from registration order.
            d.events().addEventListenerWithSceneGraphPriority(std::move(lowerL), lower);
            upperListener = d.events().addEventListenerWithSceneGraphPriority(std::move(upperL), upper);
            d.events().addEventListenerWithSceneGraphPriority(std::move(allL), all);
            return scene;
        });
    }
    // Plays one touch with id 3, the number seen in the log, with a frame after each half. No move
    // is sent between them, so the end alone brings the new x while startLocation keeps fromX.
    void touch(float fromX, float toX) {
        device->touchBegin(3, fromX, 10);
        device->frames(1);
        device->touchEnd(3, toX, 10);
        device->frames(1);
    }
};
}  // namespace

TEST(Input, ClaimSwallowAndPriority) {
    InputRig rig;
    rig.touch(10, 20);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"upper began", "upper ended at 20 from 10"}));
}

TEST(Input, UnswallowedClaimsReachListenersBelowAndTheAllAtOnceList) {
    InputRig rig;
    rig.upperSwallows = false;
    // Having refused the touch, the lower listener hears its beginning but not its end, hence no
    // "lower ended 3" below.
    rig.lowerClaims = false;
    rig.touch(10, 20);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"upper began", "lower began 3", "all began 1",
                                                 "upper ended at 20 from 10", "all ended 1"}));
}

TEST(Input, UnclaimedTouchGoesDownTheList) {
    InputRig rig;
    // upperSwallows stays true here: swallowing takes effect only together with a claim, so the
    // touch still travels on.
    rig.upperClaims = false;
    rig.touch(10, 20);
    EXPECT_EQ(rig.log, (std::vector<std::string>{"upper began", "lower began 3", "all began 1",
                                                 "lower ended 3", "all ended 1"}));
}

TEST(Input, RemovingListenersInsideAHandlerIsSafe) {
    int keys = 0;
    auto device = enginetest::makeDevice([&](Director& d) {
        auto scene = Scene::create(d);
        for (int i = 0; i < 3; ++i) {
            auto k = KeyboardListener::create();
            k->onKeyReleased = [&d, &keys](KeyCode key) {
                if (key != KeyCode::Back) return;
                ++keys;
                // The first handler to run removes the other two while the same key is being
                // delivered, so the count stops at 1 instead of reaching 3, and the second back
                // key finds nobody.
                d.events().removeAllEventListeners();  // touch, key and contact listeners alike
            };
            d.events().addEventListenerWithSceneGraphPriority(std::move(k), scene.get());
        }
        return scene;
    });
    device->backKey();
    device->frames(1);
    device->backKey();
    device->frames(1);
    EXPECT_EQ(keys, 1);
    EXPECT_EQ(device->director().events().listenerCount(), 0);
}

TEST(Input, NothingIsDeliveredDuringATransitionNorToAFrozenScene) {
    int touches = 0;
    // Both scenes' listeners add to the same counter, so a touch heard by the wrong scene shows up
    // too.
    auto listen = [&touches](Director& d, Scene& s) {
        auto l = TouchOneByOneListener::create();
        l->onTouchBegan = [&touches](const Touch&) {
            ++touches;
            return true;
        };
        d.events().addEventListenerWithSceneGraphPriority(std::move(l), &s);
    };
    auto device = enginetest::makeDevice([&](Director& d) {
        auto scene = Scene::create(d);
        listen(d, *scene);
        return scene;
    });
    Director& d = device->director();
    auto next = Scene::create(d);
    listen(d, *next);
    Scene* incoming = next.get();
    d.replaceSceneWithCrossFade(std::move(next), 0.25);
    // The incoming scene is already the running one, so the silence that follows comes from the
    // transition, not from the old scene still being in charge.
    EXPECT_EQ(device->runningScene(), incoming);
    device->tap(5, 5);
    device->advance(0.1);
    device->tap(5, 5);
    EXPECT_EQ(touches, 0);
    // 0.1 + 0.25 s is past the 0.25 s fade, so this tap counts, and exactly once: the replaced
    // scene adds nothing.
    device->advance(0.25);
    device->tap(5, 5);
    EXPECT_EQ(touches, 1);
    // A pushed scene without listeners: the scene under it hears nothing.
    d.pushScene(Scene::create(d));
    device->tap(5, 5);
    EXPECT_EQ(touches, 1);
}
