// The player helicopter and the pools it draws on (sparks, explosions, missiles, zombified
// helicopters).
//
// Five models differ in picture, hit points, bullet speed ("FR") and missile speed. Before a run
// the selected model hovers at the centre of the visible area on the main menu; from the start of
// a run it carries a physics body and only rises (250 units/s) or sinks (125 units/s), never
// moving sideways. Every node and body is owned by the scene graph; the class keeps plain
// pointers and frees nothing. Picture sizes are the picture's own size times the scale rate;
// speeds are design units per second and are not scaled.
#pragma once

#include <cstdint>
#include <string>
#include <utility>

#include "engine/Math.h"

namespace engine {
class Node;
class PhysicsBody;
class Sprite;
}  // namespace engine

class Seed;
class Tool;

class Helicopter {
public:
    static constexpr int kModels = 5;
    static constexpr int kTailBlades = 2;
    static constexpr int kZombifiedHelis = 7;
    static constexpr int kSparkSets = 16;
    static constexpr int kSparkFrames = 6;
    static constexpr int kExplosionSets = 3;
    static constexpr int kExplosionFrames = 8;
    static constexpr int kMissileSlots = 2;
    // Records 0 to 4 are the models, 5 to 11 the zombified helicopters (only HP is used).
    static constexpr int kStats = kModels + kZombifiedHelis;
    static constexpr int kZombifiedHP = 100;

    struct Stats {
        std::int32_t HP = 0;
        std::int32_t FR = 0;  // bullet speed, units per second
        std::int32_t missileSpeed = 0;
    };

    // Builds the five model bodies with their turning fans (the stored "CURRENT SELECTED" shown,
    // corrected to model 0 and stored when it is not a purchased model), the spark and explosion
    // pools, the zombified helicopters waiting below the screen and the stats table, and starts
    // the rotor loop when "SOUND ON". Call once, from the game scene's initialisation; every node
    // goes on `layer` (the game scene's layer, whose scene has the physics world).
    void init(engine::Node* layer, Seed& seed, Tool& tool);
    // Start of a run: removes the other models for good, gives the selected body its polygon body
    // (kind "heli"), sinking at 125, moves it to z-order 2 and adds the hidden infected overlay.
    // Call once, after init.
    void attachPhysicsBody();
    // Rise at 250, tilting to 22.5 degrees over 0.5 s. Only after attachPhysicsBody.
    void fly();
    // Sink at 125, levelling over 1.0 s. Only after attachPhysicsBody.
    void fall();
    // Main menu browsing: direction -1 or +1 moves the selection one model, stores it under
    // "CURRENT SELECTED" and shows that model. Past either end, with any other direction, or once
    // a run has started, nothing changes (not even the store). Purchases are not looked at.
    void swap(int direction);
    // The selected model's HP: the full HP before a run, the live HP during one.
    int getHP() const;
    // The selected model's bullet speed, units per second.
    int getFR() const;
    // "heli" fires the player's weapon: a bullet (kind "bullet", 0.25 U x 0.125 U, at FR units/s
    // along the body's tilt) when the body's tag is 0, else a missile ("missile heli", at the
    // model's missile speed) if none is in flight. "pinalty" launches the punishment missile
    // ("missile pinalty", 250 units/s at 22.5 degrees from the play area's top-left corner) if none
    // is in flight. Projectiles fly until bulletRemove takes them. "heli" only during a run.
    void fire(const std::string& name);

    // Weapons: shots, sparks, smoke and explosions.
    // A spark of `kind` ("fire", "coin", "carbon", "zombie pick", "victim pick", "zombie blood",
    // "victim blood", "change weapon") at `position` on the next of the 16 spark sets (0.3 s),
    // with its sound; any other kind, "" included, does nothing.
    void bulletSpark(engine::Point2 position, const std::string& kind);
    // Takes the projectile of kind `name` (whichever of `a` and `b` carries that kind) out of the
    // world at once, shows a `sparkKind` spark where it is and removes its node at the next
    // action step. Safe from a contact callback.
    void bulletRemove(const std::string& name, const std::string& sparkKind, engine::PhysicsBody& a,
                      engine::PhysicsBody& b);
    // "missile heli" or "missile pinalty": explodes that missile where it is, removes it without a
    // spark and lets its kind be fired again.
    void missileExplode(const std::string& name, engine::PhysicsBody& a, engine::PhysicsBody& b);
    // One smoke puff (shrinks and fades in 0.25 s) where the missile in `slot` (0 or 1) is;
    // nothing when the slot is empty. Driven every 0.125 s by the missile itself.
    void missileSmoke(int slot);
    // One smoke puff at `position`, layer coordinates.
    void smokePuff(engine::Point2 position);
    // An explosion at `position` on the next of the 3 explosion sets: 0.48 s of frames whose
    // circle body (kind "explosion") sits at the blast for that time, two grey puffs and the
    // "explode" sound.
    void explode(engine::Point2 position);

