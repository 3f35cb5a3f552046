// What happens when two bodies of a run start to touch.
#include <initializer_list>

#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/Events.h"
#include "engine/KeyValueStore.h"
#include "engine/Node.h"
#include "engine/Physics.h"
#include "game/StoreKeys.h"
#include "scenes/GameScene.h"

namespace {

// The kinds of the two bodies of one contact, in either order.
struct Pair {
    int a, b;
    bool is(int x, int y) const { return (a == x && b == y) || (a == y && b == x); }
    bool isAny(int x, std::initializer_list<int> others) const {
        for (int y : others)
            if (is(x, y)) return true;
        return false;
    }
};

engine::PhysicsBody& bodyOf(int kind, engine::PhysicsBody& a, engine::PhysicsBody& b) {
    return a.getCollisionBitmask() == kind ? a : b;
}

engine::Node* nodeOf(int kind, engine::PhysicsBody& a, engine::PhysicsBody& b) {
    return bodyOf(kind, a, b).getNode();
}

}  // namespace

bool GameScene::onContactBegin(engine::PhysicsBody& a, engine::PhysicsBody& b) {
    const Seed::Kinds& k = seed.kinds;
    const Pair p{a.getCollisionBitmask(), b.getCollisionBitmask()};
    const float unit = 120 * tool.scaleRate();

    auto push = [this](int status) {
        setHeliStatus(status);
        gui.heli_PinaltyBar_update(heliStatus);
    };
    auto stopPunishment = [this] {
        if (!isPunished) return;
        isPunished = false;
        unschedule(&GameScene::heli_punishmentMissile);
    };
    auto cure = [this] {
        if (isHeliControllable) return;
        isHeliControllable = true;
        helicopter.infected(false);
    };

    // First pass: at most one row acts, and a row whose pair matches ends the pass even when its
    // condition is false.
    if (p.is(k.detect, k.building)) {
        bodyOf(k.building, a, b).removeFromWorld();
    } else if (p.is(k.heli, k.edge)) {
        if (isHeliAlive) checkingCollisionObs(a, b, tool.visibleSize.width);
    } else if (p.is(k.heli, k.building)) {
        if (isHeliAlive) checkingCollisionObs(a, b, unit * 3);
    } else if (p.is(k.heli, k.zombie)) {
        if (isHeliAlive) {
            push(2);
            hideCollidedInstance("zombie", a, b);
            stopPunishment();
            if (heliStatus[0] == 2 && heliStatus[1] == 2 && heliStatus[2] == 2 && isHeliControllable) {
                isHeliControllable = false;
                helicopter.infected(true);
            }
        }
    } else if (p.is(k.heli, k.victim)) {
        if (isHeliAlive) {
            cure();
            stopPunishment();
            coinCollect(nodeOf(k.victim, a, b)->getPosition());
            hideCollidedInstance("victim", a, b);
            push(0);
        }
    } else if (p.is(k.heliZombified, k.heli)) {
        if (isHeliAlive) {
            push(2);
            checkingZombifiedHeliWreck(heliMaxHP, a, b);
        }
    } else if (p.is(k.heliZombified, k.bullet)) {
        checkingZombifiedHeliWreck(10, a, b);
        helicopter.bulletRemove("bullet", "fire", a, b);
    } else if (p.is(k.heliZombified, k.missilePinalty)) {
        helicopter.missileExplode("missile pinalty", a, b);
    } else if (p.is(k.heliZombified, k.missileHeli)) {
        helicopter.missileExplode("missile heli", a, b);
    } else if (p.isAny(k.bullet, {k.edge, k.building, k.oilDrum, k.changeWeapon, k.missilePinalty})) {
        helicopter.bulletRemove("bullet", "fire", a, b);
    } else if (p.is(k.bullet, k.zombie)) {
        checkingFiredTarget("zombie", -1, a, b);
    } else if (p.is(k.bullet, k.victim)) {
        cure();
        checkingFiredTarget("victim", -1, a, b);
    } else if (p.is(k.missilePinalty, k.edge)) {
        // The missile is launched on the top edge left of the centre line; only the far side of the
        // play area sets it off.
        const float x = nodeOf(k.missilePinalty, a, b)->getPositionX();
        if (x >= tool.visibleOrigin.x + 0.5f * tool.visibleSize.width)
            helicopter.missileExplode("missile pinalty", a, b);
    }

    // Second pass, run whatever the first one did.
    if (p.is(k.missilePinalty, k.heli)) {
        if (isHeliAlive) helicopter.missileExplode("missile pinalty", a, b);
    } else if (p.isAny(k.missilePinalty,
                       {k.building, k.zombie, k.victim, k.bullet, k.oilDrum, k.changeWeapon})) {
        helicopter.missileExplode("missile pinalty", a, b);
    } else if (p.isAny(k.missileHeli, {k.edge, k.building, k.zombie, k.victim, k.oilDrum, k.changeWeapon})) {
        helicopter.missileExplode("missile heli", a, b);
    } else if (p.is(k.explosion, k.heli)) {
        if (isHeliAlive) checkingHeliWreck(50, {0, 0});
    } else if (p.is(k.explosion, k.heliZombified)) {
        checkingZombifiedHeliWreck(50, a, b);
    } else if (p.is(k.explosion, k.zombie)) {
        checkingFiredTarget("zombie", -3, a, b);
    } else if (p.is(k.explosion, k.victim)) {
        cure();
        checkingFiredTarget("victim", -3, a, b);
    } else if (p.is(k.oilDrum, k.heli)) {
        if (isHeliAlive) oilDrumOnContact(a, b);
    } else if (p.isAny(k.oilDrum, {k.bullet, k.missilePinalty, k.missileHeli, k.explosion})) {
        oilDrumOnContact(a, b);
    } else if (p.is(k.changeWeapon, k.heli)) {
        if (isHeliAlive) {
            engine::Node* heli = nodeOf(k.heli, a, b);
            heli->setTag(heli->getTag() == 0 ? 1 : 0);
            hideCollidedInstance("change weapon", a, b);
            gui.showAlert("WEAPON SWAPPED", {255, 255, 0}, {255, 127, 0, 255});
            tool.playSFX("change weapon", 1.0f);
        }
    } else if (p.isAny(k.changeWeapon, {k.bullet, k.missilePinalty, k.missileHeli, k.explosion})) {
        hideCollidedInstance("change weapon", a, b);
    }
    return true;
}

