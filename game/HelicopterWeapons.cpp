// Shots, sparks, smoke and explosions of the player's helicopter.
#include <cmath>
#include <cstdlib>
#include <numbers>

#include "engine/Actions.h"
#include "engine/DrawNode.h"
#include "engine/Physics.h"
#include "engine/Sprite.h"
#include "game/Helicopter.h"
#include "game/Seed.h"
#include "game/Tool.h"

namespace a = engine::actions;

namespace {

constexpr const char* kMissilePicture = "GENERAL/missile.png";
constexpr engine::Color4F kBulletColour{1, 1, 0, 1};
constexpr engine::Color4F kSmokeColour{1, 1, 1, 1};
constexpr float kShapeLineWidth = 2;
constexpr float kPunishmentTilt = 22.5f;
constexpr double kSmokeIntervalSeconds = 0.125;
// Twice the smoke interval, so a flying missile trails about two puffs at a time.
constexpr double kSmokeLifeSeconds = 0.25;
constexpr unsigned kSmokeSegments = 100;
constexpr float kSparkFrameSeconds = 0.05f;
constexpr float kExplosionFrameSeconds = 0.06f;
// Sparks and explosions are turned by a whole number of eighths of a turn.
constexpr int kTurnSteps = 9;
constexpr float kTurnStepDegrees = 45;

// Colours and sound of one kind of spark; outer tints the frames on the layer, inner the smaller
// ones drawn with them.
struct SparkKind {
    const char* kind;
    engine::Rgb outer;
    engine::Rgb inner;
    const char* sound;  // null: silent
};
constexpr SparkKind kSparkKinds[] = {
    {"fire", {255, 255, 0}, {255, 255, 255}, "bullet receive"},
    {"coin", {255, 218, 24}, {255, 237, 111}, "coin"},
    {"carbon", {95, 95, 95}, {127, 127, 127}, nullptr},
    {"zombie pick", {97, 155, 36}, {129, 187, 48}, "pick"},
    {"victim pick", {255, 127, 32}, {255, 159, 32}, "pick"},
    {"zombie blood", {65, 123, 4}, {97, 155, 36}, "bullet receive"},
    {"victim blood", {223, 95, 0}, {255, 127, 0}, "bullet receive"},
    {"change weapon", {155, 0, 155}, {255, 0, 255}, "pick"},
};

// Where a node with rotation `degrees` (clockwise) points.
engine::Point2 heading(float degrees) {
    // Rotation is clockwise while y points up, hence the minus sign. The result has length 1, so
    // multiplying by a speed gives a velocity: 22.5 degrees at 500 units/s is about (462, -191),
    // slightly downwards.
    const float radians = degrees * std::numbers::pi_v<float> / 180;
    return {std::cos(radians), -std::sin(radians)};
}

// The remainder is 0 to 8, so the turn runs from 0 to 360 degrees; 3, for example, gives 135.
float randomTurn() { return kTurnStepDegrees * static_cast<float>(std::rand() % kTurnSteps); }

std::unique_ptr<engine::PhysicsBody> projectileBody(std::unique_ptr<engine::PhysicsBody> body, int kind) {
    body->setDynamic(false);
    body->setContactTestBitmask(1);
    // bulletRemove and missileExplode find the projectile of a contact by this value, so it must
    // be the mask of the same name they are later given.
    body->setCollisionBitmask(kind);
    return body;
}

// A flip-book set taken over before its run is over must not keep the old run's fades, which
// would blank the new one part-way.
void rewind(engine::Sprite** frames, int count) {
    for (int i = 0; i < count; ++i) {
        frames[i]->stopAllActions();
        frames[i]->setOpacity(0);
    }
}

}  // namespace

