// Hit points of the player and the zombified helicopters, wrecks, the bounce off buildings and
// the screen's edge, and the infected overlay.
#include "engine/Actions.h"
#include "engine/Physics.h"
#include "engine/Sprite.h"
#include "game/Helicopter.h"
#include "game/Tool.h"

namespace a = engine::actions;

namespace {
constexpr float kBounceSpeed = 250;
constexpr float kSinkSpeed = -125;
constexpr float kBounceTilt = 22.5f;
constexpr double kBounceSeconds = 0.1;
// A knock of exactly this size changes the HP without sparks or sound.
constexpr int kSilentDamage = 10;
constexpr int kFireSparkRounds = 2;
constexpr double kBlinkHalfSeconds = 0.25;
// Gap left between the hull and the play area's edge after a bounce: more than the fastest climb
// covers in one physics step (1/60 s), so that the world sees the hull apart from the line before
// any later move can bring it back, and a finger in the very next frame is knocked again rather
// than let through; still too small to see.
constexpr float kEdgeClearance = kBounceSpeed / 60 + 1;
}  // namespace

bool Helicopter::isWreck(int index, int damage) {
    std::int32_t& hp = stats[kModels + index].HP;
    hp -= damage;
    if (hp > 0) return false;
    engine::Sprite* heli = zombifiedHeliBody[index];
    const engine::Point2 where = heli->getPosition();
    heli->stopAllActions();
    heli->setPosition(zombifiedWaitingPoint());
    explode(where);
    hp = kZombifiedHP;
    return true;
}

bool Helicopter::isWreck(int damage, engine::Point2 position) {
    std::int32_t& hp = stats[currentSelected].HP;
    hp -= damage;
    engine::Sprite* body = heliBody[currentSelected];
    if (hp > 0) {
        if (damage >= 1 && damage != kSilentDamage) {
            if (position == engine::Point2{0, 0})
                position = body->getPosition() - engine::Point2{0, body->getContentSize().height / 2};
            const float halfUnit = 120 * tool->scaleRate() / 2;
            for (int round = 0; round < kFireSparkRounds; ++round) {
                bulletSpark({position.x - halfUnit, position.y}, "fire");
                bulletSpark(position, "fire");
                bulletSpark({position.x + halfUnit, position.y}, "fire");
            }
            tool->playSFX("frict", 1.0f);
        }
        return false;
    }
    const engine::Point2 where = body->getPosition();
    body->setVisible(false);
    heliMainFan[currentSelected]->setVisible(false);
    for (engine::Sprite* blade : heliTailFan[currentSelected]) blade->setVisible(false);
    // A bounce's follow-up still pending would set it sinking again: the wreck stays put.
    body->stopAllActions();
    if (heliPhysicsBody) heliPhysicsBody->setVelocity({0, 0});
    explode(where);
    return true;
}

void Helicopter::offset(const std::string& name, bool up) {
    const bool edge = name == "edge";
    if (!edge && name != "building") return;
    engine::Sprite* body = heliBody[currentSelected];
    body->stopAllActions();
    const float h = body->getContentSize().height;
    engine::Point2 to = body->getPosition() + engine::Point2{0, up ? h / 2 : -h / 2};
    if (edge) {
        // Against the play area's floor or ceiling (the edge box, 6 U either side of the centre),
        // not the screen's: they differ off 16:9. The hull, in the tilt it has now, is placed just
        // clear of the line: contacts begin only when bodies start to touch, so a hull left on or
        // across the line would never be knocked again and could sink or climb through it.
        const float halfPlay = 6 * 120 * tool->scaleRate();
        const engine::Point2 centre = tool->visibleCenter();
        const auto [below, above] = hullReach();
        to = {centre.x, up ? centre.y - halfPlay + below + kEdgeClearance
                           : centre.y + halfPlay - above - kEdgeClearance};
    }
    body->setPosition(to);
    if (up) {
        body->runAction(a::rotateTo(0.5, kBounceTilt));
        heliPhysicsBody->setVelocity({0, kBounceSpeed});
        // A fly() within the 0.1 s stops this with the body's other actions.
        body->runAction(a::sequence(a::delay(kBounceSeconds), a::call([this] { fall(); })));
    } else {
        body->runAction(a::rotateTo(1.0, 0));
        heliPhysicsBody->setVelocity({0, kSinkSpeed});
    }
}

void Helicopter::infected(bool on) {
    infectedOverlay->stopAllActions();
    infectedOverlay->setVisible(on);
    if (on)
        infectedOverlay->runAction(
            a::repeatForever(a::sequence(a::fadeOut(kBlinkHalfSeconds), a::fadeIn(kBlinkHalfSeconds))));
}
