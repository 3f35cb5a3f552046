/*
 * Checks the obstacles of a run: the play area's edges, the buildings, the actors on their roofs
 * and the bursts that replace killed actors. A spawn seeds the random generator with the current
 * wall-clock second, so the helpers here can predict its outcome, or move the device to a second
 * that gives the wanted one. Most tests start from the main menu, spawn through the game scene's
 * obstacles, advance the device and then compare positions, tags and visibility with values worked
 * out by hand. Actors come from fixed pools that are reused in turn, so an actor's state outlives
 * a single ride and several tests check what is kept and what is reset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/Director.h"
#include "engine/DrawNode.h"
#include "engine/KeyValueStore.h"
#include "engine/Physics.h"
#include "engine/RenderTexture.h"
#include "engine/Sprite.h"
#include "game/Helicopter.h"
#include "game/Obstacles.h"
#include "tests/support/GameFixture.h"

namespace {

using engine::testing::AudioEvent;
using engine::testing::Device;
using engine::testing::NodeInfo;

// Every test runs at 1280 x 720: scale rate 0.5, so U = 60 and the play area is the screen.
constexpr float kU = 60;
constexpr float kTol = 1e-3f;

// Gives the number that a spawn in this second will draw first. It reseeds the generator shared by
// the whole process, and the prediction holds only if the spawn follows before the wall clock
// reaches the next second.
int firstRand(std::int64_t second) {
    std::srand(static_cast<unsigned>(second));
    return std::rand();
}

// Steps whole frames, so the device stops on the first frame that belongs to the wanted second. A
// second already reached costs no frame.
void advanceTo(Device& device, std::int64_t second) {
    while (device.wallClock() < second) device.frames(1);
}

// The first wall-clock second from `from` on whose first generator number satisfies `wanted`.
std::int64_t secondWhere(std::int64_t from, const std::function<bool(int)>& wanted) {
    for (std::int64_t s = from; s < from + 100000; ++s)
        if (wanted(firstRand(s))) return s;
    // The failure does not end the test: the caller goes on with the starting second and its own
    // checks then report the mismatch.
    ADD_FAILURE() << "no such second";
    return from;
}

// Buildings among the layer's shape nodes: 3 k U wide (plus the outline), k = 1 or 0.9.
std::vector<engine::DrawNode*> buildingsOn(GameScene* gs) {
    std::vector<engine::DrawNode*> out;
    for (const auto& child : gs->getChildren()) {
        auto* b = dynamic_cast<engine::DrawNode*>(child.get());
        if (!b) continue;
        // The outline adds 1 on each side. At U = 60 a front building measures 182 and a
        // background one 164, which leaves 180 and 162 here; shapes of other widths are passed
        // over.
        const float width = b->localDrawBounds().width - 2;
        if (std::abs(width - 3 * kU) < 0.01f || std::abs(width - 2.7f * kU) < 0.01f) out.push_back(b);
    }
    return out;
}

// Runs `spawn` and returns the one building it added to the layer.
engine::DrawNode* spawned(GameScene* gs, const std::function<void()>& spawn) {
    // The new building is found by comparing the layer before and after the call. The callback
    // should therefore only spawn and not run frames, in which the game could add or remove
    // buildings of its own.
    std::vector<engine::DrawNode*> before = buildingsOn(gs);
    spawn();
    engine::DrawNode* found = nullptr;
    for (engine::DrawNode* b : buildingsOn(gs))
        if (std::find(before.begin(), before.end(), b) == before.end()) {
            EXPECT_EQ(found, nullptr) << "more than one building";
            found = b;
        }
    EXPECT_NE(found, nullptr);
    return found;
}

// Looks at the layer's direct children by name, so a test can ask whether a building is gone
// without using a pointer to a node that may already be destroyed.
bool hasNamedChild(GameScene* gs, const std::string& name) {
    for (const auto& child : gs->getChildren())
        if (child->getName() == name) return true;
    return false;
}

// Counts over the whole recording since the device was made, so a caller takes the number before
// an action and compares the difference.
int playsOf(Device& device, const std::string& path) {
    int n = 0;
    for (const AudioEvent& e : device.audio())
        if (e.kind == AudioEvent::Play && e.path == path) ++n;
    return n;
}

// Hands back the device and, through gs, the game scene running on it. The caller has to keep the
// device for as long as it uses the scene.
std::unique_ptr<Device> menuDevice(GameScene*& gs, bool render = false) {
    auto options = gametest::headless(1280, 720);
    options.render = render;
    auto device = gametest::makeDevice(options);
    gametest::skipLessons(*device);
    gs = gametest::launchToMenu(*device);
    return device;
}

}  // namespace

TEST(Obstacles, EdgeBoxAndDetectorBoundThePlayArea) {
    GameScene* gs = nullptr;
    auto device = menuDevice(gs);
    struct Case {
        int mask;
        float x, y;
        engine::PhysicsShape::Kind kind;
    };
    // The segment stands 5 U = 300 left of the centre, at x = 340. Its points are relative to its
    // node at y = 360, so 6 U = 360 up and down spans the full height from 0 to 720.
    const Case cases[] = {
        {0, 640, 360, engine::PhysicsShape::Kind::EdgeBox},
        {11, 640 - 5 * kU, 360, engine::PhysicsShape::Kind::EdgeSegment},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        std::vector<NodeInfo> found;
        for (const NodeInfo& n : device->nodes())
            if (n.bodyMask == c.mask) found.push_back(n);
        // The mask is what identifies each node, so exactly one node may carry it.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].type, "node");
        EXPECT_FLOAT_EQ(found[0].x, c.x);
        EXPECT_FLOAT_EQ(found[0].y, c.y);
        engine::PhysicsBody* body = found[0].node->getPhysicsBody();
        EXPECT_FALSE(body->isDynamic());
        EXPECT_EQ(body->getContactTestBitmask(), 1);
        EXPECT_EQ(body->getCategoryBitmask(), engine::PhysicsBody::kAllBits);
        const engine::PhysicsShape& shape = body->getShapes().at(0);
        EXPECT_EQ(shape.kind, c.kind);
        EXPECT_FLOAT_EQ(shape.border, 1);
        if (c.kind == engine::PhysicsShape::Kind::EdgeBox) {
            EXPECT_EQ(shape.size, (engine::Size2{1280, 12 * kU}));
        } else {
            ASSERT_EQ(shape.points.size(), 2u);
            EXPECT_EQ(shape.points[0], (engine::Point2{0, 6 * kU}));
            EXPECT_EQ(shape.points[1], (engine::Point2{0, -6 * kU}));
        }
    }
}

TEST(Obstacles, IdlePoolsWaitHiddenAboveTheScreen) {
    GameScene* gs = nullptr;
    auto device = menuDevice(gs);
    Obstacles& obs = gs->obstacles;
    struct Case {
        engine::Sprite** sprites;
        int count;
        const char* picture;
        int mask;
        int tag;
    };
    // The last two numbers are the collision mask and the tag. For zombies and victims the tag
    // counts the hits left, three when fresh; drums and weapon changes carry 0.
    const Case pools[] = {
        {obs.zombies, Obstacles::kZombies, "GENERAL/zombie_walk.png", 4, 3},
        {obs.victims, Obstacles::kVictims, "GENERAL/victim_sos.png", 5, 3},
        {obs.oilDrums, Obstacles::kOilDrums, "GENERAL/oil_drum.png", 8, 0},
        {obs.changeWeapons, Obstacles::kChangeWeapons, "GENERAL/change_weapon.png", 9, 0},
    };
    EXPECT_EQ(Obstacles::kZombies, 21);
    EXPECT_EQ(Obstacles::kOilDrums, 7);
    std::vector<NodeInfo> nodes = device->nodes();
    for (const Case& pool : pools) {
        SCOPED_TRACE(pool.picture);
        int seen = 0;
        for (const NodeInfo& n : nodes) {
            if (n.image != pool.picture) continue;
            ++seen;
            EXPECT_FALSE(n.visible);
            EXPECT_FLOAT_EQ(n.x, 640);
            // Idle sprites are parked at twice the screen's height, 2 * 720 = 1440, and centred
            // across it.
            EXPECT_FLOAT_EQ(n.y, 1440);
            EXPECT_EQ(n.z, 3);
            EXPECT_EQ(n.tag, pool.tag);
            EXPECT_EQ(n.bodyMask, pool.mask);
            EXPECT_EQ(n.node->getParent(), gs);
            const engine::PhysicsShape& box = n.node->getPhysicsBody()->getShapes().at(0);
            EXPECT_EQ(box.kind, engine::PhysicsShape::Kind::Box);
            EXPECT_EQ(box.size, n.node->getContentSize());
            EXPECT_FALSE(n.node->getPhysicsBody()->isDynamic());
            EXPECT_EQ(n.node->getPhysicsBody()->getContactTestBitmask(), 1);
        }
        EXPECT_EQ(seen, pool.count);
        for (int i = 0; i < pool.count; ++i) ASSERT_NE(pool.sprites[i], nullptr);
    }

    // Carnage flip-books: the inner set rides on the outer set's first frame, at its centre.
    for (int c = 0; c < Obstacles::kCarnageSets; ++c) {
        engine::Sprite* first = obs.carnageOuter[c][0];
        EXPECT_EQ(first->getParent(), gs);
        EXPECT_EQ(first->getLocalZOrder(), 3);
        EXPECT_EQ(first->getImagePath(), "GENERAL/carnage_1.png");
        EXPECT_EQ(obs.carnageInner[c][0]->getParent(), first);
        EXPECT_EQ(obs.carnageInner[c][0]->getLocalZOrder(), 3);
        for (engine::Sprite* inner : obs.carnageInner[c]) {
            // The position is in the coordinates of the outer first frame, so moving that one
            // sprite to a dying actor brings the inner set along.
            EXPECT_EQ(inner->getPosition(), (engine::Point2{first->getContentSize().width / 2,
                                                            first->getContentSize().height / 2}));
            EXPECT_FLOAT_EQ(inner->getScale(), 0.95f);
            EXPECT_EQ(inner->getOpacity(), 0);
        }
    }
}

TEST(ObstaclesBuildings, FloorCountFollowsTheWallClockSecond) {
    // The table fits max(3, n % 8 + 1): 0, 1 and 2 all give 3 floors, 7 gives 8, and 83 % 8 = 3
    // gives 4.
    const int cases[][2] = {{0, 3}, {1, 3}, {2, 3}, {3, 4},  {4, 5}, {5, 6},
                            {6, 7}, {7, 8}, {8, 3}, {15, 8}, {83, 4}};
    for (const auto& c : cases) EXPECT_EQ(Obstacles::floorCount(c[0]), c[1]) << c[0];

    // The real spawn: the generator seeded with the current second picks the floors.
    GameScene* gs = nullptr;
    auto device = menuDevice(gs);
    for (int i = 0; i < 4; ++i) {
        // A new second means a new seed. The front and the background building below are spawned
        // without a frame in between, so both have the same number of floors.
        device->advance(1.0);
        const int floors = Obstacles::floorCount(firstRand(device->wallClock()));
        for (bool front : {true, false}) {
            engine::DrawNode* b = spawned(gs, [&] { gs->obstacles.spawn(front); });
            const engine::Rect box = b->localDrawBounds();
            const float k = front ? 1.0f : 0.9f;
            // The outline is 2 units wide; the roof shading can reach lower than a short building.
            EXPECT_NEAR(box.width, 3 * k * kU, 2.01f);
            // A building's origin is its centre, so its top lies at half its height: five front
            // floors give 5 * 60 / 2 = 150, plus 1 for the outline.
            EXPECT_NEAR(box.y + box.height, floors * k * kU / 2, 1.01f);
        }
    }
}

TEST(ObstaclesBuildings, DrawnAsFloorsOfThreeWindowsUnderAShadedRoof) {
    // Drawn at 800 x 480 (scale rate 1/3, U = 40): the smallest screen keeps the test quick.
    auto options = gametest::headless(800, 480);
    options.render = true;
    auto device = gametest::makeDevice(options);
    GameScene* gs = gametest::launchToMenu(*device);
    const float u = 120 * device->store().getFloat("SCALE RATE");
    ASSERT_NEAR(u, 40, 1e-3f);
    const int width = 800, height = 480;
    struct Case {
        bool front;
        int floors;
    };
    const Case cases[] = {{true, 3}, {true, 4}, {true, 8}, {false, 3}, {false, 4}, {false, 7}};
    struct Colour {
        float r, g, b;
    };
    // Moves each channel an eighth of the way to white: 99.45 becomes 99.45 + 155.55 / 8, about
    // 118.9.
    auto shade = [](Colour c) {
        return Colour{c.r + (255 - c.r) / 8, c.g + (255 - c.g) / 8, c.b + (255 - c.b) / 8};
    };
    const engine::Point2 centre{400, 240};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.front ? "front " : "background ") + std::to_string(c.floors));
        const float ku = (c.front ? 1.0f : 0.9f) * u;
        const float w = 3 * ku, h = c.floors * ku;
        const Colour body = c.front ? Colour{0.39f * 255, 0.42f * 255, 0.45f * 255}
                                    : Colour{0.27f * 255, 0.3f * 255, 0.32f * 255};
        const Colour window =
            c.front ? Colour{255, 0.91f * 255, 0.24f * 255} : Colour{0.88f * 255, 0.79f * 255, 0.08f * 255};

        // Takes the number of floors directly, so the drawing does not depend on the clock. The
        // ride is stopped before the building is placed, or it could move on from the centre.
        engine::DrawNode* b = gs->obstacles.buildingSpawn(c.front, c.floors);
        b->stopAllActions();
        b->setPosition(centre);
        auto shot = engine::RenderTexture::create(device->director(), width, height);
        shot->begin();
        shot->visit(*b);
        shot->end();
        const std::vector<std::uint8_t> px = shot->readPixels();
        ASSERT_EQ(px.size(), static_cast<size_t>(width) * height * 4);
        // The pixels are already copied, so the building can go before the next case. It must not
        // be used after this line.
        b->removeFromParent();

        // A reference drawing of the building, sampled away from every edge it draws.
        int windowsSeen = 0, shadedSeen = 0, plainSeen = 0, mismatches = 0;
        for (int row = 0; row < height; row += 3)
            for (int col = 0; col < width; col += 3) {
                // Turns a pixel into a point relative to the building's centre. The half takes the
                // pixel's middle, and the rows count from the top while y grows upwards: row 0
                // gives 480 - 0.5 - 240 = 239.5.
                const float x = col + 0.5f - centre.x, y = height - row - 0.5f - centre.y;
                const std::uint8_t* p = &px[(static_cast<size_t>(row) * width + col) * 4];
                const float margin = 2.5f;
                // Outside the building the capture has to stay fully transparent. The margin
                // leaves out the outline and blended edge pixels, whose colour is neither one
                // thing nor the other.
                if (std::abs(x) > w / 2 + margin || std::abs(y) > h / 2 + margin) {
                    // With three background floors the height is 108 but the shading still drops 3
                    // U = 120 from the roof, so it starts at -66, below the foot at -54. Samples
                    // down there are left unchecked.
                    if (y > -h / 2 + margin) mismatches += p[3] != 0;  // below the foot the shading may reach
                    continue;
                }
                if (std::abs(std::abs(x) - w / 2) <= margin || std::abs(std::abs(y) - h / 2) <= margin)
                    continue;
                bool nearEdge = false, inWindow = false;
                // Windows are squares with sides of half a floor, three to a floor. Four floors
                // put their centres at -1.5, -0.5, 0.5 and 1.5 floor heights from the middle.
                for (int i = 0; i < c.floors; ++i)
                    for (int column = -1; column <= 1; ++column) {
                        const float dx = std::abs(x - column * ku),
                                    dy = std::abs(y - ku * (i - (c.floors - 1) / 2.0f));
                        // The larger of the two offsets, less half a window, is negative inside
                        // the square and near zero along its border. At a floor height of 40 a
                        // window reaches 10 from its centre.
                        const float d = std::max(dx, dy) - ku / 4;
                        if (std::abs(d) <= margin) nearEdge = true;
                        if (d < 0) inWindow = true;
                    }
                // The shading's slope runs from (-w/2, h/2 - 3U) to (w/2, h/2).
                const float above = (y - (h / 2 - 3 * u)) * w - (x + w / 2) * 3 * u;
                // Dividing by the slope's length turns the value into a distance in pixels.
                // Samples near the slope are dropped only outside windows, because a window has
                // the same colour on both sides of it.
                if (nearEdge || (!inWindow && std::abs(above) / std::hypot(w, 3 * u) <= margin)) continue;
                Colour want = inWindow ? window : above > 0 ? shade(body) : body;
                windowsSeen += inWindow;
                shadedSeen += !inWindow && above > 0;
                plainSeen += !inWindow && above < 0;
                // Blending the shade costs the capture a little alpha, and the read-back then a little
                // colour: a few levels, far below the shade's own lift of about 19.
                const bool ok = std::abs(p[0] - want.r) <= 5 && std::abs(p[1] - want.g) <= 5 &&
                                std::abs(p[2] - want.b) <= 5 && p[3] >= 250;
                // All mismatches are counted but just the first few are printed, so a wholly wrong
                // drawing does not flood the log.
                if (!ok && mismatches++ < 5)
                    ADD_FAILURE() << "at (" << x << ", " << y << "): " << int(p[0]) << "," << int(p[1]) << ","
                                  << int(p[2]) << "," << int(p[3]) << " want " << want.r << "," << want.g
                                  << "," << want.b;
            }
        EXPECT_EQ(mismatches, 0);
        // Guards against a comparison that sampled nothing: eight floors have 24 windows and must
        // give more than 24 window samples. The next two lines ask the same of the shaded and the
        // plain wall.
        EXPECT_GT(windowsSeen, 3 * c.floors);
        EXPECT_GT(shadedSeen, 0);
        EXPECT_GT(plainSeen, 0);
    }
}

TEST(ObstaclesBuildings, FrontAndBackgroundDifferInSizeLayerBodyAndPace) {
    GameScene* gs = nullptr;
    auto device = menuDevice(gs);
    device->advance(0.5);
    // No frame runs between this prediction and the two spawns below, so both buildings get this
    // number of floors.
    const int floors = Obstacles::floorCount(firstRand(device->wallClock()));
    struct Case {
        bool front;
        float k;
        int z;
        int mask;
        float travelSeconds;
        engine::DrawNode* node;
    };
    Case cases[] = {{true, 1.0f, 1, 1, 9, nullptr}, {false, 0.9f, 0, -1, 18, nullptr}};
    for (Case& c : cases) {
        c.node = spawned(gs, [&] { gs->obstacles.spawn(c.front); });
        // The name lets the end of the test check that the building was removed.
        c.node->setName(c.front ? "front" : "background");
        const float w = 3 * c.k * kU, h = floors * c.k * kU;
        SCOPED_TRACE(c.node->getName());
        EXPECT_NEAR(gs->obstacles.buildingSize(c.front, floors).width, w, kTol);
        EXPECT_NEAR(gs->obstacles.buildingSize(c.front, floors).height, h, kTol);
        // Just beyond the right edge, standing on the bottom of the play area.
        EXPECT_FLOAT_EQ(c.node->getPositionX(), 1280 + w / 2);
        EXPECT_FLOAT_EQ(c.node->getPositionY(), h / 2);
        NodeInfo info = [&] {
            for (const NodeInfo& n : device->nodes())
                if (n.node == c.node) return n;
            return NodeInfo{};
        }();
        EXPECT_EQ(info.type, "shape");
        EXPECT_EQ(info.z, c.z);
        EXPECT_EQ(info.bodyMask, c.mask);
        if (c.front) {
            const engine::PhysicsShape& box = c.node->getPhysicsBody()->getShapes().at(0);
            EXPECT_EQ(box.kind, engine::PhysicsShape::Kind::Box);
            EXPECT_EQ(box.size, (engine::Size2{w, h}));
            EXPECT_EQ(box.offset, (engine::Point2{0, 0}));
            EXPECT_FALSE(c.node->getPhysicsBody()->isDynamic());
            EXPECT_EQ(c.node->getPhysicsBody()->getContactTestBitmask(), 1);
        }
    }
    const float startX[] = {cases[0].node->getPositionX(), cases[1].node->getPositionX()};
    device->advance(4.5);
    EXPECT_NEAR(cases[0].node->getPositionX(), startX[0] - 18 * kU, 0.01f);  // 4 U a second
    EXPECT_NEAR(cases[1].node->getPositionX(), startX[1] - 9 * kU, 0.01f);   // 2 U a second
    // Brings the total to 9 s and two frames, just past the front building's ride of 36 U. The
    // background building, at half the pace, is then only halfway and needs the next 9 s to
    // finish.
    device->advance(4.5 + 2 * gametest::kFrame);
    EXPECT_FALSE(hasNamedChild(gs, "front"));
    EXPECT_NEAR(cases[1].node->getPositionX(), startX[1] - 2 * kU * (9 + 2 * gametest::kFrame), 0.01f);
    device->advance(9.0);
    EXPECT_FALSE(hasNamedChild(gs, "background"));
}

TEST(ObstaclesBuildings, BackgroundEvery175SecondsFrontEverySecondOfARun) {
    GameScene* gs = nullptr;
    auto device = menuDevice(gs);
    std::set<engine::DrawNode*> seen;
    for (engine::DrawNode* b : buildingsOn(gs)) seen.insert(b);
    std::vector<double> background, front;
    auto watch = [&](double seconds) {
        // The device runs 60 frames a second, and each frame is inspected, so a recorded time is
        // exact to one frame. Rounding keeps a product such as 239.999 from losing a frame.
        for (int f = 0; f < static_cast<int>(std::lround(seconds * 60)); ++f) {
            device->frames(1);
            for (engine::DrawNode* b : buildingsOn(gs)) {
                // A building is recorded once, on the frame it first appears; insert reports false
                // for one seen before. Those already there when the watch began are in the set
                // from the start.
                if (!seen.insert(b).second) continue;
                const bool isFront = b->getPhysicsBody() && b->getPhysicsBody()->getCollisionBitmask() == 1;
                (isFront ? front : background).push_back(device->time());
            }
        }
    };
    watch(6.0);
    EXPECT_TRUE(front.empty());
    const double started = device->time();
    gs->startGame();
    // Hover, so that the run is not ended by the screen's bottom edge while the city is watched.
    gs->helicopter.heliPhysicsBody->setVelocity({0, 0});
    watch(4.0);
    // 10 s are watched in all, and 10 / 1.75 = 5.7, so at least five background buildings appear
    // whatever the phase of the timer. Starting the run must not disturb their rhythm either.
    ASSERT_GE(background.size(), 5u);
    for (size_t i = 1; i < background.size(); ++i)
        EXPECT_NEAR(background[i] - background[i - 1], 1.75, 1.01 / 60);
    ASSERT_EQ(front.size(), 4u);
    // The first front building comes a full second after the start, not at once. The tolerance is
    // one frame and a little rounding.
    EXPECT_NEAR(front[0] - started, 1.0, 1.01 / 60);
    for (size_t i = 1; i < front.size(); ++i) EXPECT_NEAR(front[i] - front[i - 1], 1.0, 1.01 / 60);
}

TEST(ObstaclesRoof, PatternRowChoosesWhatStandsInEachSlot) {
    GameScene* gs = nullptr;
    auto device = menuDevice(gs);
    Obstacles& obs = gs->obstacles;
    Helicopter& heli = gs->helicopter;
    struct Case {
        short row[3];
        int elapsed;  // seconds since "START TIME": opens the band
        int bandSize;
        const char* slots[3];
    };
    // Codes in a row: 0 leaves the slot empty, 1 is a zombie, 2 a victim, 3 an oil drum, 4 a
    // weapon change and 5 a zombified helicopter. The longer the run, the more rows can be drawn:
    // 10 at the start, 20 from the 30 s case, up to 50 in the 120 s case.
    const Case cases[] = {
        {{0, 2, 0}, 0, 10, {"", "victim", ""}},
        {{1, 2, 0}, 30, 20, {"zombie", "victim", ""}},
        {{3, 1, 1}, 60, 30, {"oil drum", "zombie", "zombie"}},
        {{1, 4, 1}, 90, 40, {"zombie", "change weapon", "zombie"}},
        {{0, 5, 0}, 120, 50, {"", "heli zombified", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.row[0]) + std::to_string(c.row[1]) + std::to_string(c.row[2]));
        // The search begins one second ahead, so the device can still be moved there. The same
        // first number picks the row, modulo the band size, and the floors.
        const std::int64_t second = secondWhere(device->wallClock() + 1, [&](int r) {
            const std::int16_t* row = gs->seed.patterns[r % c.bandSize];
            return row[0] == c.row[0] && row[1] == c.row[1] && row[2] == c.row[2];
        });
        advanceTo(*device, second);
        // Written after the device has reached the second, so that the spawn sees exactly the
        // wanted time since the start.
        device->store().setInt("START TIME", static_cast<int>(second - c.elapsed));
        engine::DrawNode* b = spawned(gs, [&] { obs.spawn(true); });
        const engine::Point2 p = b->getPosition();
        const engine::Size2 size = b->getPhysicsBody()->getShapes().at(0).size;
        EXPECT_EQ(size.height, Obstacles::floorCount(firstRand(second)) * kU);

        struct Pool {
            const char* kind;
            engine::Sprite* const* sprites;
            int count;
        };
        const Pool pools[] = {{"zombie", obs.zombies, Obstacles::kZombies},
                              {"victim", obs.victims, Obstacles::kVictims},
                              {"oil drum", obs.oilDrums, Obstacles::kOilDrums},
                              {"change weapon", obs.changeWeapons, Obstacles::kChangeWeapons},
                              {"heli zombified", heli.zombifiedHeliBody, Helicopter::kZombifiedHelis}};
        for (int slot = 1; slot <= 3; ++slot) {
            // The slots stand at a quarter, a half and three quarters of the width: 45 left of the
            // centre, on it and 45 right for a width of 180.
            const float x = p.x - size.width / 2 + slot * size.width / 4;
            std::string found;
            for (const Pool& pool : pools)
                for (int i = 0; i < pool.count; ++i) {
                    engine::Sprite* s = pool.sprites[i];
                    // Actors of earlier rows may still be visible while riding away, so the x
                    // position decides which one belongs to this slot.
                    if (!s->isVisible() || std::abs(s->getPositionX() - x) > kTol) continue;
                    const bool flying = pool.sprites == heli.zombifiedHeliBody;
                    // A flying actor hovers halfway between the roof and the top of the play area:
                    // a roof at 300 gives (300 + 720) / 2 = 510. The others stand on the roof, so
                    // half their own height is added.
                    const float y = flying ? (p.y + size.height / 2 + 12 * kU) / 2
                                           : p.y + size.height / 2 + s->getContentSize().height / 2;
                    EXPECT_FLOAT_EQ(s->getPositionY(), y) << pool.kind;
                    EXPECT_TRUE(found.empty()) << found << " and " << pool.kind;
                    found = pool.kind;
                }
            EXPECT_EQ(found, c.slots[slot - 1]) << "slot " << slot;
        }
    }
}

TEST(ObstaclesRoof, ActorsRideWithTheirBuildingAndZombiesAndVictimsSway) {
    GameScene* gs = nullptr;
    auto device = menuDevice(gs);
    Obstacles& obs = gs->obstacles;
    // These are the values of a front building of five floors just beyond the right edge: 1280 +
    // 180 / 2 = 1370 across and 300 / 2 = 150 up.
    const engine::Point2 p{1370, 150};
    const engine::Size2 size{180, 300};
    struct Case {
        const char* kind;
        engine::Sprite* sprite;
        bool sways;
    };
    Case cases[] = {{"zombie", obs.zombies[0], true},
                    {"victim", obs.victims[0], true},
                    {"oil drum", obs.oilDrums[0], false},
                    {"change weapon", obs.changeWeapons[0], false}};
    obs.zombieSpawn(p, size, 2);
    obs.victimSpawn(p, size, 1);
    obs.oilDrumSpawn(p, size, 3);
    obs.changeWeaponSpawn(p, size, 2);
    std::vector<float> startX;
    for (const Case& c : cases) {
        EXPECT_TRUE(c.sprite->isVisible()) << c.kind;
        startX.push_back(c.sprite->getPositionX());
    }
    // One sway takes 0.5 s. The checks fall at its extremes, left after 0.25 s and right after 0.5
    // s, where a wrong period would show at once.
    device->advance(0.25);
    for (const Case& c : cases) EXPECT_NEAR(c.sprite->getRotation(), c.sways ? -11.25f : 0, kTol) << c.kind;
    device->advance(0.25);
    for (const Case& c : cases) EXPECT_NEAR(c.sprite->getRotation(), c.sways ? 11.25f : 0, kTol) << c.kind;
    device->advance(4.0);
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_NEAR(cases[i].sprite->getPositionX(), startX[i] - 18 * kU, 0.01f);
    // Twelve sways take 6 s and end leaning right (a sway that went on would lean left at 6.25 s
    // and 9.25 s); the ride ends after 9 s, beyond the left edge, where the actor stays.
    device->advance(1.25);
    EXPECT_NEAR(cases[0].sprite->getRotation(), -11.25f, kTol);
    device->advance(0.5);
    EXPECT_NEAR(cases[0].sprite->getRotation(), 11.25f, kTol);
    // The clock is now at 9.25 s. The ride stopped at 9 s after 36 U = 2160, which leaves the
    // centre 790 beyond the left edge.
    device->advance(3.0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_NEAR(cases[i].sprite->getPositionX(), startX[i] - 36 * kU, 0.01f) << cases[i].kind;
        EXPECT_TRUE(cases[i].sprite->isVisible()) << cases[i].kind;
        EXPECT_EQ(cases[i].sprite->getParent(), gs) << cases[i].kind;
        EXPECT_NEAR(cases[i].sprite->getRotation(), cases[i].sways ? 11.25f : 0, kTol) << cases[i].kind;
    }
}

TEST(ObstaclesRoof, TheTwentySecondZombieTakesOverTheFirstMidRide) {
    GameScene* gs = nullptr;
    auto device = menuDevice(gs);
    Obstacles& obs = gs->obstacles;
    const engine::Size2 size{180, 300};
    obs.zombieSpawn({1370, 150}, size, 1);
    obs.zombies[0]->setTag(2);  // hit once, never killed
    device->advance(2.0);
    // Twenty more spawns use up the pool of 21, so the next index wraps to 0 and the following
    // spawn takes the first zombie although it is still riding.
    for (int i = 1; i < Obstacles::kZombies; ++i) obs.zombieSpawn({1370, 150}, size, 3);
    EXPECT_EQ(obs.nextZombie, 0);
    obs.zombieSpawn({1500, 210}, size, 2);
    EXPECT_EQ(obs.nextZombie, 1);
    engine::Sprite* z = obs.zombies[0];
    EXPECT_FLOAT_EQ(z->getPositionX(), 1500);
    EXPECT_FLOAT_EQ(z->getPositionY(), 210 + 150 + z->getContentSize().height / 2);
    // One second at 4 U moves it 240, from 1500 to 1260. A first ride still running beside the new
    // one would pull it further.
    device->advance(1.0);
    EXPECT_NEAR(z->getPositionX(), 1500 - 4 * kU, 0.01f);  // with its new building only

    // Spawning kept the lowered tag: two more bullets kill it.
    EXPECT_EQ(z->getTag(), 2);
    z->setTag(z->getTag() - 1);
    // A tag of 1 means one hit is still needed, so nothing dies and the call returns false. At 0
    // the zombie is killed, and its tag goes back to 3 for the next use.
    EXPECT_FALSE(obs.zombieCarnage());
    z->setTag(z->getTag() - 1);
    EXPECT_TRUE(obs.zombieCarnage());
    EXPECT_EQ(z->getTag(), 3);
}

TEST(ObstaclesCarnage, KillsOnlySpentActorsWithConsecutiveCarnageSets) {
    GameScene* gs = nullptr;
    auto device = menuDevice(gs);
    // The kills are counted by their sounds below, which needs the sound setting on.
    ASSERT_TRUE(device->store().getBool("SOUND ON"));
    Obstacles& obs = gs->obstacles;
    struct Case {
        const char* kind;
        engine::Sprite** pool;
        std::function<bool()> kill;
        std::function<void(engine::Point2, engine::Size2, int)> spawn;
        engine::Rgb outer, inner;
    };
    const Case cases[] = {
        {"zombie",
         obs.zombies,
         [&] { return obs.zombieCarnage(); },
         [&](engine::Point2 p, engine::Size2 s, int slot) { obs.zombieSpawn(p, s, slot); },
         {65, 123, 4},
         {97, 155, 36}},
        {"victim",
         obs.victims,
         [&] { return obs.victimCarnage(); },
         [&](engine::Point2 p, engine::Size2 s, int slot) { obs.victimSpawn(p, s, slot); },
         {223, 95, 0},
         {255, 127, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const int sounds = playsOf(*device, "SOUNDS/carnage.mp3");
        // With every tag at its full 3 there is nobody to kill: the call reports false and plays
        // nothing.
        EXPECT_FALSE(c.kill());
        EXPECT_EQ(playsOf(*device, "SOUNDS/carnage.mp3"), sounds);

        for (int slot = 1; slot <= 3; ++slot) c.spawn({900, 150}, {180, 300}, slot);
        device->advance(0.5);
        // The three tags try both sides of the limit: 0 is spent, 1 still lives, and -2, past
        // zero, counts as spent too.
        c.pool[0]->setTag(0);
        c.pool[1]->setTag(1);
        c.pool[2]->setTag(-2);
        // Taken before the kill, which moves the dead to their parking place; the bursts have to
        // appear where the actors stood.
        const engine::Point2 dying[] = {c.pool[0]->getPosition(), c.pool[2]->getPosition()};
        const int set = obs.nextCarnage;
        EXPECT_TRUE(c.kill());
        EXPECT_EQ(playsOf(*device, "SOUNDS/carnage.mp3"), sounds + 2);
        // Each death uses the next set and the index wraps at the end of the pool, so bursts close
        // together do not share sprites. The second case simply goes on from where the first one
        // stopped.
        EXPECT_EQ(obs.nextCarnage, (set + 2) % Obstacles::kCarnageSets);
        for (int k = 0; k < 2; ++k) {
            engine::Sprite** outer = obs.carnageOuter[(set + k) % Obstacles::kCarnageSets];
            engine::Sprite** inner = obs.carnageInner[(set + k) % Obstacles::kCarnageSets];
            EXPECT_EQ(outer[0]->getPosition(), dying[k]);
            EXPECT_EQ(outer[0]->getColor(), c.outer);
            EXPECT_EQ(inner[0]->getColor(), c.inner);
            EXPECT_EQ(inner[0]->getPosition(), (engine::Point2{outer[0]->getContentSize().width / 2,
                                                               outer[0]->getContentSize().height / 2}));
        }
        // A killed actor is ready for reuse at once: hidden, parked above the screen and with its
        // three hits restored.
        for (engine::Sprite* dead : {c.pool[0], c.pool[2]}) {
            EXPECT_FALSE(dead->isVisible());
            EXPECT_EQ(dead->getPosition(), (engine::Point2{640, 1440}));
            EXPECT_EQ(dead->getTag(), 3);
        }
        EXPECT_TRUE(c.pool[1]->isVisible());
        EXPECT_EQ(c.pool[1]->getTag(), 1);
        const engine::Point2 survivor = c.pool[1]->getPosition();

        // The flip-book shows its first frame at once and is over after 6 x 0.05 s.
        device->frames(1);
        EXPECT_EQ(obs.carnageOuter[set][0]->getOpacity(), 255);
        // With the frame already run this is just past the 0.3 s of the burst, so every picture of
        // the set has to be transparent again.
        device->advance(0.3);
        for (engine::Sprite* frame : obs.carnageOuter[set]) EXPECT_EQ(frame->getOpacity(), 0);
        // The dead wait where they were parked; the one still standing rides on with its roof.
        for (engine::Sprite* dead : {c.pool[0], c.pool[2]})
            EXPECT_EQ(dead->getPosition(), (engine::Point2{640, 1440}));
        EXPECT_NE(c.pool[1]->getPosition(), survivor);
    }
}
