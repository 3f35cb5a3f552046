// The helicopter's weapons on the headless device: bullets and missiles as they leave, the smoke
// trail, sparks of every kind and the explosion pool.
#include <gtest/gtest.h>

#include <algorithm>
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

// Tolerance for positions, sizes and angles that are computed rather than simulated over several
// frames.
constexpr float kTol = 1e-3f;

// What the weapons' tests look for among the running scene's nodes.
struct Rig : gametest::RunRig {
    using gametest::RunRig::RunRig;
    // The number the game gives to a kind is also the mask its bodies carry, so nodes can be found
    // by name.
    int kind(const char* name) const { return gs->seed.getColMask(name); }
    std::vector<NodeInfo> withBody(const char* name) {
        std::vector<NodeInfo> out;
        for (const NodeInfo& n : device->nodes())
            if (n.bodyMask == kind(name)) out.push_back(n);
        return out;
    }
    NodeInfo info(const engine::Node* node) {
        // What comes back describes the node at this moment; after another frame it has to be
        // asked for again.
        for (const NodeInfo& n : device->nodes())
            if (n.node == node) return n;
        // This marks the test as failed without ending it, and the caller goes on with an empty
        // record.
        ADD_FAILURE() << "node not in the running scene";
        return {};
    }
    // Only addresses are compared and the node is never followed, so it may be asked about a node
    // that has already been removed.
    bool present(const engine::Node* node) {
        for (const NodeInfo& n : device->nodes())
            if (n.node == node) return true;
        return false;
    }
    // Smoke puffs: body-less shape nodes at z-order 1, no wider than a fresh puff.
    std::vector<NodeInfo> puffs() {
        std::vector<NodeInfo> out;
        for (const NodeInfo& n : device->nodes())
            if (n.type == "shape" && n.bodyMask == -1 && n.z == 1 && n.width <= U / 4 + kTol)
                out.push_back(n);
        return out;
    }
};

// Unit vector for a node's rotation. Positive angles turn clockwise while y points up, hence the
// minus: 22.5 degrees gives about (0.924, -0.383), nose down.
Point2 heading(float degrees) {
    const float r = degrees * 3.14159265f / 180;
    return {std::cos(r), -std::sin(r)};
}

void expectNear(Point2 actual, Point2 expected, float tol, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tol) << what;
    EXPECT_NEAR(actual.y, expected.y, tol) << what;
}

}  // namespace

TEST(Weapons, BulletLeavesAheadOfTheHullAlongItsTilt) {
    struct Case {
        const char* what;
        int model;
        bool tilted;
        float speed;
    };
    const Case cases[] = {{"model 0 level", 0, false, 500}, {"model 4 tilted", 4, true, 900}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(true, c.model);
        if (c.tilted) {
            rig.heli().fly();
            // The tilt builds up while flying, and 0.6 s is enough for it to reach its full 22.5
            // degrees.
            rig.device->advance(0.6);
        }
        const float tilt = c.tilted ? 22.5f : 0;
        // The expected angle and velocity below rest on this tilt, so the test ends here if it is
        // off.
        ASSERT_NEAR(rig.body()->getRotation(), tilt, kTol);
        // Sounds up to this point belong to the launch and the rotor; later checks count only what
        // is played after the mark.
        const size_t mark = rig.device->audio().size();
        const Point2 hull = rig.body()->getPosition();
        const engine::Size2 size = rig.body()->getContentSize();

        // No frame runs between the shot and the checks, so they see the bullet exactly where it
        // leaves.
        rig.gs->heli_fire(0);
        std::vector<NodeInfo> bullets = rig.withBody("bullet");
        ASSERT_EQ(bullets.size(), 1u);
        const NodeInfo& b = bullets[0];
        EXPECT_EQ(b.type, "shape");
        EXPECT_NEAR(b.width, 0.25f * rig.U, kTol);
        EXPECT_NEAR(b.height, 0.125f * rig.U, kTol);
        EXPECT_NEAR(b.rotation, tilt, kTol);
        EXPECT_EQ(b.z, 2);
        // The offset is not turned with the hull: a quarter of its width ahead and a quarter of
        // its height down, tilted or level.
        expectNear({b.x, b.y}, hull + Point2{size.width / 4, -size.height / 4}, kTol,
                   "leaves ahead and below");
        const Point2 v = b.node->getPhysicsBody()->getVelocity();
        // Model 4 at full tilt gives 900 times the heading, about (831.5, -344.4).
        expectNear(v, heading(tilt) * c.speed, 1e-2f, "velocity");
        EXPECT_EQ(rig.playedSince(mark), std::vector<std::string>{"SOUNDS/bullet_fire.mp3"});

        rig.device->frames(1);
        const NodeInfo moved = rig.info(b.node);
        // A straight step with no drop from gravity: at 500 points a second one frame covers about
        // 8.3.
        expectNear({moved.x, moved.y}, Point2{b.x, b.y} + v / 60, 1e-2f, "one frame of flight");
    }
}

