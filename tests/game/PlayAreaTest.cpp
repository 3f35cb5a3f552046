// The helicopter stays inside the play area (the edge box, 12 units high around the screen's
// centre) on every screen shape and for any timing of the player's fingers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/KeyValueStore.h"
#include "engine/Math.h"
#include "engine/Physics.h"
#include "engine/Sprite.h"
#include "tests/support/GameFixture.h"

using engine::Point2;
using engine::testing::AudioEvent;
using engine::testing::Device;

namespace {

constexpr const char* kGrind = "SOUNDS/frict.mp3";
// How far the hull may reach past the line within a frame: the knock puts it back in the same
// physics slice, so only float rounding remains.
constexpr float kTol = 0.05f;
// The gap a bounce leaves between the hull and the line: a little more than a frame's climb.
constexpr float kClearance = 250.0f / 60 + 1;

struct Shape {
    const char* name;
    int width, height;
};
const Shape kShapes[] = {
    {"16:9", 1920, 1080}, {"16:10", 1280, 800}, {"16:10 large", 1920, 1200},
    {"4:3", 2048, 1536},  {"21:9", 2560, 1080}, {"portrait-ish", 1080, 1920},
};

// A run on `model` (500 HP for model 4), lessons off, started by tapping "play"; no front
// buildings, so the floor and the ceiling are all the helicopter can meet.
struct PlayRig {
    std::unique_ptr<Device> device;
    GameScene* gs = nullptr;
    float floor = 0, ceiling = 0, left = 0;

    PlayRig(const Shape& shape, int model) {
        device = gametest::makeDevice(gametest::headless(shape.width, shape.height));
        gametest::skipLessons(*device);
        device->store().setInt("IS HELICOPTER " + std::to_string(model + 1) + " PURCHASED", 1);
        device->store().setInt("CURRENT SELECTED", model);
        gs = gametest::launchToMenu(*device);
        const Point2 play = gs->gui.preBtns[0].unpressed->getPosition();
        device->tap(play.x, play.y);
        gs->unschedule(&GameScene::obs_spawn);
        const float unit = 120 * device->store().getFloat("SCALE RATE");
        const Point2 centre = gs->tool.visibleCenter();
        floor = centre.y - 6 * unit;
        ceiling = centre.y + 6 * unit;
        left = gs->tool.visibleOrigin.x + 0.25f * gs->tool.visibleSize.width;
    }
    engine::Sprite* body() { return gs->helicopter.heliBody[gs->helicopter.currentSelected]; }
    float height() { return body()->getContentSize().height; }
    // The lowest and highest points of the helicopter's hull as the physics world sees it.
    std::pair<float, float> hullSpan() {
        const engine::Sprite* b = body();
        const float t = engine::degreesToRadians(b->getRotation());
        float lo = 1e9f, hi = -1e9f;
        for (Point2 p : b->getPhysicsBody()->getShapes()[0].points) {
            const float y = b->getPositionY() - std::sin(t) * p.x + std::cos(t) * p.y;
            lo = std::min(lo, y);
            hi = std::max(hi, y);
        }
        return {lo, hi};
    }
    int knocks() const {
        const auto& log = device->audio();
        return static_cast<int>(std::count_if(log.begin(), log.end(), [](const AudioEvent& e) {
            return e.kind == AudioEvent::Play && e.path == kGrind;
        }));
    }
    bool alive() const { return gs->isHeliAlive; }
    // One frame, then the hull must still be between the floor and the ceiling.
    void frame(const std::string& what) {
        device->frames(1);
        if (!alive()) return;
        const auto [lo, hi] = hullSpan();
        ASSERT_GE(lo, floor - kTol) << what << " at " << device->time() << " s";
        ASSERT_LE(hi, ceiling + kTol) << what << " at " << device->time() << " s";
    }
    // Frames until the next knock (or `seconds` run out); true if one came.
    bool untilKnock(double seconds, const std::string& what) {
        const int before = knocks();
        for (int f = 0; f < seconds * 60 && knocks() == before && alive(); ++f) {
            frame(what);
            if (::testing::Test::HasFatalFailure()) return false;
        }
        return knocks() > before;
    }
};

}  // namespace

TEST(PlayArea, LeftAloneItKnocksOnTheFloorUntilWreckedOnEveryScreen) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        PlayRig run(shape, 2);  // 300 HP: five knocks with sparks, the sixth wrecks it
        ASSERT_TRUE(run.untilKnock(8, "sinking"));
        // The first knock comes level: it rests on the play area's floor, and bounces up.
        EXPECT_NEAR(run.body()->getPositionY(), run.floor + run.height() / 2 + kClearance, 0.02f);
        EXPECT_NEAR(run.body()->getPositionX(), run.gs->tool.visibleCenter().x, 1e-3f);
        EXPECT_EQ(run.gs->helicopter.heliPhysicsBody->getVelocity(), (Point2{0, 250}));
        for (int f = 0; f < 5 * 60 && run.alive(); ++f) {
            run.frame("knocking");
            if (HasFatalFailure()) return;
        }
        ASSERT_FALSE(run.alive()) << "it keeps knocking until it is wrecked";
        EXPECT_EQ(run.knocks(), 5);
        EXPECT_EQ(run.gs->helicopter.getHP(), 0);
        // The wreck stays where it was wrecked, on the floor.
        const Point2 wreck = run.body()->getPosition();
        EXPECT_LT(wreck.y, run.floor + run.height());
        run.device->advance(0.5);
        EXPECT_EQ(run.body()->getPosition(), wreck);
    }
}

