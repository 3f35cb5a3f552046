/*
 * Checks the player's helicopter and its zombified counterparts through a simulated device, from
 * the menu into a run. A test prepares the device's store where it needs to, launches to the menu,
 * then reads the scene's nodes, the fields of `gs->helicopter` and the store, stepping time by
 * frames or seconds. What is stored must be in place before the launch, since the launch reads and
 * corrects the selection. The run tests also need `startGame`, which creates the player's physics
 * body and drops the unselected models. Numbers are written for 60 frames a second, and screen
 * positions for 1280 x 720.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Physics.h"
#include "engine/Sprite.h"
#include "game/Helicopter.h"
#include "tests/support/GameFixture.h"

namespace {

using engine::testing::Device;
using engine::testing::NodeInfo;

// Slack for positions worked out as fractions of a picture's size, where float rounding differs
// with the order of the multiplications.
constexpr float kTol = 1e-3f;
// Sinking at 125 units a second is about 2.083 units a frame, so half a second (30 frames) lowers
// the helicopter by 62.5.
constexpr float kHeliSinkPerFrame = 125.0f / 60;

// Models count from 0 and picture files from 1: model 2 is heli_body_3.png.
std::string bodyPicture(int model) { return "HELICOPTER/heli_body_" + std::to_string(model + 1) + ".png"; }

// Finds the node by address in a fresh snapshot of the scene, so the result is a copy that does
// not follow later frames; call it again after stepping.
NodeInfo infoOf(Device& device, const engine::Node* node) {
    for (const NodeInfo& n : device.nodes())
        if (n.node == node) return n;
    // This marks the test failed but does not stop it: the caller goes on with an empty NodeInfo,
    // and its own checks may then fail as well.
    ADD_FAILURE() << "node not in the running scene";
    return {};
}

// The model bodies the player can see, by model index.
std::vector<int> visibleModels(Device& device) {
    // Indexes come in the order the nodes are listed, and a picture shown twice is listed twice.
    // Comparing with a one-element vector therefore also proves that no other model is visible.
    std::vector<int> out;
    for (const NodeInfo& n : device.nodes())
        for (int m = 0; m < Helicopter::kModels; ++m)
            if (n.type == "sprite" && n.image == bodyPicture(m) && n.visible) out.push_back(m);
    return out;
}

// Counts hidden bodies too, which separates a model that is merely invisible from one removed from
// the scene. The infected pictures start with heli_infected_ and are not counted.
int bodySpriteCount(Device& device) {
    int count = 0;
    for (const NodeInfo& n : device.nodes())
        if (n.image.rfind("HELICOPTER/heli_body_", 0) == 0) ++count;
    return count;
}

// Tutorials off, so that nothing is pushed over a run started by a test.
std::unique_ptr<Device> deviceWithoutTutorials(
    engine::testing::DeviceOptions options = gametest::headless()) {
    // The flags go into the store before the device is handed out, so they are already set when
    // the caller launches.
    auto device = gametest::makeDevice(options);
    device->store().setInt("IS TUTORIAL NEEDED 1", 0);
    device->store().setInt("IS TUTORIAL NEEDED 2", 0);
    return device;
}

}  // namespace

// Each case gets a device of its own, so that neither the stored selection nor the purchase flags
// of one case reach the next.
TEST(HelicopterMenu, StoredSelectionIsShownOrCorrectedToModelZero) {
    struct Case {
        const char* what;
        int stored;  // -100: never written
        int purchaseFlags[Helicopter::kModels];
        int shown;
    };
    // A stored model is kept if it is in range and its flag is exactly 1; model 0 needs no flag.
    // The two out-of-range cases set all the flags to 1, so that the range alone can be the reason
    // for falling back to 0.
    const Case cases[] = {
        {"first start", -100, {0, 0, 0, 0, 0}, 0},
        {"model 0 with its flag still 0", 0, {0, 0, 0, 0, 0}, 0},
        {"model 3 not purchased", 3, {1, 1, 0, 0, 0}, 0},
        {"model 3 purchased", 3, {1, 0, 0, 1, 0}, 3},
        {"model 4 purchased, model 0 not", 4, {0, 0, 0, 0, 1}, 4},
        {"a flag other than exactly 1", 2, {1, 1, 2, 0, 0}, 0},
        {"selection out of range", 7, {1, 1, 1, 1, 1}, 0},
        {"negative selection", -1, {1, 1, 1, 1, 1}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto device = gametest::makeDevice(gametest::headless());
        if (c.stored != -100) device->store().setInt("CURRENT SELECTED", c.stored);
        for (int m = 0; m < Helicopter::kModels; ++m) {
            char key[40];
            // Store keys count models from 1, so m = 3 writes "IS HELICOPTER 4 PURCHASED". That is
            // 25 characters and a terminator, well within the 40.
            std::snprintf(key, sizeof key, "IS HELICOPTER %d PURCHASED", m + 1);
            device->store().setInt(key, c.purchaseFlags[m]);
        }
        GameScene* gs = gametest::launchToMenu(*device);
        ASSERT_NE(gs, nullptr);
        EXPECT_EQ(visibleModels(*device), std::vector<int>{c.shown});
        EXPECT_EQ(gs->helicopter.currentSelected, c.shown);
        // The correction must reach the store and not just the field. The default of -100 keeps a
        // missing entry from passing as model 0.
        EXPECT_EQ(device->store().getInt("CURRENT SELECTED", -100), c.shown);
        // In the menu the unselected models stay in the scene, hidden, ready for browsing.
        EXPECT_EQ(bodySpriteCount(*device), Helicopter::kModels);
    }
}

TEST(HelicopterMenu, SelectedModelHoversAtTheCentreWithTurningFans) {
    auto device = gametest::makeDevice(gametest::headless(1280, 720));
    GameScene* gs = gametest::launchToMenu(*device);
    Helicopter& heli = gs->helicopter;
    const float scale = device->store().getFloat("SCALE RATE");
    // Hidden models are checked as well: all of them wait at the same place, so browsing has to
    // change visibility and not position.
    for (int m = 0; m < Helicopter::kModels; ++m) {
        NodeInfo body = infoOf(*device, heli.heliBody[m]);
        EXPECT_EQ(body.image, bodyPicture(m));
        EXPECT_FLOAT_EQ(body.x, 640);
        EXPECT_FLOAT_EQ(body.y, 360);
        EXPECT_FLOAT_EQ(body.width, 240 * scale);  // the picture is 240 x 120
        EXPECT_EQ(body.z, 4);
        EXPECT_EQ(body.tag, 0);
        EXPECT_EQ(body.bodyMask, -1);
    }
    // The fans sit on the hull: the main fan on top near the nose, the tail fan at the tail.
    engine::Sprite* body = heli.heliBody[0];
    // The fans are children of the hull and placed in its own unscaled coordinates, hence the
    // content size here and not the scaled width checked above.
    const engine::Size2 size = body->getContentSize();
    EXPECT_EQ(heli.heliMainFan[0]->getParent(), body);
    EXPECT_NEAR(heli.heliMainFan[0]->getPositionX(), 0.682f * size.width, kTol);
    EXPECT_NEAR(heli.heliMainFan[0]->getPositionY(),
                0.928f * size.height + heli.heliMainFan[0]->getContentSize().height / 2, kTol);
    for (engine::Sprite* tail : heli.heliTailFan[0]) {
        EXPECT_EQ(tail->getParent(), body);
        EXPECT_NEAR(tail->getPositionX(), 0.061f * size.width, kTol);
        EXPECT_NEAR(tail->getPositionY(), 0.713f * size.height, kTol);
    }
    // The two tail blades are a quarter turn apart, so together they form a cross.
    EXPECT_NEAR(heli.heliTailFan[0][1]->getRotation() - heli.heliTailFan[0][0]->getRotation(), 90, kTol);

    // Over one 0.4 s cycle the main fan narrows to 0.3 and opens back to full width; the tail
    // fan turns 45 degrees every 0.1 s.
    const float tail0 = heli.heliTailFan[0][0]->getRotation();
    // Both start at the opposite end of the range, so a fan that never moved would leave `least`
    // at 1 and fail the check for 0.3.
    float least = 1, most = 0;
    // 24 frames at 60 a second make the 0.4 s cycle. The height is checked on every frame because
    // the pulse may change the width alone.
    for (int f = 0; f < 24; ++f) {
        device->frames(1);
        least = std::min(least, heli.heliMainFan[0]->getScaleX());
        most = std::max(most, heli.heliMainFan[0]->getScaleX());
        EXPECT_FLOAT_EQ(heli.heliMainFan[0]->getScaleY(), 1);
    }
    // The width is sampled once a frame and its turning points may fall between two samples, which
    // is what the 0.03 allows for.
    EXPECT_NEAR(least, 0.3f, 0.03f);
    EXPECT_NEAR(most, 1.0f, 0.03f);
    // Four steps of 45 degrees make 180. The plain difference relies on the rotation running on,
    // not wrapping between the two readings.
    EXPECT_NEAR(heli.heliTailFan[0][0]->getRotation() - tail0, 4 * 45, 0.5f);

    // Sound is on after the splash: the rotor loop starts with the scene and its id is stored.
    const auto& audio = device->audio();
    auto fan = std::find_if(audio.begin(), audio.end(), [](const engine::testing::AudioEvent& e) {
        return e.kind == engine::testing::AudioEvent::Play && e.path == "SOUNDS/fan.mp3";
    });
    // Fatal on purpose: the lines below dereference the iterator, which must not happen at the end
    // of the list.
    ASSERT_NE(fan, audio.end());
    EXPECT_TRUE(fan->loop);
    EXPECT_FLOAT_EQ(fan->volume, 0.5f);
    EXPECT_EQ(device->store().getInt("ID FAN SOUND"), fan->id);
}

TEST(HelicopterMenu, SwapBrowsesEveryModelAndStopsAtTheEnds) {
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    Helicopter& heli = gs->helicopter;
    // A sentinel in the store shows whether a call wrote it.
    auto unchangedBy = [&](int direction) {
        // Writes 99, which is no model, calls `swap` and then looks at the field, the store and
        // the screen together. The store has to be read before the old selection is put back, or a
        // stray write would go unnoticed.
        const int before = heli.currentSelected;
        device->store().setInt("CURRENT SELECTED", 99);
        heli.swap(direction);
        const bool unchanged = heli.currentSelected == before &&
                               device->store().getInt("CURRENT SELECTED") == 99 &&
                               visibleModels(*device) == std::vector<int>{before};
        device->store().setInt("CURRENT SELECTED", before);
        return unchanged;
    };
    // From model 0 a step back leaves the range. Steps of 0 and 2 are refused too, although model
    // 2 exists: a swap moves by exactly one.
    EXPECT_TRUE(unchangedBy(-1));
    EXPECT_TRUE(unchangedBy(0));
    EXPECT_TRUE(unchangedBy(2));
    for (int m = 1; m < Helicopter::kModels; ++m) {
        heli.swap(1);  // no model beyond 0 is purchased: browsing does not care
        EXPECT_EQ(heli.currentSelected, m);
        EXPECT_EQ(device->store().getInt("CURRENT SELECTED"), m);
        EXPECT_EQ(visibleModels(*device), std::vector<int>{m});
    }
    // The loop ended on the last model, 4, so a step forward is refused here, and the step back
    // that follows gives 3.
    EXPECT_TRUE(unchangedBy(1));
    heli.swap(-1);
    EXPECT_EQ(heli.currentSelected, 3);
    EXPECT_EQ(device->store().getInt("CURRENT SELECTED"), 3);
    EXPECT_EQ(visibleModels(*device), std::vector<int>{3});
}

TEST(HelicopterStats, HitPointsAndSpeedsPerModel) {
    struct Case {
        int hp, fr, missileSpeed;
    };
    // Rows follow the model index. Hit points rise by 100 a model from 100, `fr` by 100 from 500,
    // and the missile speed is half of `fr`: model 2 has 300, 700 and 350.
    const Case models[Helicopter::kModels] = {
        {100, 500, 250}, {200, 600, 300}, {300, 700, 350}, {400, 800, 400}, {500, 900, 450}};
    auto device = gametest::makeDevice(gametest::headless());
    GameScene* gs = gametest::launchToMenu(*device);
    Helicopter& heli = gs->helicopter;
    for (int m = 0; m < Helicopter::kModels; ++m) {
        SCOPED_TRACE(m);
        // `getHP` and `getFR` answer for the selected model, so the test browses along; a fresh
        // menu already stands on model 0. `missileSpeed` is read by index and does not depend on
        // the selection.
        if (m > 0) heli.swap(1);
        EXPECT_EQ(heli.getHP(), models[m].hp);
        EXPECT_EQ(heli.getFR(), models[m].fr);
        EXPECT_EQ(heli.stats[m].missileSpeed, models[m].missileSpeed);
    }
    // The zombified helicopters share the `stats` array and come after the player's five models,
    // so number 0 is at index 5.
    for (int z = 0; z < Helicopter::kZombifiedHelis; ++z)
        EXPECT_EQ(heli.stats[Helicopter::kModels + z].HP, 100);
    EXPECT_TRUE(heli.isMissileReady);
    EXPECT_TRUE(heli.isPunishmentMissileReady);
}

TEST(HelicopterPools, SparkAndExplosionFramesWaitTransparentOffScreen) {
    auto device = gametest::makeDevice(gametest::headless(1280, 720));
    GameScene* gs = gametest::launchToMenu(*device);
    Helicopter& heli = gs->helicopter;
    // Half a screen width to the left and two screen heights up: -1280 / 2 and 2 x 720.
    const engine::Point2 parked{-640, 1440};
    for (int s = 0; s < Helicopter::kSparkSets; ++s) {
        SCOPED_TRACE(s);
        engine::Sprite* first = heli.sparkOuter[s][0];
        EXPECT_EQ(first->getParent(), gs);
        EXPECT_EQ(first->getLocalZOrder(), 4);
        EXPECT_EQ(first->getPosition(), parked);
        // The first inner spark hangs on the first outer one, so moving the outer sprite carries
        // both.
        EXPECT_EQ(heli.sparkInner[s][0]->getParent(), first);
        EXPECT_EQ(heli.sparkInner[s][0]->getLocalZOrder(), 0);
        for (int f = 0; f < Helicopter::kSparkFrames; ++f) {
            EXPECT_EQ(heli.sparkOuter[s][f]->getImagePath(),
                      "GENERAL/spark_" + std::to_string(f + 1) + ".png");
            EXPECT_EQ(heli.sparkInner[s][f]->getImagePath(), heli.sparkOuter[s][f]->getImagePath());
            EXPECT_EQ(heli.sparkOuter[s][f]->getOpacity(), 0);
            EXPECT_EQ(heli.sparkInner[s][f]->getOpacity(), 0);
            EXPECT_FLOAT_EQ(heli.sparkInner[s][f]->getScale(), 0.95f);
            EXPECT_FLOAT_EQ(heli.sparkOuter[s][f]->getScale(), 1.0f);
        }
    }
    for (int e = 0; e < Helicopter::kExplosionSets; ++e) {
        SCOPED_TRACE(e);
        EXPECT_EQ(heli.explosion[e][0]->getParent(), gs);
        EXPECT_EQ(heli.explosion[e][0]->getLocalZOrder(), 5);
        EXPECT_EQ(heli.explosion[e][0]->getPosition(), parked);
        EXPECT_EQ(heli.explosion[e][7]->getImagePath(), "GENERAL/explode_8.png");
        // The fourth frame of a set is the one that holds the set's physics body.
        engine::Sprite* blast = heli.explosion[e][3];
        engine::PhysicsBody* body = blast->getPhysicsBody();
        ASSERT_NE(body, nullptr);
        EXPECT_EQ(body, heli.explosionPhysicsBody[e]);
        // The body is in the physics world even while the set is parked, so its place off the
        // screen matters as well as its transparency.
        EXPECT_TRUE(body->isInWorld());
        EXPECT_FALSE(body->isDynamic());
        // The collision mask carries the number that tells kinds of body apart: 10 here, 2 for the
        // player, 12 for a zombified helicopter. The category is all bits for the blast and the
        // player alike and cannot do that.
        EXPECT_EQ(body->getCollisionBitmask(), 10);  // "explosion"
        EXPECT_EQ(body->getContactTestBitmask(), 1);
        EXPECT_EQ(body->getCategoryBitmask(), engine::PhysicsBody::kAllBits);
        const engine::PhysicsShape& circle = body->getShapes().at(0);
        EXPECT_EQ(circle.kind, engine::PhysicsShape::Kind::Circle);
        EXPECT_FLOAT_EQ(circle.radius, blast->getContentSize().width / 2);
        EXPECT_EQ(circle.offset, (engine::Point2{0, 0}));
        EXPECT_FLOAT_EQ(circle.material.density, 0.1f);
    }
}

TEST(HelicopterRun, OnlyTheSelectedModelEntersThePhysicsWorld) {
    auto device = deviceWithoutTutorials();
    // Without its flag the stored model 2 would be corrected to 0 at launch. Buying all five also
    // shows that ownership alone brings no other model into the run.
    for (int m = 0; m < Helicopter::kModels; ++m) {
        char key[40];
        std::snprintf(key, sizeof key, "IS HELICOPTER %d PURCHASED", m + 1);
        device->store().setInt(key, 1);
    }
    device->store().setInt("CURRENT SELECTED", 2);
    GameScene* gs = gametest::launchToMenu(*device);
    Helicopter& heli = gs->helicopter;
    EXPECT_EQ(heli.heliPhysicsBody, nullptr);
    // Taken before the start on purpose: the run goes on with the same sprite the menu showed, so
    // this pointer must still be found in the scene afterwards.
    engine::Sprite* body = heli.heliBody[2];
    gs->startGame();
    device->frames(1);

    // Starting removes the other bodies instead of hiding them; this count includes hidden ones.
    EXPECT_EQ(bodySpriteCount(*device), 1);
    NodeInfo info = infoOf(*device, body);
    EXPECT_EQ(info.image, bodyPicture(2));
    EXPECT_EQ(info.z, 2);
    EXPECT_EQ(info.bodyMask, 2);  // "heli"

    engine::PhysicsBody* pb = body->getPhysicsBody();
    ASSERT_EQ(pb, heli.heliPhysicsBody);
    EXPECT_TRUE(pb->isInWorld());
    EXPECT_FALSE(pb->isDynamic());
    EXPECT_EQ(pb->getContactTestBitmask(), 1);
    EXPECT_EQ(pb->getCategoryBitmask(), engine::PhysicsBody::kAllBits);
    ASSERT_EQ(pb->getShapes().size(), 1u);
    const engine::PhysicsShape& hull = pb->getShapes()[0];
    EXPECT_EQ(hull.kind, engine::PhysicsShape::Kind::Polygon);
    // Corners as fractions of the picture, measured from its centre, so an edge lies at 0.5. They
    // are compared index by index, so their order counts as well as their values.
    const engine::Point2 fractions[] = {{-0.5f, 0.075f}, {-0.5f, 0.5f},   {0.213f, 0.427f}, {0.398f, 0.259f},
                                        {0.5f, -0.367f}, {0.394f, -0.5f}, {-0.054f, -0.5f}};
    const engine::Size2 size = body->getContentSize();
    ASSERT_EQ(hull.points.size(), 7u);
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(hull.points[i].x, fractions[i].x * size.width, kTol) << i;
        EXPECT_NEAR(hull.points[i].y, fractions[i].y * size.height, kTol) << i;
    }

    ASSERT_NE(heli.infectedOverlay, nullptr);
    NodeInfo overlay = infoOf(*device, heli.infectedOverlay);
    // The overlay has to match the model: model 2 takes picture 3. It is attached from the start
    // of the run but stays hidden.
    EXPECT_EQ(overlay.image, "HELICOPTER/heli_infected_3.png");
    EXPECT_FALSE(overlay.visible);
    EXPECT_EQ(heli.infectedOverlay->getParent(), body);
    EXPECT_EQ(heli.infectedOverlay->getLocalZOrder(), 0);
    EXPECT_FLOAT_EQ(overlay.x, info.x);
    EXPECT_FLOAT_EQ(overlay.y, info.y);

    // The browsing buttons have nothing left to show.
    heli.swap(-1);
    EXPECT_EQ(heli.currentSelected, 2);
    EXPECT_EQ(heli.getHP(), 300);
}

TEST(HelicopterRun, SinksRisesWithTheLeftHalfAndLevelsWhenReleased) {
    auto device = deviceWithoutTutorials(gametest::headless(1280, 720));
    GameScene* gs = gametest::launchToMenu(*device);
    engine::Sprite* body = gs->helicopter.heliBody[0];
    gs->startGame();
    // Read before any frame has run, so the 30 frames that follow are the whole of the fall.
    const float start = body->getPositionY();
    device->advance(0.5);
    EXPECT_NEAR(body->getPositionY(), start - 30 * kHeliSinkPerFrame, kTol);
    EXPECT_FLOAT_EQ(body->getPositionX(), 640);
    EXPECT_FLOAT_EQ(body->getRotation(), 0);

    // x = 320 is in the left half of a 1280-wide screen, the half that climbs.
    device->touchBegin(0, 320, 360);
    device->frames(1);
    EXPECT_EQ(gs->helicopter.heliPhysicsBody->getVelocity(), (engine::Point2{0, 250}));
    // Read after the frame that handled the touch, so exactly 15 frames of climbing follow: 15 x
    // 250 / 60 = 62.5 units.
    float y = body->getPositionY();
    device->advance(0.25);
    EXPECT_NEAR(body->getRotation(), 11.25f, 0.5f);
    EXPECT_NEAR(body->getPositionY(), y + 15 * 250.0f / 60, kTol);
    device->advance(0.25);
    // The tilt takes half a second to reach 22.5 degrees, was half-way at 11.25 after a quarter,
    // and holds there.
    EXPECT_FLOAT_EQ(body->getRotation(), 22.5f);

    device->touchEnd(0, 320, 360);
    device->frames(1);
    EXPECT_EQ(gs->helicopter.heliPhysicsBody->getVelocity(), (engine::Point2{0, -125}));
    y = body->getPositionY();
    // Levelling out takes a full second, twice as long as tilting: 11.25 degrees are left after
    // this half and none after the next. The sinking speed is back at once and does not wait for
    // the tilt.
    device->advance(0.5);
    EXPECT_NEAR(body->getRotation(), 11.25f, 0.5f);
    EXPECT_NEAR(body->getPositionY(), y - 30 * kHeliSinkPerFrame, kTol);
    device->advance(0.5);
    EXPECT_FLOAT_EQ(body->getRotation(), 0);
    EXPECT_FLOAT_EQ(body->getPositionX(), 640);
}

TEST(ZombifiedHelicopters, WaitBelowTheScreenFacingThePlayer) {
    auto device = gametest::makeDevice(gametest::headless(1280, 720));
    GameScene* gs = gametest::launchToMenu(*device);
    Helicopter& heli = gs->helicopter;
    ASSERT_EQ(heli.getZombifiedHelisCount(), 7);
    // The outline of a zombified helicopter is scaled by the size of the player's model 0 picture,
    // not by that of its own.
    const engine::Size2 player = heli.heliBody[0]->getContentSize();
    // The player's hull corners in the same order with x negated, to match the flipped picture.
    const engine::Point2 mirrored[] = {{0.5f, 0.075f},    {0.5f, 0.5f},     {-0.213f, 0.427f},
                                       {-0.398f, 0.259f}, {-0.5f, -0.367f}, {-0.394f, -0.5f},
                                       {0.054f, -0.5f}};
    for (int z = 0; z < Helicopter::kZombifiedHelis; ++z) {
        SCOPED_TRACE(z);
        engine::Sprite* zh = heli.zombifiedHeliBody[z];
        NodeInfo info = infoOf(*device, zh);
        EXPECT_EQ(info.image, "HELICOPTER/heli_infected_1.png");
        EXPECT_FLOAT_EQ(info.x, 640);
        // Two screen heights below the bottom edge. They count as visible all the while; their
        // position alone keeps them out of sight.
        EXPECT_FLOAT_EQ(info.y, -1440);
        EXPECT_TRUE(info.visible);
        EXPECT_TRUE(zh->isFlippedX());
        // The tag is the index in the pool, so a node can be traced back to its entry in the
        // arrays.
        EXPECT_EQ(info.tag, z);
        EXPECT_EQ(info.z, 2);
        EXPECT_EQ(info.bodyMask, 12);  // "heli zombified"
        engine::PhysicsBody* pb = zh->getPhysicsBody();
        EXPECT_EQ(pb, heli.zombifiedHeliPhysicsBody[z]);
        EXPECT_FALSE(pb->isDynamic());
        EXPECT_EQ(pb->getContactTestBitmask(), 1);
        const auto& points = pb->getShapes().at(0).points;
        ASSERT_EQ(points.size(), 7u);
        for (int i = 0; i < 7; ++i) {
            EXPECT_NEAR(points[i].x, mirrored[i].x * player.width, kTol);
            EXPECT_NEAR(points[i].y, mirrored[i].y * player.height, kTol);
        }
        // Mirrored fans: the main fan towards the nose on the left, the tail fan on the right.
        const engine::Size2 size = zh->getContentSize();
        EXPECT_EQ(heli.zombifiedHeliMainFan[z]->getParent(), zh);
        // 0.315 is a number of its own and not the exact mirror of the player's 0.682, which would
        // be 0.318; the tail fan's 0.939 is exactly 1 - 0.061.
        EXPECT_NEAR(heli.zombifiedHeliMainFan[z]->getPositionX(), 0.315f * size.width, kTol);
        for (engine::Sprite* tail : heli.zombifiedHeliTailFan[z]) {
            EXPECT_NEAR(tail->getPositionX(), 0.939f * size.width, kTol);
            EXPECT_NEAR(tail->getPositionY(), 0.713f * size.height, kTol);
        }
    }
    // Their fans turn while they wait: the tail blades spin, the main fan's width pulses.
    std::vector<float> tails, mains;
    for (int z = 0; z < Helicopter::kZombifiedHelis; ++z) {
        tails.push_back(heli.zombifiedHeliTailFan[z][0]->getRotation());
        mains.push_back(heli.zombifiedHeliMainFan[z]->getScaleX());
    }
    // Three frames are 0.05 s, far short of the 0.4 s cycle, so the fans cannot have come round to
    // where they started.
    device->frames(3);
    for (int z = 0; z < Helicopter::kZombifiedHelis; ++z) {
        EXPECT_NE(heli.zombifiedHeliTailFan[z][0]->getRotation(), tails[z]) << z;
        EXPECT_NE(heli.zombifiedHeliMainFan[z]->getScaleX(), mains[z]) << z;
    }
}

TEST(ZombifiedHelicopters, RideAboveABuildingAndWrapAfterSeven) {
    auto device = gametest::makeDevice(gametest::headless(1280, 720));
    GameScene* gs = gametest::launchToMenu(*device);
    Helicopter& heli = gs->helicopter;
    const float u = 60;  // 120 x 0.5
    // The building's centre. With a width of 180 its left edge is at 1370 - 90 = 1280, just at the
    // right edge of the screen.
    const engine::Point2 building{1370, 90};
    const engine::Size2 size{180, 300};
    // Roof at 240; half-way up to 12 U (720).
    const float rideY = (90 + 150 + 12 * u) / 2;
    for (int i = 0; i < Helicopter::kZombifiedHelis; ++i) {
        heli.zombifiedHelicopterSpawn(building, size, i % 3 + 1);
        // The last argument chooses a quarter line of the building, 180 / 4 = 45 apart: 1 gives
        // 1325, 2 gives 1370 and 3 gives 1415.
        EXPECT_FLOAT_EQ(heli.zombifiedHeliBody[i]->getPositionX(), 1280 + (i % 3 + 1) * 45.0f);
        EXPECT_FLOAT_EQ(heli.zombifiedHeliBody[i]->getPositionY(), rideY);
    }
    // Seven spawns have used each entry once, and the index is back at the first.
    EXPECT_EQ(heli.nextZombifiedHeli, 0);
    device->advance(4.5);
    // 4 U a second for 4.5 s is 18 U, or 1080, which puts it at 245, still on the screen.
    EXPECT_NEAR(heli.zombifiedHeliBody[0]->getPositionX(), 1325 - 18 * u, 0.01f);
    EXPECT_FLOAT_EQ(heli.zombifiedHeliBody[0]->getPositionY(), rideY);

    // The eighth spawn takes the first one over mid-ride; it then rides with its new building
    // only, at the building's speed.
    heli.zombifiedHelicopterSpawn(building, size, 2);
    EXPECT_FLOAT_EQ(heli.zombifiedHeliBody[0]->getPositionX(), 1370);
    EXPECT_EQ(heli.nextZombifiedHeli, 1);
    device->advance(1.0);
    // One second at 4 U a second is 240, down to 1130. Had the old ride gone on beside the new
    // one, the helicopter would have moved further than that.
    EXPECT_NEAR(heli.zombifiedHeliBody[0]->getPositionX(), 1370 - 4 * u, 0.01f);
    device->advance(9.0);
    // Ten seconds have passed since the spawn, but the ride covers 36 U and not 40: it ends after
    // nine seconds, at -790, and the helicopter stays there.
    EXPECT_NEAR(heli.zombifiedHeliBody[0]->getPositionX(), 1370 - 36 * u, 0.01f);
    EXPECT_EQ(heli.stats[Helicopter::kModels].HP, 100);
}