TEST(Weapons, BulletIsYellowOnScreenAndHoldingFiresTenASecond) {
    engine::testing::DeviceOptions options = gametest::headless(640, 360);
    // Reading a pixel back further down needs real drawing, which has to be asked for before the
    // device is made.
    options.render = true;
    Rig rig(false, 0, options);
    // As a player: "play" clears the menu from the screen.
    const Point2 play = rig.gs->gui.preBtns[0].unpressed->getPosition();
    rig.device->tap(play.x, play.y);
    // Without new obstacles nothing gets in the way of the bullets or adds sounds of its own.
    rig.gs->unschedule(&GameScene::obs_spawn);
    // 550 of 640 lies in the right half of the screen, the half that shoots.
    rig.device->touchBegin(1, 550, 150);
    rig.device->frames(1);
    const size_t mark = rig.device->audio().size();
    // A little over a second, so that the tenth tick is not lost to rounding. Counted by their
    // sound: on this narrow screen the first ones have reached the edge and gone.
    rig.device->advance(1.0 + gametest::kFrame / 2);
    const std::vector<std::string> played = rig.playedSince(mark);
    // Ten in a second is one shot every 0.1 s, or six frames.
    EXPECT_EQ(std::count(played.begin(), played.end(), "SOUNDS/bullet_fire.mp3"), 10);
    const std::vector<NodeInfo> bullets = rig.withBody("bullet");
    ASSERT_FALSE(bullets.empty());
    const NodeInfo& oldest = bullets.front();
    const engine::Rgba p = rig.device->pixel(static_cast<int>(oldest.x), static_cast<int>(oldest.y));
    EXPECT_EQ((engine::Rgb{p.r, p.g, p.b}), (engine::Rgb{255, 255, 0}));
}