void Helicopter::fire(const std::string& name) {
    const bool punishment = name == "pinalty";
    if (!punishment && name != "heli") return;
    engine::Sprite* body = heliBody[currentSelected];
    const float unit = 120 * tool->scaleRate();
    const engine::Size2 hull = body->getContentSize();
    // Ahead of and below the body's centre, whatever its tilt.
    const engine::Point2 muzzle = body->getPosition() + engine::Point2{hull.width / 4, -hull.height / 4};

    // The tag chooses the weapon for the player's shots only; the punishment launch goes past this
    // block whatever the tag is. Bullets have no ready flag, so any number can be in flight.
    if (!punishment && body->getTag() == 0) {
        const engine::Size2 size{0.25f * unit, 0.125f * unit};
        auto bullet = engine::DrawNode::create(kShapeLineWidth);
        // Drawn around (0, 0) so that the node's position and rotation act on the bullet's centre,
        // where its box body is.
        bullet->drawSolidRect({-size.width / 2, -size.height / 2}, {size.width / 2, size.height / 2},
                              kBulletColour);
        engine::PhysicsBody* bulletBody = bullet->setPhysicsBody(
            projectileBody(engine::PhysicsBody::createBox(size), seed->getColMask("bullet")));
        bullet->setPosition(muzzle);
        bullet->setRotation(body->getRotation());
        layer->addChild(std::move(bullet), 2);
        // The direction is fixed at the moment of firing; later tilting of the helicopter does not
        // bend the shot.
        bulletBody->setVelocity(heading(body->getRotation()) * static_cast<float>(getFR()));
        tool->playSFX("bullet fire", 1.0f);
        return;
    }

    // Each kind has its own flag, so one player's missile and one punishment missile can fly
    // together. The flag stays false until missileExplode sets it again.
    bool& ready = punishment ? isPunishmentMissileReady : isMissileReady;
    if (!ready) return;
    ready = false;

    auto shot = tool->scaledSprite(kMissilePicture);
    const char* kind = punishment ? "missile pinalty" : "missile heli";
    engine::PhysicsBody* shotBody = shot->setPhysicsBody(
        projectileBody(engine::PhysicsBody::createBox(shot->getContentSize()), seed->getColMask(kind)));
    float tilt = 0;
    float speed = 0;
    if (punishment) {
        const engine::Point2 centre = tool->visibleCenter();
        // The play area reaches 6 U from the centre: with U = 120 and the centre at (640, 360),
        // the start is (-80, 1080).
        shot->setPosition(centre.x - 6 * unit, centre.y + 6 * unit);
        tilt = kPunishmentTilt;
        // Model 0's speed, not the selected model's, so the punishment is equally fast for every
        // helicopter.
        speed = static_cast<float>(stats[0].missileSpeed);
    } else {
        shot->setPosition(muzzle);
        tilt = body->getRotation();
        speed = static_cast<float>(stats[currentSelected].missileSpeed);
    }
    shot->setRotation(tilt);
    engine::Sprite* node = layer->addChild(std::move(shot), 2);
    shotBody->setVelocity(heading(tilt) * speed);

    // Slots are handed out in turn without a look at whether they are free. If a punishment
    // missile in slot 0 is still flying, the player's second missile after it takes slot 0 over.
    const int slot = nextMissile;
    missile[slot] = node;
    // Once the slot has gone to a newer missile this one still smokes, at its own position.
    auto smoke = [this, slot, node] {
        if (missile[slot] == node) {
            missileSmoke(slot);
        } else {
            smokePuff(node->getPosition());
        }
    };
    // The action runs on the missile's own node, so the node pointer captured by smoke is used
    // only while that node is there. The delay comes first, which puts the first puff 0.125 s
    // after launch.
    node->runAction(a::repeatForever(a::sequence(a::delay(kSmokeIntervalSeconds), a::call(smoke))));
    nextMissile = (nextMissile + 1) % kMissileSlots;
    tool->playSFX("missile launch", 1.0f);
}

void Helicopter::missileSmoke(int slot) {
    // An empty slot is normal: bulletRemove clears it when its missile goes.
    if (slot < 0 || slot >= kMissileSlots || !missile[slot]) return;
    smokePuff(missile[slot]->getPosition());
}

void Helicopter::smokePuff(engine::Point2 position) {
    auto puff = engine::DrawNode::create(kShapeLineWidth);
    puff->drawSolidCircle({0, 0}, 120 * tool->scaleRate() / 8, 0, kSmokeSegments, kSmokeColour);
    puff->setPosition(position);
    // Added to the layer rather than to the missile, so the puff stays behind where it was
    // released; z-order 1 keeps it under the missiles at 2.
    engine::DrawNode* node = layer->addChild(std::move(puff), 1);
    // Shrinking and fading run side by side, and only then does the puff remove itself, so none
    // pile up on the layer.
    node->runAction(a::sequence(a::spawn(a::scaleTo(kSmokeLifeSeconds, 0), a::fadeOut(kSmokeLifeSeconds)),
                                a::removeSelf()));
}

