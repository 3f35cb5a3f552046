// Hit points, wrecks, the bounce and the infected blink on the headless device.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/KeyValueStore.h"
#include "engine/Physics.h"
#include "engine/Sprite.h"
#include "game/Helicopter.h"
#include "tests/support/GameFixture.h"

using engine::Point2;
using engine::testing::AudioEvent;
using engine::testing::Device;
using engine::testing::NodeInfo;

namespace {

constexpr float kTol = 1e-3f;
constexpr const char* kFireSound = "SOUNDS/bullet_receive.mp3";
constexpr const char* kGrindSound = "SOUNDS/frict.mp3";

// A run started on `model` one frame ago.
struct RunRig : gametest::RunRig {
    // The base has the same name as this struct, so it must be qualified: a bare RunRig here would
    // mean this struct itself.
    explicit RunRig(int model = 0) : gametest::RunRig(true, model) { device->frames(1); }
    Point2 velocity() { return heli().heliPhysicsBody->getVelocity(); }
    // Fire sparks now showing (first outer frames tinted yellow) at `where`.
    int fireSparksAt(Point2 where) {
        int n = 0;
        for (int s = 0; s < Helicopter::kSparkSets; ++s) {
            // Only the first outer sprite of a set is looked at, so the result counts sets, not
            // sprites. It must be fully opaque, pure yellow and within kTol of `where` on both
            // axes, so sets lying elsewhere add nothing.
            engine::Sprite* f = heli().sparkOuter[s][0];
            n += f->getColor() == engine::Rgb{255, 255, 0} && f->getOpacity() == 255 &&
                 std::abs(f->getPositionX() - where.x) < kTol && std::abs(f->getPositionY() - where.y) < kTol;
        }
        return n;
    }
};

void expectNear(Point2 actual, Point2 expected, float tol, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, tol) << what;
    EXPECT_NEAR(actual.y, expected.y, tol) << what;
}

}  // namespace

// Nine hits of 10 must leave exactly 10 HP, and the tenth must do everything at once: explode,
// restore the HP and send the sprite back to its waiting point.
TEST(Damage, ZombifiedHelicopterFallsOnTheTenthHitAndWaitsAgain) {
    RunRig run;
    Helicopter& heli = run.heli();
    engine::Sprite* z = heli.zombifiedHeliBody[0];
    heli.zombifiedHelicopterSpawn({1500, 200}, {300, 400}, 2);
    run.device->advance(0.5);
    for (int hit = 1; hit < 10; ++hit) EXPECT_FALSE(heli.isWreck(0, 10)) << "hit " << hit;
    EXPECT_EQ(heli.stats[Helicopter::kModels].HP, 10);

    // Position and explosion set are read before the fatal hit, because that hit moves the sprite
    // away and uses up the set.
    const Point2 where = z->getPosition();
    const int set = heli.nextExplosion;
    // The length of the audio log serves as a bookmark: plays(mark, ...) then counts only what was
    // played after this point.
    const size_t mark = run.device->audio().size();
    EXPECT_TRUE(heli.isWreck(0, 10));
    EXPECT_EQ(heli.explosion[set][0]->getPosition(), where);
    EXPECT_EQ(run.plays(mark, "SOUNDS/explode.mp3"), 1);
    EXPECT_EQ(heli.stats[Helicopter::kModels].HP, Helicopter::kZombifiedHP);
    EXPECT_EQ(z->getPosition(), heli.zombifiedWaitingPoint());
    // Had the ride's movement survived the hit, half a second more would carry the sprite off its
    // waiting point.
    run.device->advance(0.5);
    EXPECT_EQ(z->getPosition(), heli.zombifiedWaitingPoint()) << "no longer riding the building";
    EXPECT_EQ(heli.stats[Helicopter::kModels + 1].HP, Helicopter::kZombifiedHP) << "the others untouched";
}