TEST(Weapons, MissilesFlyOneOfEachKindAtATime) {
    struct Case {
        const char* what;
        const char* name;
        const char* kind;
        int model;
    };
    const Case cases[] = {
        {"player missile, model 0", "heli", "missile heli", 0},
        {"player missile, model 3", "heli", "missile heli", 3},
        {"punishment missile, model 4", "pinalty", "missile pinalty", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rig rig(true, c.model);
        const bool punishment = std::string(c.name) == "pinalty";
        // A reference to the live flag, so the checks after each step see its current value.
        bool& ready = punishment ? rig.heli().isPunishmentMissileReady : rig.heli().isMissileReady;
        // Tag 1 on the hull makes "heli" fire missiles; tag 0 makes it fire bullets.
        rig.body()->setTag(1);
        const Point2 hull = rig.body()->getPosition();
        const engine::Size2 size = rig.body()->getContentSize();
        const size_t mark = rig.device->audio().size();

        rig.heli().fire(c.name);
        // The second call comes in the same instant and must be refused: one body, one launch
        // sound and no bullet in its place.
        rig.heli().fire(c.name);
        std::vector<NodeInfo> shots = rig.withBody(c.kind);
        ASSERT_EQ(shots.size(), 1u);
        EXPECT_FALSE(ready);
        EXPECT_EQ(rig.withBody("bullet").size(), 0u);
        EXPECT_EQ(rig.playedSince(mark), std::vector<std::string>{"SOUNDS/missile_launch.mp3"});
        const NodeInfo& m = shots[0];
        EXPECT_EQ(m.image, "GENERAL/missile.png");
        EXPECT_EQ(m.z, 2);
        const Point2 v = m.node->getPhysicsBody()->getVelocity();
        if (punishment) {
            const Point2 centre = rig.gs->tool.visibleCenter();
            expectNear({m.x, m.y}, centre + Point2{-6 * rig.U, 6 * rig.U}, kTol, "top-left of the play area");
            EXPECT_NEAR(m.rotation, 22.5f, kTol);
            // 250 points a second at 22.5 degrees gives (231.0, -95.7). The case flies model 4,
            // whose own missile would do 450.
            expectNear(v, {231.0f, -95.7f}, 0.05f, "model 0's missile speed whatever the model");
        } else {
            expectNear({m.x, m.y}, hull + Point2{size.width / 4, -size.height / 4}, kTol, "ahead and below");
            expectNear(v, {250.0f + 50 * c.model, 0}, 1e-2f, "the model's missile speed");
        }

        rig.device->advance(0.5);
        rig.heli().fire(c.name);
        // Half a second on, the first missile is still flying, so the count of one means that the
        // new call launched nothing.
        EXPECT_EQ(rig.withBody(c.kind).size(), 1u) << "none while one flies";

        engine::PhysicsBody& missileBody = *m.node->getPhysicsBody();
        engine::PhysicsBody& other = *rig.heli().zombifiedHeliPhysicsBody[0];
        // The missile is passed as the second body here; the smoke test passes it first, so both
        // orders are covered.
        rig.heli().missileExplode(c.kind, other, missileBody);
        EXPECT_TRUE(ready);
        // The body leaves the world and the kind is ready again at once, but the node itself is
        // only gone after the next frame.
        EXPECT_FALSE(missileBody.isInWorld());
        rig.device->frames(1);
        EXPECT_FALSE(rig.present(m.node));
        rig.heli().fire(c.name);
        EXPECT_EQ(rig.withBody(c.kind).size(), 1u) << "a new one after the explosion";
    }
}

TEST(Weapons, BulletRemoveFindsTheProjectileInEitherPlace) {
    for (bool projectileFirst : {true, false}) {
        SCOPED_TRACE(projectileFirst ? "bullet first" : "bullet second");
        Rig rig(true);
        rig.gs->heli_fire(0);
        engine::Node* bullet = rig.withBody("bullet").at(0).node;
        engine::PhysicsBody& b = *bullet->getPhysicsBody();
        engine::PhysicsBody& other = *rig.heli().zombifiedHeliPhysicsBody[0];
        // Read before the removal, because the node no longer exists once a frame has run.
        const Point2 where = bullet->getPosition();
        // The index of the set that the coming spark will take. It moves on as soon as the spark
        // is made.
        const int set = rig.heli().nextSpark;
        const size_t mark = rig.device->audio().size();

        if (projectileFirst) {
            rig.heli().bulletRemove("bullet", "fire", b, other);
        } else {
            rig.heli().bulletRemove("bullet", "fire", other, b);
        }
        EXPECT_FALSE(b.isInWorld());
        // Only the projectile goes. Taking the wrong one of the pair would delete part of the
        // helicopter.
        EXPECT_TRUE(other.isInWorld());
        EXPECT_EQ(rig.heli().sparkOuter[set][0]->getPosition(), where);
        EXPECT_EQ(rig.playedSince(mark), std::vector<std::string>{"SOUNDS/bullet_receive.mp3"});
        rig.device->frames(1);
        EXPECT_FALSE(rig.present(bullet));
        EXPECT_TRUE(rig.present(other.getNode()));
    }
}

TEST(Weapons, MissilesTrailShrinkingPuffsAtTheirOwnPositions) {
    Rig rig(true);
    rig.body()->setTag(1);
    rig.heli().fire("heli");
    engine::Node* missile = rig.withBody("missile heli").at(0).node;
    // How far the missile moves in one frame, about 4.2 points. It is the allowance for a puff
    // placed before or after that frame's movement.
    const float travel = 250.0f / 60;

    // The first puff comes 0.125 s after launch, where the missile was in that frame.
    int frames = 0;
    while (rig.puffs().empty() && frames < 20) {
        rig.device->frames(1);
        ++frames;
    }
    // 0.125 s is 7.5 frames, so the puff appears in the eighth.
    EXPECT_EQ(frames, static_cast<int>(std::ceil(0.125 * 60)));
    std::vector<NodeInfo> first = rig.puffs();
    ASSERT_EQ(first.size(), 1u);
    const NodeInfo puff = first[0];
    EXPECT_NEAR(puff.width, rig.U / 4, 0.5f);
    expectNear({puff.x, puff.y}, missile->getPosition(), travel + kTol, "at the missile");

    rig.device->advance(0.125);
    const NodeInfo half = rig.info(puff.node);
    // Halfway through its 0.25 s the puff has half its width and half its opacity. The tolerances
    // are wide because whole frames do not land exactly on 0.125 s.
    EXPECT_NEAR(half.width, rig.U / 8, rig.U / 16);
    EXPECT_NEAR(half.opacity, 127, 20);
    // A puff lasts twice as long as the gap between puffs, so two are out at once.
    EXPECT_EQ(rig.puffs().size(), 2u) << "the next puff is out";
    rig.device->advance(0.125 + gametest::kFrame);
    EXPECT_FALSE(rig.present(puff.node)) << "gone after 0.25 s";

    // A punishment missile that takes over the player missile's slot must not pull its puffs.
    rig.heli().fire("pinalty");
    engine::Node* punishment = rig.withBody("missile pinalty").at(0).node;
    rig.heli().missileExplode("missile pinalty", *punishment->getPhysicsBody(),
                              *rig.heli().zombifiedHeliPhysicsBody[0]);
    rig.heli().fire("pinalty");
    // Makes sure that the steps above really left the new punishment missile in slot 0; otherwise
    // the smoke checks would prove nothing.
    ASSERT_EQ(rig.heli().missile[0], rig.withBody("missile pinalty").at(0).node);
    rig.device->advance(0.5);
    // The player missile flies level, so its puffs share its height. The punishment missile comes
    // down at an angle and leaves its puffs at other heights.
    const float lane = missile->getPositionY();
    const auto nearLane = [&](const NodeInfo& n) { return std::abs(n.y - lane) < kTol; };
    const std::vector<NodeInfo> now = rig.puffs();
    EXPECT_TRUE(std::any_of(now.begin(), now.end(), nearLane)) << "the player missile still smokes";
    EXPECT_FALSE(std::all_of(now.begin(), now.end(), nearLane)) << "and so does the punishment missile";
}

TEST(Weapons, SparkKindsTintAndSound) {
    struct Case {
        const char* kind;
        engine::Rgb outer, inner;
        const char* sound;  // null: silent
    };
    const Case cases[] = {
        {"fire", {255, 255, 0}, {255, 255, 255}, "SOUNDS/bullet_receive.mp3"},
        {"coin", {255, 218, 24}, {255, 237, 111}, "SOUNDS/coin.mp3"},
        {"carbon", {95, 95, 95}, {127, 127, 127}, nullptr},
        {"zombie pick", {97, 155, 36}, {129, 187, 48}, "SOUNDS/pick.mp3"},
        {"victim pick", {255, 127, 32}, {255, 159, 32}, "SOUNDS/pick.mp3"},
        {"zombie blood", {65, 123, 4}, {97, 155, 36}, "SOUNDS/bullet_receive.mp3"},
        {"victim blood", {223, 95, 0}, {255, 127, 0}, "SOUNDS/bullet_receive.mp3"},
        {"change weapon", {155, 0, 155}, {255, 0, 255}, "SOUNDS/pick.mp3"},
    };
    // One rig serves all the kinds, so each spark takes the next set and its place can be derived
    // from the index.
    Rig rig(false);
    Helicopter& heli = rig.heli();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const int s = heli.nextSpark;
        const Point2 where{300.0f + 100 * s, 400};
        const size_t mark = rig.device->audio().size();
        heli.bulletSpark(where, c.kind);
        rig.device->frames(1);
        // No wrap is needed here: eight kinds use only half of the sixteen sets.
        EXPECT_EQ(heli.nextSpark, s + 1);
        const NodeInfo outer = rig.info(heli.sparkOuter[s][0]);
        const NodeInfo inner = rig.info(heli.sparkInner[s][0]);
        expectNear({outer.x, outer.y}, where, kTol, "outer");
        expectNear({inner.x, inner.y}, where, kTol, "inner on the outer's centre");
        EXPECT_EQ((engine::Rgb{static_cast<std::uint8_t>(outer.r), static_cast<std::uint8_t>(outer.g),
                               static_cast<std::uint8_t>(outer.b)}),
                  c.outer);
        EXPECT_EQ((engine::Rgb{static_cast<std::uint8_t>(inner.r), static_cast<std::uint8_t>(inner.g),
                               static_cast<std::uint8_t>(inner.b)}),
                  c.inner);
        EXPECT_EQ(outer.opacity, 255);
        EXPECT_EQ(inner.opacity, 255);
        // The turn may be any multiple of 45 degrees. A rotation of 90 leaves 0, while 100 would
        // leave 10 and fail.
        EXPECT_NEAR(std::remainder(outer.rotation, 45.0f), 0, kTol);
        EXPECT_LT(inner.width, outer.width) << "inner frames are shrunk";
        const std::vector<std::string> expected =
            c.sound ? std::vector<std::string>{c.sound} : std::vector<std::string>{};
        EXPECT_EQ(rig.playedSince(mark), expected);
    }

    // Kinds not in the table take no set, move no frame and play nothing.
    for (const char* kind : {"", "smoke", "Fire"}) {
        SCOPED_TRACE(kind);
        const int s = heli.nextSpark;
        const Point2 parked = heli.sparkOuter[s][0]->getPosition();
        const size_t mark = rig.device->audio().size();
        heli.bulletSpark({500, 500}, kind);
        rig.device->frames(1);
        EXPECT_EQ(heli.nextSpark, s);
        EXPECT_EQ(heli.sparkOuter[s][0]->getPosition(), parked);
        EXPECT_TRUE(rig.playedSince(mark).empty());
    }

    // The sixteen sets are taken in turn; the seventeenth spark takes the oldest over.
    for (int i = 0; i < Helicopter::kSparkSets; ++i) heli.bulletSpark({100, 100}, "carbon");
    const int s = heli.nextSpark;
    heli.bulletSpark({700, 200}, "carbon");
    EXPECT_EQ(heli.nextSpark, (s + 1) % Helicopter::kSparkSets);
    EXPECT_EQ(heli.sparkOuter[s][0]->getPosition(), (Point2{700, 200}));
}

