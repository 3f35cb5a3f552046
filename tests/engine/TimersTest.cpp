/*
 * Checks the engine's timers by counting how often callbacks fire over a known stretch of time.
 * Most cases launch a device with a small scene, keep raw pointers to nodes the scene owns, then
 * run frames of 1/60 s and compare counters. One case steps a bare TimerSet by hand, where step
 * lengths can be chosen freely.
 */
#include <gtest/gtest.h>

#include "engine/Actions.h"
#include "tests/engine/TestApp.h"

using namespace engine;

namespace {
// One counter per callback, so timers running side by side on one node can be told apart.
struct Ticker : Node {
    int fast = 0, once = 0, every = 0;
    void onFast(float) { ++fast; }
    void onOnce(float) { ++once; }
    void onEvery(float) { ++every; }
};
}  // namespace

TEST(Timers, CadenceOneTimerPerTargetAndCancel) {
    Ticker* t = nullptr;
    auto device = enginetest::makeDevice([&](Director& d) {
        auto scene = Scene::create(d);
        t = scene->addChild(std::make_unique<Ticker>());
        t->schedule(&Ticker::onFast, 0.1f);
        t->schedule(&Ticker::onFast, 0.1f);  // updates, does not add a second timer
        t->scheduleOnce(&Ticker::onOnce, 0.5f);
        // An interval of 0 fires on each frame, hence 600 calls in 600 frames below.
        t->schedule(&Ticker::onEvery, 0);
        t->unschedule(&Ticker::onEvery);
        t->unschedule(&Ticker::onEvery);  // not scheduled: nothing happens
        t->schedule(&Ticker::onEvery, 0);
        return scene;
    });
    // 29 frames are about 0.483 s, just short of 0.5 s; the thirtieth reaches it.
    device->frames(29);
    EXPECT_EQ(t->once, 0);
    device->frames(1);
    EXPECT_EQ(t->once, 1);
    device->frames(600 - 30);
    EXPECT_EQ(t->fast, 100);  // 10 s of 1/60 s frames
    EXPECT_EQ(t->once, 1);
    EXPECT_EQ(t->every, 600);
    EXPECT_TRUE(t->isScheduled(&Ticker::onFast));
    t->unschedule(&Ticker::onFast);
    device->advance(1);
    EXPECT_EQ(t->fast, 100);
}

TEST(Timers, LongStepFiresSeveralTimesAndKeepsTheRemainder) {
    TimerSet timers;
    int n = 0;
    timers.schedule(
        "k", [&](float) { ++n; }, 0.1, false);
    // Two intervals of 0.1 fit in 0.25 and 0.05 is left over, so the next step of 0.05 completes a
    // third.
    timers.step(0.25);
    EXPECT_EQ(n, 2);
    timers.step(0.05);
    EXPECT_EQ(n, 3);
    // Cancelling itself from its own callback stops the burst.
    timers.schedule(
        "self",
        [&](float) {
            timers.cancel("self");
            ++n;
        },
        0.01, false);
    // The first timer fires ten times in this second; the self-cancelling one fires once, though
    // 100 of its intervals fit.
    timers.step(1.0);
    EXPECT_EQ(n, 3 + 10 + 1);
}

TEST(Timers, PushedSceneFreezesTheSceneUnderIt) {
    Ticker* t = nullptr;
    Node* mover = nullptr;
    auto device = enginetest::makeDevice([&](Director& d) {
        auto scene = Scene::create(d);
        t = scene->addChild(std::make_unique<Ticker>());
        t->schedule(&Ticker::onFast, 0.1f);
        mover = scene->addChild(Node::create());
        mover->runAction(actions::moveBy(2.0, {200, 0}));
        return scene;
    });
    device->advance(0.5);
    int ticks = t->fast;
    float x = mover->getPositionX();
    device->director().pushScene(Scene::create(device->director()));
    device->advance(1.0);
    EXPECT_EQ(t->fast, ticks);
    EXPECT_EQ(mover->getPositionX(), x);
    device->director().popScene();
    device->advance(0.5);
    // The covered second adds nothing: 0.5 s more gives five ticks, and 1 s of the 2 s move covers
    // 100 of 200.
    EXPECT_EQ(t->fast, ticks + 5);
    EXPECT_NEAR(mover->getPositionX(), 100, 1e-2);
}

TEST(Timers, BackgroundStopsTheFrameLoop) {
    Ticker* t = nullptr;
    auto device = enginetest::makeDevice([&](Director& d) {
        auto scene = Scene::create(d);
        t = scene->addChild(std::make_unique<Ticker>());
        t->schedule(&Ticker::onFast, 0.1f);
        return scene;
    });
    device->advance(0.5);
    device->enterBackground();
    device->advance(1.0);
    // Five ticks from the first half second and none from the second in the background.
    EXPECT_EQ(t->fast, 5);
    device->enterForeground();
    device->advance(0.5);
    EXPECT_EQ(t->fast, 10);
}