void GameScene::checkingCollisionObs(engine::PhysicsBody& a, engine::PhysicsBody& b, float obstacleWidth) {
    const int heliKind = seed.getColMask("heli");
    engine::Node* h = a.getCollisionBitmask() == heliKind ? a.getNode() : b.getNode();
    engine::Node* o = h == a.getNode() ? b.getNode() : a.getNode();
    const engine::Point2 hp = h->getPosition();
    const float halfHeight = h->getContentSize().height / 2;
    // Flying into the obstacle's left side is a crash; grazing its roof or the screen's rim a knock.
    const int damage = hp.x > o->getPositionX() - 0.5f * obstacleWidth ? 50 : 1000;

    // The point is where the helicopter touched, read before the bounce moves it.
    engine::Point2 where{hp.x, hp.y - halfHeight};
    if (obstacleWidth > 0.5f * tool.visibleSize.width) {
        const bool low = hp.y < tool.visibleOrigin.y + 0.5f * tool.visibleSize.height;
        if (!low) where.y = hp.y + halfHeight;
        helicopter.offset("edge", low);
    } else {
        helicopter.offset("building", true);
    }
    checkingHeliWreck(damage, where);
}

void GameScene::checkingHeliWreck(int damage, engine::Point2 where) {
    if (!isHeliAlive) return;
    // A heal past the run's starting HP is dropped whole.
    if (helicopter.getHP() - damage > heliMaxHP) damage = 0;
    if (helicopter.isWreck(damage, where)) {
        // Only this scene's own: a pause or lesson pushed earlier in this frame already listens,
        // and the player must still be able to leave it.
        director_.events().removeListenersFor(this);
        runTouchListener = nullptr;
        menuTouchListener = nullptr;
        isHeliAlive = false;
        // Shots and blasts already on their way keep acting until the game-over scene covers the run.
        contacting();
        unschedule(&GameScene::heli_fire);
        // A pause asked for and not yet open is dropped with the rest of the input.
        unschedule(&GameScene::goToPauseScene);
        scheduleOnce(&GameScene::goToGameOverScene, 1.0f);
        if (tool.store.getBool(keys::kSoundOn)) director_.audio().stop(tool.store.getInt(keys::kFanSoundId));
        // A pause opened earlier in this frame pops back with the rotor on; it is silenced again in
        // the first frame this scene runs.
        scheduleOnce(&GameScene::silenceRotor, 0);
    }
    gui.heli_HPBar_update(helicopter.getHP(), heliMaxHP);
}