TEST(Weapons, ExplosionsCycleThreeSetsWithTheBlastBodyOnTheFourthFrame) {
    Rig rig(false);
    Helicopter& heli = rig.heli();
    // The blasts lie far apart, so a set left at an old place cannot pass for one at the new.
    const Point2 blasts[] = {{300, 900}, {1600, 900}, {300, 250}, {1600, 250}};
    const int sets[] = {0, 1, 2, 0};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const size_t mark = rig.device->audio().size();
        const int spark = heli.nextSpark;
        heli.explode(blasts[i]);
        EXPECT_EQ(heli.explosion[sets[i]][0]->getPosition(), blasts[i]);
        EXPECT_EQ(heli.nextExplosion, (sets[i] + 1) % Helicopter::kExplosionSets);
        // Four blasts take eight sparks in all, so this index does not reach the end of the ring
        // either.
        EXPECT_EQ(heli.nextSpark, spark + 2) << "two grey puffs";
        EXPECT_EQ(heli.sparkOuter[spark][0]->getColor(), (engine::Rgb{95, 95, 95}));
        EXPECT_EQ(rig.playedSince(mark), std::vector<std::string>{"SOUNDS/explode.mp3"});
        rig.device->frames(1);
        // Frame 3 of a set carries the blast body, so its mask and position are what other objects
        // collide with.
        const NodeInfo blast = rig.info(heli.explosion[sets[i]][3]);
        EXPECT_EQ(blast.bodyMask, rig.kind("explosion"));
        expectNear({blast.x, blast.y}, blasts[i], kTol, "the body sits at the blast");
        // Waiting only after the first blast leaves set 0 halfway through its run when the fourth
        // blast takes it over, about 0.35 s after the first.
        if (i == 0) rig.device->advance(0.3);
    }
    // Set 0 was taken over 0.3 s into its first run: its first run's end must not park it.
    rig.device->advance(0.3);
    const NodeInfo reused = rig.info(heli.explosion[0][3]);
    expectNear({reused.x, reused.y}, blasts[3], kTol, "set 0 still at its new blast");
    // With this the youngest run is about 0.57 s old, and all three sets have to be back in their
    // parking place.
    rig.device->advance(0.25);
    for (int e = 0; e < Helicopter::kExplosionSets; ++e) {
        const NodeInfo parked = rig.info(heli.explosion[e][3]);
        EXPECT_GT(parked.y, 1080) << "set " << e << " parked above the screen";
        EXPECT_LT(parked.x, 0) << "set " << e;
    }
}

