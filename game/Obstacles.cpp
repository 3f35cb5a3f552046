/*
 * Builds the city scenery once and then recycles it. `init` stores the pointers the other methods
 * work through and fills fixed pools of hidden sprites. `spawn` launches a building and, for a
 * front one, sends three pattern values through `roofSpawn` to the spawn method of each actor. A
 * pooled sprite rides along until `carnage` parks it or its pool index comes round again. For
 * zombies and victims the sprite's tag is shared state: the kill pass reads it as the hits left.
 * Apart from `floorCount`, the methods need `init` first, because the pointers start out null.
 */
#include "game/Obstacles.h"

#include <cstdlib>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/DrawNode.h"
#include "engine/Physics.h"
#include "engine/Sprite.h"
#include "game/Helicopter.h"
#include "game/Seed.h"
#include "game/Tool.h"

namespace a = engine::actions;

namespace {

constexpr engine::Color4F kBlack{0, 0, 0, 1};
// White at one eighth alpha, so it lightens the part of the body colour it covers.
constexpr engine::Color4F kRoofShade{1, 1, 1, 0.125f};

// What sets the two building layers apart. Both travel 36 U, so the time alone fixes the speed: 36
// / 9 = 4 U per second in front and 36 / 18 = 2 behind, which gives the depth effect.
struct BuildingStyle {
    engine::Color4F body;
    engine::Color4F window;
    float k;  // building scale
    // Front buildings cover background ones; pooled actors are added at 3, above both.
    int z;
    double travelSeconds;
};
constexpr BuildingStyle kFront{
    {0.39f, 0.42f, 0.45f, 1}, {1, 0.91f, 0.24f, 1}, 1.0f, 1, Obstacles::kFrontTravelSeconds};
constexpr BuildingStyle kBackground{
    {0.27f, 0.3f, 0.32f, 1}, {0.88f, 0.79f, 0.08f, 1}, 0.9f, 0, Obstacles::kBackgroundTravelSeconds};

// Applies the settings shared by the bodies built here. The collision bitmask holds the kind
// number as a label, not as a set of independent flags: zombie is 4 and victim 5, which have a bit
// in common, so compare the whole value.
std::unique_ptr<engine::PhysicsBody> kindBody(std::unique_ptr<engine::PhysicsBody> body, int kind) {
    body->setDynamic(false);
    body->setContactTestBitmask(1);
    body->setCollisionBitmask(kind);
    return body;
}

}  // namespace

float Obstacles::unit() const { return 120 * tool->scaleRate(); }

engine::Point2 Obstacles::hiddenPoint() const {
    return tool->visibleOrigin + engine::Point2{tool->visibleSize.width / 2, 2 * tool->visibleSize.height};
}

void Obstacles::init(engine::Node* layerNode, Seed& seedRef, Tool& toolRef, Helicopter& heli) {
    layer = layerNode;
    seed = &seedRef;
    tool = &toolRef;
    helicopter = &heli;
    const float u = unit();
    const engine::Point2 centre = tool->visibleCenter();

    auto edge = engine::Node::create();
    edge->setPosition(centre);
    // Centred and 12 U high, so its floor lies 6 U below the centre, the level on which
    // `buildingSpawn` stands its buildings.
    edge->setPhysicsBody(
        kindBody(engine::PhysicsBody::createEdgeBox({tool->visibleSize.width, 12 * u}, {}, 1),
                 seed->getColMask("edge")));
    layer->addChild(std::move(edge));

    auto detector = engine::Node::create();
    detector->setPosition(centre.x - 5 * u, centre.y);
    // Runs the full 12 U height of the edge box, so nothing crossing inside the box can pass above
    // or below it.
    detector->setPhysicsBody(kindBody(engine::PhysicsBody::createEdgeSegment({0, 6 * u}, {0, -6 * u}, {}, 1),
                                      seed->getColMask("detect")));
    layer->addChild(std::move(detector));

    for (int c = 0; c < kCarnageSets; ++c) {
        tool->mySpriteFrames(carnageOuter[c], kCarnageFrames, "GENERAL/carnage_%d.png", 3, layer);
        // The inner set hangs from frame 0 of the outer set, so the outer set has to be built
        // first, and moving that one frame carries both.
        tool->mySpriteFrames(carnageInner[c], kCarnageFrames, "GENERAL/carnage_%d.png", 3,
                             carnageOuter[c][0]);
        const engine::Size2 first = carnageOuter[c][0]->getContentSize();
        // `mySpriteFrames` leaves a set's frame 0 at an off-screen position, which is wrong for a
        // child; this centres the inner frames on the outer one.
        for (engine::Sprite* frame : carnageInner[c]) {
            frame->setPosition(first.width / 2, first.height / 2);
            frame->setScale(0.95f);
        }
    }

    zombieInit();
    victimInit();
    oilDrumInit();
    changeWeaponInit();
}