void Helicopter::bulletSpark(engine::Point2 position, const std::string& kind) {
    const SparkKind* spark = nullptr;
    for (const SparkKind& k : kSparkKinds)
        if (kind == k.kind) spark = &k;
    // Leaves before any sound or set is used, which is how missileExplode gets a removal without a
    // spark by passing "".
    if (!spark) return;
    if (spark->sound) tool->playSFX(spark->sound, 1.0f);

    engine::Sprite** outer = sparkOuter[nextSpark];
    engine::Sprite** inner = sparkInner[nextSpark];
    // The next set may still be playing when more than 16 sparks start within 0.3 s; the oldest is
    // then cut off.
    rewind(outer, kSparkFrames);
    rewind(inner, kSparkFrames);
    outer[0]->setRotation(randomTurn());
    tool->mySpriteAnimation(outer, kSparkFrames, kSparkFrameSeconds, position, true, spark->outer);
    const engine::Size2 first = outer[0]->getContentSize();
    // This position is in the first outer frame's own coordinates: its middle, so both layers
    // share one centre.
    tool->mySpriteAnimation(inner, kSparkFrames, kSparkFrameSeconds, {first.width / 2, first.height / 2},
                            true, spark->inner);
    nextSpark = (nextSpark + 1) % kSparkSets;
}

void Helicopter::bulletRemove(const std::string& name, const std::string& sparkKind, engine::PhysicsBody& a,
                              engine::PhysicsBody& b) {
    // If the first body does not carry the kind, the second is taken without a check, so the
    // caller must know that one of the two does.
    engine::PhysicsBody& projectile = a.getCollisionBitmask() == seed->getColMask(name) ? a : b;
    engine::Node* node = projectile.getNode();
    // Done before the node goes, because the node lives on until its next action step and could
    // otherwise touch something again.
    projectile.removeFromWorld();
    if (!node) return;
    bulletSpark(node->getPosition(), sparkKind);
    // Ends a missile's smoke loop. It must come before the removal is queued, or it would cancel
    // that as well.
    node->stopAllActions();
    // The parameter a does not get in the way here: a name before :: is looked up only among
    // namespaces and types.
    node->runAction(a::removeSelf());
    // The node dies at the end of the frame; a slot must not outlive it.
    for (engine::Sprite*& slot : missile)
        if (slot == node) slot = nullptr;
}

void Helicopter::missileExplode(const std::string& name, engine::PhysicsBody& a, engine::PhysicsBody& b) {
    engine::PhysicsBody& projectile = a.getCollisionBitmask() == seed->getColMask(name) ? a : b;
    // The explosion takes its position from the node, so it comes before bulletRemove detaches the
    // body and queues the node's removal.
    if (engine::Node* node = projectile.getNode()) explode(node->getPosition());
    bulletRemove(name, "", a, b);
    if (name == "missile pinalty") isPunishmentMissileReady = true;
    if (name == "missile heli") isMissileReady = true;
}

void Helicopter::explode(engine::Point2 position) {
    engine::Sprite** frames = explosion[nextExplosion];
    // On the first frame this also cancels the parking still pending from an earlier run of the
    // set, which would carry the new blast away part-way. It has to precede the new parking
    // action, or that would be stopped too.
    rewind(frames, kExplosionFrames);
    engine::Sprite* first = frames[0];
    first->setRotation(randomTurn());
    // The blast body rides the fourth frame, a child of the first: parking the first frame takes
    // the body out of play with it.
    const engine::Point2 parking =
        tool->visibleOrigin + engine::Point2{-0.5f * tool->visibleSize.width, 2 * tool->visibleSize.height};
    // Eight frames of 0.06 s make 0.48 s. With a 1280 x 720 area at origin (0, 0) the parking
    // point is (-640, 1440), well outside the view.
    first->runAction(a::sequence(a::delay(kExplosionFrames * kExplosionFrameSeconds),
                                 a::call([first, parking] { first->setPosition(parking); })));
    tool->mySpriteAnimation(frames, kExplosionFrames, kExplosionFrameSeconds, position, false, {});
    nextExplosion = (nextExplosion + 1) % kExplosionSets;
    // Two puffs at one place, each with its own random turn. They use two of the 16 spark sets and
    // are silent, so only the explosion is heard.
    bulletSpark(position, "carbon");
    bulletSpark(position, "carbon");
    tool->playSFX("explode", 1.0f);
}
