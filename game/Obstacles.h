// The scrolling city: background and front buildings, the actors on their roofs, the play
// area's edge and the detector line.
//
// U below is the play area's grid unit, 120 x scale rate. Buildings are shape nodes that slide
// 36 U to the left and then remove themselves: front buildings in 9 s with a body of kind
// "building" and up to three actors on the roof, background buildings in 18 s, smaller (0.9) and
// darker, with neither. Actors come from fixed pools whose indexes wrap; a sprite still in use
// is taken over. Idle actors are hidden at the hidden point above the visible area.
#pragma once

#include <cstdint>

#include "engine/Math.h"

namespace engine {
class DrawNode;
class Node;
class PhysicsBody;
class Sprite;
}  // namespace engine

class Helicopter;
class Seed;
class Tool;

class Obstacles {
public:
    static constexpr int kCarnageSets = 3;
    static constexpr int kCarnageFrames = 6;
    static constexpr int kZombies = 21;
    static constexpr int kVictims = 21;
    static constexpr int kOilDrums = 7;
    static constexpr int kChangeWeapons = 7;
    // The remaining hits of an idle zombie or victim (its tag).
    static constexpr int kFullHits = 3;
    static constexpr double kFrontTravelSeconds = 9;
    static constexpr double kBackgroundTravelSeconds = 18;

    // Builds the edge box, the detector line, the carnage frames and the four actor pools. Call
    // once, after Helicopter::init (pattern value 5 hands buildings to `helicopter`).
    void init(engine::Node* layer, Seed& seed, Tool& tool, Helicopter& helicopter);
    // Launches one building from beyond the right edge of the visible area, its floor count (3 to
    // 8) drawn from the C library generator seeded with the current wall-clock second; a front
    // building (`isFront`) also fills its roof slots from the pattern row Seed::getInstanceTag picks.
    void spawn(bool isFront);

    // The floor count for a number r drawn from the generator: (r mod 8) + 1, at least 3.
    static int floorCount(int r);
    // Draws and launches a building of `floors` floors (3 to 8) without any actors; returns its
    // shape node, whose origin is the building's centre.
    engine::DrawNode* buildingSpawn(bool isFront, int floors);
    // Width 3 k U, height floors x k U, with k 1.0 in front and 0.9 in the background.
    engine::Size2 buildingSize(bool isFront, int floors) const;
    // Fills roof slot `slot` (1 to 3) of the building centred at `position`, of size `size`, with
    // what the pattern value `tag` names: 1 zombie, 2 victim, 3 oil drum, 4 weapon pick-up,
    // 5 zombified helicopter; anything else leaves the slot empty.
    void roofSpawn(int tag, engine::Point2 position, engine::Size2 size, int slot);

    // Each stands the pool's next sprite on roof slot `slot` (1 to 3) of the building centred at
    // `position` of size `size` and sends it along with the building for 9 s; zombies and victims
    // sway. The sprite stays visible beyond the left edge when the ride is over.
    void zombieSpawn(engine::Point2 position, engine::Size2 size, int slot);
    void victimSpawn(engine::Point2 position, engine::Size2 size, int slot);
    void oilDrumSpawn(engine::Point2 position, engine::Size2 size, int slot);
    void changeWeaponSpawn(engine::Point2 position, engine::Size2 size, int slot);

    // The death of a zombie (kind 0) or victim (kind 1): the next carnage set plays at its
    // position in the kind's colours, the sprite is parked hidden with its tag back at 3, and the
    // "carnage" sound plays.
    void carnage(engine::Sprite* sprite, int kind);
    // Kill every zombie (victim) whose tag has fallen to 0 or below, in pool order; true when at
    // least one was killed.
    bool zombieCarnage();
    bool victimCarnage();

    void zombieInit();
    void victimInit();
    void oilDrumInit();
    void changeWeaponInit();

    // Where idle actors wait: half the visible width, twice the visible height (above the screen).
    engine::Point2 hiddenPoint() const;
    // 120 x scale rate.
    float unit() const;

    engine::Node* layer = nullptr;
    engine::Sprite* carnageOuter[kCarnageSets][kCarnageFrames] = {};
    engine::Sprite* carnageInner[kCarnageSets][kCarnageFrames] = {};
    engine::Sprite* zombies[kZombies] = {};
    engine::Sprite* victims[kVictims] = {};
    engine::Sprite* oilDrums[kOilDrums] = {};
    engine::Sprite* changeWeapons[kChangeWeapons] = {};
    engine::PhysicsBody* zombieBodies[kZombies] = {};
    engine::PhysicsBody* victimBodies[kVictims] = {};
    engine::PhysicsBody* oilDrumBodies[kOilDrums] = {};
    engine::PhysicsBody* changeWeaponBodies[kChangeWeapons] = {};
    engine::Rgb zombieCarnageOuter{65, 123, 4};
    engine::Rgb zombieCarnageInner{97, 155, 36};
    engine::Rgb victimCarnageOuter{223, 95, 0};
    engine::Rgb victimCarnageInner{255, 127, 0};
    Seed* seed = nullptr;
    Tool* tool = nullptr;
    Helicopter* helicopter = nullptr;
    std::int32_t nextCarnage = 0;
    std::int32_t nextZombie = 0;
    std::int32_t nextVictim = 0;
    std::int32_t nextOilDrum = 0;
    std::int32_t nextChangeWeapon = 0;
};