namespace {

// Describes one actor pool for `buildPool`. The two arrays run in parallel, `bodies[i]` belonging
// to `sprites[i]`, and both must have room for `count` entries.
struct Pool {
    engine::Sprite** sprites;
    engine::PhysicsBody** bodies;
    int count;
    const char* picture;
    // Must be spelt as in Seed's name list: an unknown name yields 0, which is also the number of
    // "edge".
    const char* kind;
    bool counted;  // zombies and victims: the tag holds the remaining hits
};

// Creates the whole pool up front, hidden and parked, so that spawning only has to move existing
// sprites. Counted sprites start with full hits; with a tag of 0 the next kill pass would treat
// them as dead while idle.
void buildPool(const Pool& pool, engine::Node* layer, Tool& tool, const Seed& seed, engine::Point2 hidden) {
    for (int i = 0; i < pool.count; ++i) {
        auto sprite = tool.scaledSprite(pool.picture);
        sprite->setPosition(hidden);
        sprite->setVisible(false);
        if (pool.counted) sprite->setTag(Obstacles::kFullHits);
        // The sprite has already been resized by `scaledSprite`, so the box fits its size on
        // screen.
        auto body = engine::PhysicsBody::createBox(sprite->getContentSize());
        pool.bodies[i] = sprite->setPhysicsBody(kindBody(std::move(body), seed.getColMask(pool.kind)));
        // Ownership moves to the layer here, as the body's moved to the sprite; the arrays keep
        // plain pointers and must not delete them.
        pool.sprites[i] = layer->addChild(std::move(sprite), 3);
    }
}

// Takes the pool's next sprite onto the roof and lets it ride with the building.
void rideRoof(engine::Sprite* const* pool, int count, std::int32_t& next, bool sways, float u,
              engine::Point2 position, engine::Size2 size, int slot) {
    engine::Sprite* sprite = pool[next];
    // Slots sit at quarters of the roof. On a front building 3 U wide, slots 1, 2 and 3 land at
    // -0.75, 0 and +0.75 U from the centre. Adding both half heights puts the sprite's lower edge
    // on the roof line.
    sprite->setPosition(position.x - size.width / 2 + slot * size.width / 4,
                        position.y + size.height / 2 + sprite->getContentSize().height / 2);
    sprite->setVisible(true);
    // A sprite taken over mid-ride would otherwise keep its old move and slide off its new roof
    // at twice the building's speed.
    sprite->stopAllActions();
    // Distance and time must equal those of the front building's own move, or the actor drifts off
    // its roof.
    sprite->runAction(a::moveBy(Obstacles::kFrontTravelSeconds, {-36 * u, 0}));
    // One sway lasts 0.5 s, so 12 of them fill the first 6 s of the 9 s ride.
    if (sways)
        sprite->runAction(a::repeat(a::sequence(a::rotateTo(0.25, -11.25f), a::rotateTo(0.25, 11.25f)), 12));
    next = (next + 1) % count;
}

}  // namespace

void Obstacles::zombieInit() {
    buildPool({zombies, zombieBodies, kZombies, "GENERAL/zombie_walk.png", "zombie", true}, layer, *tool,
              *seed, hiddenPoint());
}

void Obstacles::victimInit() {
    buildPool({victims, victimBodies, kVictims, "GENERAL/victim_sos.png", "victim", true}, layer, *tool,
              *seed, hiddenPoint());
}