// One helicopter goes through all the steps, so damage adds up from step to step and the order of
// the table matters.
TEST(Damage, PlayerKnocksHealsAndTheWreck) {
    RunRig run;
    Helicopter& heli = run.heli();
    const Point2 atBuilding{1000, 300};
    struct Step {
        const char* what;
        int damage;
        Point2 where;  // (0, 0): the helicopter itself
        int hp;
        bool sparks;
    };
    // Starting from 100 HP the column runs 100 - 50 = 50, + 10 = 60, - 10 = 50, - 0 = 50, - 1 =
    // 49. The 49 left at the end is what the fatal knock below starts from.
    const Step steps[] = {
        {"a building knock sparks at the contact", 50, atBuilding, 50, true},
        {"a heal of 10 is silent", -10, {0, 0}, 60, false},
        {"a knock of exactly 10 is silent", 10, {0, 0}, 50, false},
        {"nothing is silent", 0, {0, 0}, 50, false},
        {"a knock at the helicopter sparks under it", 1, {0, 0}, 49, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Taken before the knock, since the frame run below moves the helicopter while the sparks
        // are expected where it was hit.
        const Point2 bottom = run.body()->getPosition() - Point2{0, run.body()->getContentSize().height / 2};
        const Point2 at = s.where == Point2{0, 0} ? bottom : s.where;
        const size_t mark = run.device->audio().size();
        EXPECT_FALSE(heli.isWreck(s.damage, s.where));
        EXPECT_EQ(heli.getHP(), s.hp);
        run.device->frames(1);
        // A sparking knock lights two sets at each of three points half a U apart, six in all.
        // Each set plays the fire sound once, hence 3 * 2 = 6 plays, while the grinding sound
        // plays once for the whole knock.
        const int each = s.sparks ? 2 : 0;
        EXPECT_EQ(run.fireSparksAt({at.x - run.U / 2, at.y}), each);
        EXPECT_EQ(run.fireSparksAt(at), each);
        EXPECT_EQ(run.fireSparksAt({at.x + run.U / 2, at.y}), each);
        EXPECT_EQ(run.plays(mark, kFireSound), 3 * each);
        EXPECT_EQ(run.plays(mark, kGrindSound), s.sparks ? 1 : 0);
    }

    // The knock that takes the HP to 0 or below wrecks it where it is.
    const Point2 where = run.body()->getPosition();
    const int set = heli.nextExplosion;
    const size_t mark = run.device->audio().size();
    EXPECT_TRUE(heli.isWreck(50, atBuilding));
    // 49 - 50 = -1: the HP is not clamped at zero.
    EXPECT_EQ(heli.getHP(), -1);
    EXPECT_EQ(heli.explosion[set][0]->getPosition(), where);
    EXPECT_EQ(run.velocity(), (Point2{0, 0}));
    const int m = heli.currentSelected;
    EXPECT_FALSE(heli.heliBody[m]->isVisible());
    EXPECT_FALSE(heli.heliMainFan[m]->isVisible());
    EXPECT_FALSE(heli.heliTailFan[m][0]->isVisible());
    EXPECT_FALSE(heli.heliTailFan[m][1]->isVisible());
    // The fatal knock swaps the grinding sound for the explosion instead of playing both.
    EXPECT_EQ(run.plays(mark, kGrindSound), 0);
    EXPECT_EQ(run.plays(mark, "SOUNDS/explode.mp3"), 1);
    EXPECT_TRUE(heli.heliPhysicsBody->isInWorld()) << "the body stays, invisible and still";
}

// Model 0 has 100 HP and model 4 has 500, so 1000 exceeds both. Each model needs its own run
// because a wreck ends it.
TEST(Damage, AThousandWrecksAnyModelAtOnce) {
    for (int model : {0, 4}) {
        SCOPED_TRACE(model);
        RunRig run(model);
        EXPECT_TRUE(run.heli().isWreck(1000, {0, 0}));
        EXPECT_FALSE(run.body()->isVisible());
    }
}

TEST(Damage, OffsetBouncesOffBuildingsAndTheEdge) {
    RunRig run;
    Helicopter& heli = run.heli();
    const float H = run.body()->getContentSize().height;
    const Point2 centre = run.gs->tool.visibleCenter();
    // The play area's floor and ceiling, which on this 16:9 screen are the screen's edges.
    const float bottom = centre.y - 6 * run.U;
    const float top = centre.y + 6 * run.U;
    // A bounce off the edge leaves the hull clear of the line by a little more than a frame's climb.
    const float edgeTol = 250.0f / 60 + 1.01f;
    struct Case {
        const char* name;
        bool up;
        bool edge;
    };
    // Resting on the bottom last: sinking from there would soon touch the edge again.
    const Case cases[] = {
        {"building", true, false},
        {"building", false, false},
        {"edge", false, true},
        {"edge", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.up ? " up" : " down"));
        // Every case starts from the centre, so no result depends on where the previous one left
        // the helicopter.
        run.body()->setPosition(centre);
        // A building bounce is relative: it shifts the hull by half its height from where it is.
        // An edge bounce is absolute: it puts the hull against the floor when going up or under
        // the ceiling when going down, wherever it was.
        Point2 expected = centre + Point2{0, c.up ? H / 2 : -H / 2};
        if (c.edge) expected = {centre.x, c.up ? bottom + H / 2 : top - H / 2};
        heli.offset(c.name, c.up);
        const float tol = c.edge ? edgeTol : kTol;
        expectNear(run.body()->getPosition(), expected, tol, "placed");
        EXPECT_EQ(run.velocity(), (Point2{0, c.up ? 250.0f : -125.0f}));
        if (c.up) {
            // Up for 0.1 s: the follow-up acts in the sixth frame, before that frame's move.
            run.device->frames(5);
            EXPECT_GT(run.body()->getRotation(), 0) << "tilting up";
            // Five frames at 250 a second and 60 frames a second lift it 5 * 250 / 60, about 20.8.
            EXPECT_NEAR(run.body()->getPositionY(), expected.y + 5 * 250.0f / 60, tol);
            EXPECT_EQ(run.velocity(), (Point2{0, 250.0f}));
            run.device->frames(1);
            EXPECT_EQ(run.velocity(), (Point2{0, -125.0f})) << "then it sinks";
        }
        if (c.edge && c.up) continue;
        run.device->advance(1.0);
        // By now the upward tilt has been undone as well, not just the climb.
        EXPECT_NEAR(run.body()->getRotation(), 0, kTol) << "level again";
        EXPECT_EQ(run.velocity(), (Point2{0, -125.0f}));
    }

    // A name that is neither leaves it alone; a fly() within the 0.1 s cancels the follow-up.
    const Point2 before = run.body()->getPosition();
    // The velocity checked after this is the sinking speed left by the last case, so an unknown
    // name must neither move the helicopter nor change its speed.
    heli.offset("zombie", true);
    EXPECT_EQ(run.body()->getPosition(), before);
    EXPECT_EQ(run.velocity(), (Point2{0, -125.0f}));
    heli.offset("edge", true);
    // Two frames are about 0.03 s, well before the follow-up is due at 0.1 s. Were it still
    // pending after fly(), it would turn the 250 climb into -125 during the 0.3 s that follow.
    run.device->frames(2);
    heli.fly();
    run.device->advance(0.3);
    EXPECT_EQ(run.velocity(), (Point2{0, 250.0f}));
}