TEST(PlayArea, HeldUpItKnocksOnTheCeilingAndAQuickRePressKnocksAgain) {
    // Frames between a knock on the ceiling and lifting the finger; it is pressed again in the
    // next frame and held until the next knock, which starts the next case.
    const int delays[] = {0, 1, 3, 6, 12};
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        PlayRig run(shape, 4);
        const float y = run.gs->tool.visibleCenter().y;
        int finger = 1;
        run.device->touchBegin(finger, run.left, y);
        ASSERT_TRUE(run.untilKnock(8, "climbing"));
        // Tilted as it climbs, its highest point hangs from the play area's ceiling.
        EXPECT_NEAR(run.hullSpan().second, run.ceiling - kClearance, 0.02f);
        for (int delay : delays) {
            SCOPED_TRACE("re-pressed after " + std::to_string(delay) + " frames");
            for (int f = 0; f < delay; ++f) run.frame("after the knock");
            run.device->touchEnd(finger, run.left, y);
            run.frame("lifted");
            run.device->touchBegin(++finger, run.left, y);
            ASSERT_TRUE(run.untilKnock(1.0, "pressed again")) << "the ceiling knocks again";
        }
        for (int f = 0; f < 60; ++f) run.frame("held");
        if (HasFatalFailure()) return;
        EXPECT_TRUE(run.alive());
    }
}

TEST(PlayArea, AOneFrameTapAtAKnockOnTheFloorDoesNotLetItThrough) {
    // Frames between a knock on the floor and a one-frame tap; the knock that follows starts the
    // next case.
    const int delays[] = {0, 1, 2, 4};
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(shape.name);
        PlayRig run(shape, 4);
        const float y = run.gs->tool.visibleCenter().y;
        // The second knock comes tilted from the first bounce.
        ASSERT_TRUE(run.untilKnock(8, "sinking"));
        ASSERT_TRUE(run.untilKnock(1, "bouncing"));
        for (int delay : delays) {
            SCOPED_TRACE("tapped after " + std::to_string(delay) + " frames");
            for (int f = 0; f < delay; ++f) run.frame("after the knock");
            run.device->touchBegin(1, run.left, y);
            run.frame("tap down");
            run.device->touchEnd(1, run.left, y);
            run.frame("tap up");
            ASSERT_TRUE(run.untilKnock(1.0, "after the tap")) << "the floor knocks again";
        }
        for (int f = 0; f < 30 && run.alive(); ++f) run.frame("left alone");
    }
}

TEST(PlayArea, TheFloorTheCeilingAndAHullAtEitherLieOnTheScreenOfEveryShape) {
    // Monitors and today's phones held sideways (19.5:9 to 21:9 at high pixel ratios), taller
    // 16:10 and 4:3 screens, and small phones.
    const Shape shapes[] = {
        {"1280x720", 1280, 720},   {"1920x1080", 1920, 1080}, {"2340x1080", 2340, 1080},
        {"2400x1080", 2400, 1080}, {"2532x1170", 2532, 1170}, {"2560x1080", 2560, 1080},
        {"2778x1284", 2778, 1284}, {"2796x1290", 2796, 1290}, {"3200x1440", 3200, 1440},
        {"1280x800", 1280, 800},   {"2048x1536", 2048, 1536}, {"1024x768", 1024, 768},
        {"800x480", 800, 480},     {"640x360", 640, 360},
    };
    for (const Shape& shape : shapes) {
        SCOPED_TRACE(shape.name);
        PlayRig run(shape, 4);
        const float w = static_cast<float>(shape.width), h = static_cast<float>(shape.height);
        EXPECT_GE(run.floor, -kTol);
        EXPECT_LE(run.ceiling, h + kTol);
        auto expectHullOnScreen = [&](const char* where) {
            const auto [lo, hi] = run.hullSpan();
            const float x = run.body()->getPositionX(), half = run.body()->getContentSize().width / 2;
            EXPECT_GE(lo, -kTol) << where;
            EXPECT_LE(hi, h + kTol) << where;
            EXPECT_GE(x - half, 0) << where;
            EXPECT_LE(x + half, w) << where;
        };
        ASSERT_TRUE(run.untilKnock(8, "sinking"));
        expectHullOnScreen("on the floor");
        run.device->touchBegin(1, run.left, h / 2);
        ASSERT_TRUE(run.untilKnock(8, "climbing"));
        expectHullOnScreen("at the ceiling");
    }
}