void Obstacles::oilDrumInit() {
    buildPool({oilDrums, oilDrumBodies, kOilDrums, "GENERAL/oil_drum.png", "oil drum", false}, layer, *tool,
              *seed, hiddenPoint());
}

void Obstacles::changeWeaponInit() {
    buildPool({changeWeapons, changeWeaponBodies, kChangeWeapons, "GENERAL/change_weapon.png",
               "change weapon", false},
              layer, *tool, *seed, hiddenPoint());
}

// Remainders 0, 1 and 2 all give 3 floors, while 3 to 7 give 4 to 8, so the lowest building is the
// most frequent. `r` must not be negative.
int Obstacles::floorCount(int r) { return r % 8 >= 3 ? r % 8 + 1 : 3; }

// Height and roof pattern come from the same random number while the second does not change. With
// r = 13 the building gets 13 % 8 + 1 = 6 floors, and in the first band of ten rows row 3 is
// picked, {2, 0, 2}: victims at both ends and an empty middle.
void Obstacles::spawn(bool isFront) {
    std::srand(static_cast<unsigned>(tool->director.wallClockSeconds()));
    const int floors = floorCount(std::rand());
    engine::DrawNode* building = buildingSpawn(isFront, floors);
    if (!isFront) return;
    // Slot 0 picks the row (re-seeding with the same second, so the same r); slots 1 and 2 read
    // it. Asking once per slot gives what asking before every comparison would.
    const engine::Point2 position = building->getPosition();
    const engine::Size2 size = buildingSize(isFront, floors);
    // Has to count upwards from 0, since asking for slot 0 is what picks the row. Seed numbers
    // slots from 0, the roof from 1.
    for (int j = 0; j < Seed::kSlots; ++j) roofSpawn(seed->getInstanceTag(j), position, size, j + 1);
}

// Shared by drawing and roof placement, so the two cannot disagree. A background building of 5
// floors measures 2.7 by 4.5 U.
engine::Size2 Obstacles::buildingSize(bool isFront, int floors) const {
    const float ku = (isFront ? kFront : kBackground).k * unit();
    return {3 * ku, floors * ku};
}

engine::DrawNode* Obstacles::buildingSpawn(bool isFront, int floors) {
    const BuildingStyle& style = isFront ? kFront : kBackground;
    const float u = unit();
    const float ku = style.k * u;
    const engine::Size2 size = buildingSize(isFront, floors);
    const float w = size.width, h = size.height;

    auto node = engine::DrawNode::create(2);
    // A building never changes once built and is the largest thing on screen: drawn once, copied.
    node->setCached(true);
    node->drawSolidRect({-w / 2, -h / 2}, {w / 2, h / 2}, style.body);
    node->drawRect({-w / 2, -h / 2}, {-w / 2, h / 2}, {w / 2, h / 2}, {w / 2, -h / 2}, kBlack);
    // The shading reaches 3 U down whatever the building's scale.
    node->drawSolidPoly({{-w / 2, h / 2 - 3 * u}, {-w / 2, h / 2}, {w / 2, h / 2}}, kRoofShade);
    // Windows are half a grid step wide and high, one step apart, which leaves a quarter step
    // between the outer columns and the walls.
    const engine::Point2 half{ku / 4, ku / 4};
    for (int i = 0; i < floors; ++i) {
        // Centres the rows on the node's origin: 4 floors give -1.5, -0.5, 0.5 and 1.5 steps. The
        // division must stay in floating point, or even floor counts would shift by half a floor.
        const float y = ku * (i - (floors - 1) / 2.0f);
        for (int column = -1; column <= 1; ++column) {
            const engine::Point2 c{column * ku, y};
            node->drawSolidRect(c - half, c + half, style.window);
            node->drawRect(c - half, c + half, kBlack);
        }
    }

    const engine::Size2 visible = tool->visibleSize;
    const engine::Point2 origin = tool->visibleOrigin;
    // The left wall starts exactly at the right edge of the visible area, and the base stands 6 U
    // below the centre whatever the height.
    node->setPosition(visible.width + origin.x + w / 2, visible.height / 2 + origin.y - 6 * u + h / 2);
    if (isFront)
        node->setPhysicsBody(kindBody(engine::PhysicsBody::createBox(size), seed->getColMask("building")));
    // The building is fully out of view when removed only if the visible width plus its own width
    // is below 36 U. The pointer returned below is not valid after that.
    node->runAction(a::sequence(a::moveBy(style.travelSeconds, {-36 * u, 0}), a::removeSelf()));
    return layer->addChild(std::move(node), style.z);
}