    // Damage: zombified helicopter `index` (0 to 6) takes `damage`; true when destroyed (it
    // explodes where it was and waits below the screen again with 100 HP).
    bool isWreck(int index, int damage);
    // The player takes `damage` (negative heals) at `position` ((0, 0) for the bottom of the
    // helicopter); a knock of 1 or more other than 10 shows six fire sparks and grinds ("frict").
    // True when the HP reaches 0 or below: the helicopter explodes, vanishes and stops. Only
    // during a run; the HP is not capped here.
    bool isWreck(int damage, engine::Point2 position);
    // The bounce after touching "building" or "edge" (any other name does nothing): up = true
    // rises at 250 for 0.1 s from just above the contact, then sinks; up = false sinks at 125 from
    // just below it. For "edge" the hull, as tilted now, is put just clear of the play area's floor
    // (up) or ceiling, so that its next touch of the line knocks again. Only during a run.
    void offset(const std::string& name, bool up);
    // How far the player's hull reaches below and above the body's centre in its present tilt.
    // Only during a run.
    std::pair<float, float> hullReach() const;
    // true: the infected overlay shows and blinks twice a second; false: it stops and hides.
    // Only during a run.
    void infected(bool on);

    // Builds the seven zombified helicopters at the waiting point, each with its mirrored polygon
    // body (kind "heli zombified", sized from the selected model's body), tag = its index, and
    // 100 HP. Called by init.
    void zombifiedHelicopterInit();
    // Sends the next zombified helicopter (indexes wrap from 6 to 0, whatever the taken one is
    // doing) along with a front building: above roof slot `slot` (1 to 3) of the building at
    // `position` (its centre) of size `size`, half-way between the roof and 12 U. Its HP is kept.
    void zombifiedHelicopterSpawn(engine::Point2 position, engine::Size2 size, int slot);
    // The number of zombified helicopters: 7.
    int getZombifiedHelisCount() const { return kZombifiedHelis; }

    // The waiting point of zombified helicopters, below the visible area.
    engine::Point2 zombifiedWaitingPoint() const;

    engine::Sprite* heliBody[kModels] = {};
    engine::Sprite* heliMainFan[kModels] = {};
    engine::Sprite* heliTailFan[kModels][kTailBlades] = {};
    engine::Sprite* zombifiedHeliBody[kZombifiedHelis] = {};
    engine::Sprite* zombifiedHeliMainFan[kZombifiedHelis] = {};
    engine::Sprite* zombifiedHeliTailFan[kZombifiedHelis][kTailBlades] = {};
    engine::Sprite* sparkInner[kSparkSets][kSparkFrames] = {};
    engine::Sprite* sparkOuter[kSparkSets][kSparkFrames] = {};
    engine::Sprite* explosion[kExplosionSets][kExplosionFrames] = {};
    engine::Sprite* missile[kMissileSlots] = {};
    engine::Sprite* infectedOverlay = nullptr;
    engine::PhysicsBody* heliPhysicsBody = nullptr;
    engine::PhysicsBody* zombifiedHeliPhysicsBody[kZombifiedHelis] = {};
    engine::PhysicsBody* explosionPhysicsBody[kExplosionSets] = {};
    engine::Node* layer = nullptr;
    Seed* seed = nullptr;
    Tool* tool = nullptr;
    Stats stats[kStats] = {};
    std::int32_t currentSelected = 0;
    std::int32_t nextZombifiedHeli = 0;
    std::int32_t nextSpark = 0;
    std::int32_t nextExplosion = 0;
    std::int32_t nextMissile = 0;
    bool isMissileReady = true;
    bool isPunishmentMissileReady = true;
};