TEST(Weapons, CoinFlipBookEndsInACoinSparkWhereItsFirstFrameIs) {
    Rig rig(true);
    Helicopter& heli = rig.heli();
    // Read before the animation starts, to know which set of coin pictures it will use.
    const int k = rig.gs->gui.coinAnimIndex;
    engine::Sprite* coin = rig.gs->gui.coinFrames[k][0];
    ASSERT_NE(coin, nullptr);
    const Point2 where{700, 600};
    rig.gs->gui.coinCollectAnimation(where);
    const int s = heli.nextSpark;
    // The second wait brings the total to 0.85 s, so the two checks close in on the end at 0.8 s
    // from both sides.
    rig.device->advance(0.75);
    EXPECT_EQ(heli.nextSpark, s) << "not before 0.8 s";
    // Marked just before the end, so that the only sound counted is that of the spark.
    const size_t mark = rig.device->audio().size();
    rig.device->advance(0.1);
    ASSERT_EQ(heli.nextSpark, (s + 1) % Helicopter::kSparkSets);
    // Compared with the coin's first frame as it stands at the end, not with the place where it
    // was collected.
    EXPECT_EQ(heli.sparkOuter[s][0]->getPosition(), coin->getPosition());
    EXPECT_EQ(heli.sparkOuter[s][0]->getColor(), (engine::Rgb{255, 218, 24}));
    EXPECT_EQ(rig.playedSince(mark), std::vector<std::string>{"SOUNDS/coin.mp3"});
}