// Value 5 is the one that leaves this class's pools; Seed's table has it only in the middle slot,
// with both neighbours empty.
void Obstacles::roofSpawn(int tag, engine::Point2 position, engine::Size2 size, int slot) {
    switch (tag) {
        case 1:
            zombieSpawn(position, size, slot);
            break;
        case 2:
            victimSpawn(position, size, slot);
            break;
        case 3:
            oilDrumSpawn(position, size, slot);
            break;
        case 4:
            changeWeaponSpawn(position, size, slot);
            break;
        case 5:
            helicopter->zombifiedHelicopterSpawn(position, size, slot);
            break;
        default:
            break;
    }
}

void Obstacles::zombieSpawn(engine::Point2 position, engine::Size2 size, int slot) {
    rideRoof(zombies, kZombies, nextZombie, true, unit(), position, size, slot);
}

void Obstacles::victimSpawn(engine::Point2 position, engine::Size2 size, int slot) {
    rideRoof(victims, kVictims, nextVictim, true, unit(), position, size, slot);
}

void Obstacles::oilDrumSpawn(engine::Point2 position, engine::Size2 size, int slot) {
    rideRoof(oilDrums, kOilDrums, nextOilDrum, false, unit(), position, size, slot);
}

void Obstacles::changeWeaponSpawn(engine::Point2 position, engine::Size2 size, int slot) {
    rideRoof(changeWeapons, kChangeWeapons, nextChangeWeapon, false, unit(), position, size, slot);
}

// Three sets let three bursts of 6 x 0.05 = 0.3 s overlap; a fourth starts on the first set again.
// Any kind other than 0 takes the victim colours.
void Obstacles::carnage(engine::Sprite* sprite, int kind) {
    const engine::Rgb outer = kind == 0 ? zombieCarnageOuter : victimCarnageOuter;
    const engine::Rgb inner = kind == 0 ? zombieCarnageInner : victimCarnageInner;
    engine::Sprite** outerSet = carnageOuter[nextCarnage];
    const engine::Size2 first = outerSet[0]->getContentSize();
    // Reads the sprite's position, so it has to run before the sprite is parked below.
    tool->mySpriteAnimation(outerSet, kCarnageFrames, 0.05f, sprite->getPosition(), true, outer);
    tool->mySpriteAnimation(carnageInner[nextCarnage], kCarnageFrames, 0.05f,
                            {first.width / 2, first.height / 2}, true, inner);
    nextCarnage = (nextCarnage + 1) % kCarnageSets;

    // An unfinished ride would otherwise carry the parked sprite away from the hidden point.
    sprite->stopAllActions();
    sprite->setPosition(hiddenPoint());
    // Without the refill the next kill pass would find the tag still spent and play the burst
    // again.
    sprite->setTag(kFullHits);
    sprite->setVisible(false);
    tool->playSFX("carnage", 1.0f);
}

namespace {
// Goes through the whole pool without stopping at the first hit, so several deaths are handled in
// one call. Idle sprites are skipped because their tag is back at full hits.
bool killSpent(Obstacles& obstacles, engine::Sprite* const* pool, int count, int kind) {
    bool killed = false;
    for (int i = 0; i < count; ++i) {
        if (pool[i]->getTag() > 0) continue;
        obstacles.carnage(pool[i], kind);
        killed = true;
    }
    return killed;
}
}  // namespace

bool Obstacles::zombieCarnage() { return killSpent(*this, zombies, kZombies, 0); }

bool Obstacles::victimCarnage() { return killSpent(*this, victims, kVictims, 1); }