// One blink lasts 0.5 s: the overlay fades from 255 to 0 in the first 0.25 s and returns in the
// next.
TEST(Damage, InfectedOverlayBlinksTwiceASecondUntilCured) {
    RunRig run;
    engine::Sprite* overlay = run.heli().infectedOverlay;
    ASSERT_NE(overlay, nullptr);
    EXPECT_FALSE(overlay->isVisible());
    run.heli().infected(true);
    EXPECT_TRUE(overlay->isVisible());
    const struct {
        double at;
        int opacity;
    } samples[] = {{0.25, 0}, {0.5, 255}, {0.75, 0}, {1.0, 255}};
    double t = 0;
    for (const auto& s : samples) {
        // The samples hold times since infection, so only the difference from the last one is
        // advanced.
        run.device->advance(s.at - t);
        t = s.at;
        EXPECT_NEAR(overlay->getOpacity(), s.opacity, 12) << "at " << s.at << " s";
    }
    run.device->advance(0.1);  // half-way through a blink
    // A partly faded value is kept on purpose: a blink still running would be at another opacity
    // 0.35 s later, when it would be 0.2 s into fading back in rather than 0.1 s into fading out.
    const int opacity = overlay->getOpacity();
    run.heli().infected(false);
    EXPECT_FALSE(overlay->isVisible());
    run.device->advance(0.35);  // not a whole number of blinks
    EXPECT_EQ(overlay->getOpacity(), opacity) << "the blinking stopped";
}