void GameScene::checkingFiredTarget(const std::string& kind, int damage, engine::PhysicsBody& a,
                                    engine::PhysicsBody& b) {
    if (kind == "zombie") {
        scoreAddition(10);
        if (damage == -1) helicopter.bulletRemove("bullet", "zombie blood", a, b);
        engine::Node* zombie = nodeOf(seed.getColMask("zombie"), a, b);
        const engine::Point2 where = zombie->getPosition();
        zombie->setTag(zombie->getTag() + damage);
        if (obstacles.zombieCarnage()) {
            coinCollect(where);
            checkingHeliWreck(-10, {0, 0});
        }
    } else if (kind == "victim") {
        if (damage == -1) helicopter.bulletRemove("bullet", "victim blood", a, b);
        engine::Node* victim = nodeOf(seed.getColMask("victim"), a, b);
        victim->setTag(victim->getTag() + damage);
        if (obstacles.victimCarnage()) {
            setHeliStatus(1);
            gui.heli_PinaltyBar_update(heliStatus);
            checkingHeliWreck(-10, {0, 0});
        }
        if (heliStatus[0] == 1 && heliStatus[1] == 1 && heliStatus[2] == 1 && !isPunished) {
            isPunished = true;
            gui.showAlert("PUNISHMENT!!!", {255, 0, 0}, {127, 0, 0, 255});
            schedule(&GameScene::heli_punishmentMissile, 0);
            tool.playSFX("punishment", 1.0f);
        }
    }
}

void GameScene::hideCollidedInstance(const std::string& kind, engine::PhysicsBody& a,
                                     engine::PhysicsBody& b) {
    engine::Node* node = nodeOf(seed.getColMask(kind), a, b);
    const std::string spark = kind == "zombie" ? "zombie pick" : kind == "victim" ? "victim pick" : kind;
    helicopter.bulletSpark(node->getPosition(), spark);
    node->stopAllActions();
    // Parked above the visible area with its body, where the pool takes it again.
    node->setPosition(tool.visibleOrigin.x + 0.5f * tool.visibleSize.width,
                      tool.visibleOrigin.y + 2 * tool.visibleSize.height);
}

void GameScene::checkingZombifiedHeliWreck(int damage, engine::PhysicsBody& a, engine::PhysicsBody& b) {
    engine::Node* zombified = nodeOf(seed.getColMask("heli zombified"), a, b);
    // Read before the damage: a destroyed one is sent back to its waiting point below the screen,
    // and the coin belongs where it was hit.
    const engine::Point2 where = zombified->getPosition();
    if (helicopter.isWreck(zombified->getTag(), damage)) {
        coinCollect(where);
        scoreAddition(50);
    }
}

void GameScene::oilDrumOnContact(engine::PhysicsBody& a, engine::PhysicsBody& b) {
    const engine::Point2 where = nodeOf(seed.getColMask("oil drum"), a, b)->getPosition();
    hideCollidedInstance("oil drum", a, b);
    helicopter.explode(where);
}
