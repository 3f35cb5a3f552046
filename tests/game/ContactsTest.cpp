// The contact rules of a run: the handler is called with real bodies of the scene, as the
// physics world would call it, and the tests look at what the rules changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "engine/Director.h"
#include "engine/DrawNode.h"
#include "engine/Events.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Physics.h"
#include "engine/Sprite.h"
#include "tests/support/GameFixture.h"

using engine::PhysicsBody;
using engine::Point2;
using engine::testing::AudioEvent;

namespace {

// A run just started, lessons off, on model 0 (100 HP).
struct ContactRig {
    // Owns the scene that `gs` points into, so the references the helpers return are good only
    // while the rig lives and the scene keeps the node.
    std::unique_ptr<engine::testing::Device> device = gametest::makeDevice(gametest::headless());
    GameScene* gs = nullptr;

    // The lesson flags are cleared before launching so that no lesson covers the run. The play
    // button is then tapped where the menu actually placed it, and one frame lets the run begin
    // before a test looks at it.
    ContactRig() {
        device->store().setInt("IS TUTORIAL NEEDED 1", 0);
        device->store().setInt("IS TUTORIAL NEEDED 2", 0);
        gs = gametest::launchToMenu(*device);
        const Point2 play = gs->gui.preBtns[0].unpressed->getPosition();
        device->tap(play.x, play.y);
        device->frames(1);
    }

    // The collision bitmask doubles as the kind of a body: add() stamps it on new bodies and
    // edge() searches by it.
    int kind(const char* name) const { return gs->seed.getColMask(name); }
    PhysicsBody& heli() const { return *gs->helicopter.heliPhysicsBody; }
    engine::Sprite* heliNode() const { return gs->helicopter.heliBody[gs->helicopter.currentSelected]; }
    int hp() const { return gs->helicopter.getHP(); }
    // Writes the current model's HP directly, so no damage or healing rule runs.
    void setHP(int hp) { gs->helicopter.stats[gs->helicopter.currentSelected].HP = hp; }
    int score() { return device->store().getInt("CURRENT SCORE"); }
    int coins() { return device->store().getInt("CURRENT COINS"); }
    // The waiting point of the pools; an actor found here has been taken out of play.
    Point2 hidden() const { return gs->obstacles.hiddenPoint(); }

    // A stand-in projectile or obstacle of `name` at `at`, with a box body like the game's own.
    PhysicsBody& add(const char* name, Point2 at, engine::Size2 size = {20, 20}) {
        auto node = engine::Node::create();
        node->setContentSize(size);
        node->setPosition(at);
        auto body = PhysicsBody::createBox(size);
        // Not dynamic, so the body stays where the test puts it when frames run.
        body->setDynamic(false);
        body->setContactTestBitmask(1);
        body->setCollisionBitmask(kind(name));
        // The raw pointer is taken before the node moves into the scene, which then owns the node
        // and its body.
        PhysicsBody* raw = node->setPhysicsBody(std::move(body));
        gs->addChild(std::move(node), 2);
        return *raw;
    }
    // An actor standing on screen (a pool's sprite taken off its waiting point).
    PhysicsBody& zombie(int i, Point2 at = {1200, 500}) {
        // Sprite and body share the pool index. Only the position changes, so the hits left on the
        // sprite's tag are whatever earlier contacts made them.
        gs->obstacles.zombies[i]->setPosition(at);
        return *gs->obstacles.zombieBodies[i];
    }
    PhysicsBody& victim(int i, Point2 at = {1200, 500}) {
        gs->obstacles.victims[i]->setPosition(at);
        return *gs->obstacles.victimBodies[i];
    }
    PhysicsBody& blast(int i = 0) { return *gs->helicopter.explosionPhysicsBody[i]; }
    // Finds the screen border by its kind in the running scene's physics world. Gives null when no
    // body matches, so callers check it before use.
    PhysicsBody* edge() const {
        for (PhysicsBody* body : device->runningScene()->getPhysicsWorld()->getBodies())
            if (body->getCollisionBitmask() == kind("edge")) return body;
        return nullptr;
    }
    // Calls the game's handler directly and at once, with the bodies in the order given. They need
    // not overlap and no frame has to run, which lets a test choose both the pair and its order.
    bool contact(PhysicsBody& a, PhysicsBody& b) { return gs->onContactBegin(a, b); }

    // Counts labels whose text matches exactly, so it also shows whether a message was put up
    // twice.
    int count(const std::string& text) {
        int n = 0;
        for (const auto& info : device->nodes())
            if (info.type == "label" && info.text == text) ++n;
        return n;
    }
    // Looks through the whole audio log since the device was made, not just the latest contact.
    int plays(const std::string& path) const {
        const auto& log = device->audio();
        return static_cast<int>(std::count_if(log.begin(), log.end(), [&](const AudioEvent& e) {
            return e.kind == AudioEvent::Play && e.path == path;
        }));
    }
    std::array<int, 3> status() const { return {gs->heliStatus[0], gs->heliStatus[1], gs->heliStatus[2]}; }
};

}  // namespace

// Both passes act on one contact, whichever body the world names first.
TEST(Contacts, ABulletMeetingAnObstacleIsRemovedAndTheObstacleReacts) {
    // What should become of the body the bullet meets. Leaving the world and being parked are
    // separate outcomes: a pooled actor keeps its body in the world and only moves away, while the
    // missile's body is removed.
    struct Case {
        const char* other;
        bool otherLeavesWorld;
        bool otherParked;  // taken out of play above the visible area
        bool explodes;
    };
    const Case cases[] = {
        {"oil drum", false, true, true},        {"change weapon", false, true, false},
        {"missile pinalty", true, false, true}, {"edge", false, false, false},
        {"building", false, false, false},
    };
    ContactRig rig;
    for (const Case& c : cases) {
        for (bool bulletFirst : {true, false}) {
            const std::string what =
                std::string(c.other) + (bulletFirst ? ", bullet first" : ", bullet second");
            // A new bullet for each pass, because the contact removes the previous one from the
            // world.
            PhysicsBody& bullet = rig.add("bullet", {900, 500});
            PhysicsBody* other = nullptr;
            // Drums and weapon pick-ups are taken from the game's own pools, since the rule parks
            // the pooled sprite. They are placed again on each pass because the pass before left
            // them at the waiting point.
            if (std::string(c.other) == "oil drum") {
                rig.gs->obstacles.oilDrums[0]->setPosition({1000, 400});
                other = rig.gs->obstacles.oilDrumBodies[0];
            } else if (std::string(c.other) == "change weapon") {
                rig.gs->obstacles.changeWeapons[0]->setPosition({1000, 400});
                other = rig.gs->obstacles.changeWeaponBodies[0];
            } else {
                other = &rig.add(c.other, {1000, 400});
            }
            // The index of the explosion to be used next. A change after the contact means one was
            // set off, and the saved value then tells which one to inspect.
            const int explosionsBefore = rig.gs->helicopter.nextExplosion;
            EXPECT_TRUE(bulletFirst ? rig.contact(bullet, *other) : rig.contact(*other, bullet)) << what;
            EXPECT_FALSE(bullet.isInWorld()) << what;
            EXPECT_EQ(!other->isInWorld(), c.otherLeavesWorld) << what;
            EXPECT_EQ(other->getNode()->getPosition() == rig.hidden(), c.otherParked) << what;
            EXPECT_EQ(rig.gs->helicopter.nextExplosion != explosionsBefore, c.explodes) << what;
            if (c.explodes && c.otherParked) {
                // The drum goes off where it stood, not where it was parked.
                const engine::Sprite* frame = rig.gs->helicopter.explosion[explosionsBefore][0];
                EXPECT_EQ(frame->getPosition(), (Point2{1000, 400})) << what;
            }
            rig.device->frames(1);
        }
    }
}

TEST(Contacts, ABulletOnAZombieScoresAtOnceAndTheKillPaysAndHeals) {
    ContactRig rig;
    const int maxHP = rig.gs->heliMaxHP;
    // Thirty below the maximum leaves room for the heal of ten, which should bring it to twenty
    // below.
    rig.setHP(maxHP - 30);
    PhysicsBody& z = rig.zombie(3, {1300, 450});
    const int score0 = rig.score();
    for (int hit = 1; hit <= 2; ++hit) {
        rig.contact(rig.add("bullet", {1290, 450}), z);
        EXPECT_EQ(rig.score(), score0 + 10 * hit) << "hit " << hit;
        // The tag holds the hits still needed, counting down from kFullHits.
        EXPECT_EQ(rig.gs->obstacles.zombies[3]->getTag(), Obstacles::kFullHits - hit);
        EXPECT_EQ(rig.coins(), 0);
        EXPECT_EQ(rig.hp(), maxHP - 30);
    }
    rig.contact(z, rig.add("bullet", {1290, 450}));
    // Three hits at 10 each make 30, and the kill adds 20 more.
    EXPECT_EQ(rig.score(), score0 + 30 + 20);
    EXPECT_EQ(rig.coins(), 1);
    EXPECT_EQ(rig.hp(), maxHP - 20);
    EXPECT_FALSE(rig.gs->obstacles.zombies[3]->isVisible());
    // The coin shows where the zombie was killed.
    EXPECT_EQ(rig.gs->gui.coinFrames[0][0]->getPosition(), (Point2{1300, 450}));
}

TEST(Contacts, AKillHealsOnlyWhenTheWholeTenFitsUnderTheStartingHP) {
    struct Case {
        int below, healed;
    };
    // Healing is all or nothing: at 9 below, ten points would overshoot and nothing is given; at
    // 10 below they land exactly on the maximum; at 35 below the result is 25 below.
    const Case cases[] = {{0, 0}, {5, 0}, {9, 0}, {10, 10}, {35, 10}};
    ContactRig rig;
    const int maxHP = rig.gs->heliMaxHP;
    for (const Case& c : cases) {
        rig.setHP(maxHP - c.below);
        // A blast takes all three hits of a zombie, and all three of a victim.
        rig.contact(rig.blast(), rig.zombie(0));
        EXPECT_EQ(rig.hp(), maxHP - c.below + c.healed) << "zombie, " << c.below << " below";
        // Set again because the zombie's kill may just have healed the helicopter.
        rig.setHP(maxHP - c.below);
        rig.contact(rig.victim(0), rig.blast());
        EXPECT_EQ(rig.hp(), maxHP - c.below + c.healed) << "victim, " << c.below << " below";
        // Each victim blown up leaves a mark here. Without clearing them, the third case would
        // fill all three slots and start a punishment in the shared rig.
        rig.gs->heliStatus[0] = rig.gs->heliStatus[1] = rig.gs->heliStatus[2] = 0;
    }
}

TEST(Contacts, TheHelicopterHittingABuildingPaysByWhereItsCentreIs) {
    struct Case {
        float dx;  // the helicopter's x minus the building's left crash line, in units of U
        int damage;
    };
    const Case cases[] = {{-0.5f, 1000}, {0, 1000}, {0.01f, 50}, {1.0f, 50}};
    for (const Case& c : cases) {
        // A fresh run for each case, since a fatal crash ends the run and the other crash lowers
        // HP.
        ContactRig rig;
        const float u = 120 * rig.gs->tool.scaleRate();
        engine::DrawNode* building = rig.gs->obstacles.buildingSpawn(true, 4);
        const float heliX = rig.heliNode()->getPositionX();
        // The crash line lies 1.5 units left of the building's position. Solving for that position
        // puts the line at heliX - dx * u: with dx = 1 the building stands half a unit right of
        // the helicopter and its line one unit left. A centre exactly on the line still counts as
        // a fatal crash.
        building->setPosition(heliX - c.dx * u + 1.5f * u, 300);
        rig.contact(rig.heli(), *building->getPhysicsBody());
        // Damage of 1000 is far above the starting HP, so the wreck itself is checked and not the
        // HP left.
        if (c.damage >= rig.gs->heliMaxHP) {
            EXPECT_FALSE(rig.gs->isHeliAlive) << c.dx;
        } else {
            EXPECT_TRUE(rig.gs->isHeliAlive) << c.dx;
            EXPECT_EQ(rig.hp(), rig.gs->heliMaxHP - c.damage) << c.dx;
        }
    }
}

TEST(Contacts, TheScreenEdgeCostsFiftyAtTheTopAndTheBottom) {
    for (float y : {60.0f, 1020.0f}) {
        // One run per height: two hits of 50 on the same helicopter would use up its 100 HP.
        ContactRig rig;
        // Places the helicopter near the bottom, then near the top, because the edge is one body
        // and only the height tells the two sides apart.
        rig.heliNode()->setPositionY(y);
        PhysicsBody* edge = rig.edge();
        ASSERT_NE(edge, nullptr);
        rig.contact(*edge, rig.heli());
        EXPECT_EQ(rig.hp(), rig.gs->heliMaxHP - 50) << y;
        EXPECT_TRUE(rig.gs->isHeliAlive);
    }
}

TEST(Contacts, ThreeVictimsShotPunishOnceAndAPickUpForgives) {
    ContactRig rig;
    const std::string sound = "SOUNDS/punishment.mp3";
    // Marks of 1 fill the status lights from the last slot forwards, so two victims give {0, 1,
    // 1}. A blast takes all of a victim's hits, so one contact is enough for each.
    for (int v = 0; v < 2; ++v) rig.contact(rig.blast(), rig.victim(v));
    EXPECT_EQ(rig.status(), (std::array<int, 3>{0, 1, 1}));
    EXPECT_FALSE(rig.gs->isPunished);
    rig.contact(rig.blast(), rig.victim(2));
    EXPECT_EQ(rig.status(), (std::array<int, 3>{1, 1, 1}));
    EXPECT_TRUE(rig.gs->isPunished);
    EXPECT_TRUE(rig.gs->isScheduled(&GameScene::heli_punishmentMissile));
    EXPECT_EQ(rig.count("PUNISHMENT!!!"), 1);
    EXPECT_EQ(rig.plays(sound), 1);

    // A fourth victim, and a bullet that only wounds one, start nothing new.
    rig.contact(rig.victim(3), rig.blast());
    // One bullet takes only one of the victim's three hits.
    rig.contact(rig.add("bullet", {1190, 500}), rig.victim(4));
    EXPECT_EQ(rig.count("PUNISHMENT!!!"), 1);
    EXPECT_EQ(rig.plays(sound), 1);

    const int coins0 = rig.coins();
    PhysicsBody& saved = rig.victim(5, {700, 500});
    rig.contact(rig.heli(), saved);
    EXPECT_FALSE(rig.gs->isPunished);
    EXPECT_FALSE(rig.gs->isScheduled(&GameScene::heli_punishmentMissile));
    // The pick-up clears one light, which is enough to break the row of three and call the
    // missiles off.
    EXPECT_EQ(rig.status(), (std::array<int, 3>{1, 1, 0}));
    EXPECT_EQ(rig.coins(), coins0 + 1);
    EXPECT_EQ(rig.gs->obstacles.victims[5]->getPosition(), rig.hidden());
}

TEST(Contacts, AZombieContactStopsThePunishment) {
    ContactRig rig;
    for (int v = 0; v < 3; ++v) rig.contact(rig.blast(), rig.victim(v));
    ASSERT_TRUE(rig.gs->isPunished);
    // Touching a zombie ends the punishment just as picking up a victim does, and the zombie is
    // parked.
    rig.contact(rig.zombie(0, {700, 500}), rig.heli());
    EXPECT_FALSE(rig.gs->isPunished);
    EXPECT_FALSE(rig.gs->isScheduled(&GameScene::heli_punishmentMissile));
    EXPECT_EQ(rig.gs->obstacles.zombies[0]->getPosition(), rig.hidden());
}

TEST(Contacts, ThreeZombiesInfectAndAZombifiedHelicopterNeverDoesByItself) {
    ContactRig rig;
    rig.contact(rig.heli(), rig.zombie(0));
    rig.contact(rig.zombie(1), rig.heli());
    // Zombies leave marks of 2, filled from the last slot like the marks for shot victims.
    EXPECT_EQ(rig.status(), (std::array<int, 3>{0, 2, 2}));
    EXPECT_TRUE(rig.gs->isHeliControllable);
    // This contact supplies the third mark, yet control stays with the player: a full row is not
    // enough when a zombified helicopter completed it.
    rig.contact(rig.heli(), *rig.gs->helicopter.zombifiedHeliPhysicsBody[0]);
    EXPECT_EQ(rig.status(), (std::array<int, 3>{2, 2, 2}));
    EXPECT_TRUE(rig.gs->isHeliControllable);
    EXPECT_FALSE(rig.gs->helicopter.infectedOverlay->isVisible());

    // The lights were already full, so it is the zombie's touch that brings on the infection and
    // the overlay.
    rig.contact(rig.zombie(2), rig.heli());
    EXPECT_FALSE(rig.gs->isHeliControllable);
    EXPECT_TRUE(rig.gs->helicopter.infectedOverlay->isVisible());
}

TEST(Contacts, AVictimShotBlownUpOrPickedUpCures) {
    enum How { Bullet, Blast, PickUp };
    // Each way of curing needs its own infected helicopter, as the first cure would leave nothing
    // for the next to show.
    for (How how : {Bullet, Blast, PickUp}) {
        ContactRig rig;
        for (int z = 0; z < 3; ++z) rig.contact(rig.heli(), rig.zombie(z));
        ASSERT_FALSE(rig.gs->isHeliControllable) << how;
        PhysicsBody& v = rig.victim(0);
        // A single bullet only wounds the victim, and that already cures.
        if (how == Bullet) rig.contact(rig.add("bullet", {1190, 500}), v);
        if (how == Blast) rig.contact(v, rig.blast());
        if (how == PickUp) rig.contact(rig.heli(), v);
        EXPECT_TRUE(rig.gs->isHeliControllable) << how;
        EXPECT_FALSE(rig.gs->helicopter.infectedOverlay->isVisible()) << how;
    }
}

TEST(Contacts, AWeaponPickUpSwapsTheWeaponBackAndForth) {
    ContactRig rig;
    const std::string sound = "SOUNDS/change_weapon.mp3";
    // The body's tag tells which weapon is fitted. A run starts at 0, so the first pick-up gives 1
    // and the second returns it to 0.
    for (int expected : {1, 0}) {
        rig.gs->obstacles.changeWeapons[expected]->setPosition({700, 500});
        rig.contact(*rig.gs->obstacles.changeWeaponBodies[expected], rig.heli());
        EXPECT_EQ(rig.heliNode()->getTag(), expected);
        EXPECT_EQ(rig.gs->obstacles.changeWeapons[expected]->getPosition(), rig.hidden());
    }
    EXPECT_EQ(rig.count("WEAPON SWAPPED"), 2);
    EXPECT_EQ(rig.plays(sound), 2);
}

TEST(Contacts, AZombifiedHelicopterPaysWhereItIsDestroyed) {
    ContactRig rig;
    engine::Sprite* zh = rig.gs->helicopter.zombifiedHeliBody[2];
    zh->setPosition({1400, 700});
    PhysicsBody& body = *rig.gs->helicopter.zombifiedHeliPhysicsBody[2];
    const int score0 = rig.score();
    // Nine hits pay neither score nor coins, unlike hits on a zombie; the tenth destroys it.
    for (int hit = 1; hit < 10; ++hit) rig.contact(body, rig.add("bullet", {1390, 700}));
    EXPECT_EQ(rig.coins(), 0);
    EXPECT_EQ(rig.score(), score0);
    rig.contact(rig.add("bullet", {1390, 700}), body);
    EXPECT_EQ(rig.coins(), 1);
    // The destruction brings 50 and 20 together, all on the last hit.
    EXPECT_EQ(rig.score(), score0 + 50 + 20);
    EXPECT_EQ(rig.gs->gui.coinFrames[0][0]->getPosition(), (Point2{1400, 700}));
}

TEST(Contacts, ThePunishmentMissileOnTheEdgeExplodesOnlyRightOfTheCentreLine) {
    struct Case {
        float dx;  // from the centre line
        bool explodes;
    };
    // The centre line itself counts as the right side: 0 explodes and -1 does not.
    const Case cases[] = {{-300, false}, {-1, false}, {0, true}, {400, true}};
    ContactRig rig;
    PhysicsBody* edge = rig.edge();
    ASSERT_NE(edge, nullptr);
    const float centre = rig.gs->tool.visibleCenter().x;
    for (const Case& c : cases) {
        // Each case gets its own missile, because an exploding one leaves the world.
        PhysicsBody& missile = rig.add("missile pinalty", {centre + c.dx, 1000});
        rig.contact(*edge, missile);
        EXPECT_EQ(!missile.isInWorld(), c.explodes) << c.dx;
        rig.device->frames(1);
    }
}

TEST(Contacts, TheDetectorLineTakesABuildingOutOfTheWorld) {
    ContactRig rig;
    engine::DrawNode* building = rig.gs->obstacles.buildingSpawn(true, 3);
    PhysicsBody& detector = rig.add("detect", {500, 500});
    PhysicsBody& body = *building->getPhysicsBody();
    // Checked first, since a building that was not in the world to begin with would make the
    // result below meaningless.
    ASSERT_TRUE(body.isInWorld());
    rig.contact(detector, body);
    EXPECT_FALSE(body.isInWorld());
    // The detector has to outlive the contact to catch the buildings that follow.
    EXPECT_TRUE(detector.isInWorld());
}

TEST(Contacts, AfterTheWreckOnlyShotsAndBlastsStillAct) {
    ContactRig rig;
    // Fire on the right half so the wreck has a firing timer to stop.
    rig.device->touchBegin(1, 1500, 500);
    rig.device->frames(1);
    ASSERT_TRUE(rig.gs->isScheduled(&GameScene::heli_fire));
    // Low enough for a single blast to wreck the helicopter.
    rig.setHP(40);
    rig.contact(rig.blast(), rig.heli());
    ASSERT_FALSE(rig.gs->isHeliAlive);
    EXPECT_FALSE(rig.gs->isScheduled(&GameScene::heli_fire));
    // The change of scene is only scheduled at this point, so the game scene is still there for
    // the checks that follow.
    EXPECT_TRUE(rig.gs->isScheduled(&GameScene::goToGameOverScene));
    // Only the new contact listener is left.
    EXPECT_EQ(rig.gs->tool.director.events().listenerCount(), 1);
    // The game keeps the playing fan sound's id in the store; it picks the matching stop out of
    // the log.
    const int fan = rig.device->store().getInt("ID FAN SOUND");
    const auto& log = rig.device->audio();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                            [&](const AudioEvent& e) { return e.kind == AudioEvent::Stop && e.id == fan; }));

    // The helicopter's own contacts do nothing now.
    const int hp = rig.hp(), score = rig.score(), coins = rig.coins();
    const auto status = rig.status();
    // An ordinary on-screen point. Actors are put here before touching the wreck, and finding them
    // still here shows that no pick-up or collision rule parked them.
    const Point2 on{700, 500};
    rig.contact(rig.heli(), rig.zombie(0, on));
    rig.contact(rig.victim(0, on), rig.heli());
    rig.contact(rig.heli(), *rig.edge());
    rig.contact(rig.heli(), *rig.gs->obstacles.buildingSpawn(true, 3)->getPhysicsBody());
    rig.gs->obstacles.oilDrums[0]->setPosition(on);
    rig.contact(*rig.gs->obstacles.oilDrumBodies[0], rig.heli());
    rig.gs->obstacles.changeWeapons[0]->setPosition(on);
    rig.contact(rig.heli(), *rig.gs->obstacles.changeWeaponBodies[0]);
    rig.contact(rig.blast(1), rig.heli());
    EXPECT_EQ(rig.hp(), hp);
    EXPECT_EQ(rig.score(), score);
    EXPECT_EQ(rig.coins(), coins);
    EXPECT_EQ(rig.status(), status);
    EXPECT_EQ(rig.gs->obstacles.zombies[0]->getPosition(), on);
    EXPECT_EQ(rig.gs->obstacles.victims[0]->getPosition(), on);
    EXPECT_EQ(rig.gs->obstacles.oilDrums[0]->getPosition(), on);
    EXPECT_EQ(rig.gs->obstacles.changeWeapons[0]->getPosition(), on);
    EXPECT_EQ(rig.heliNode()->getTag(), 0);

    // Bullets and blasts keep acting, through the physics world's new listener too.
    rig.contact(rig.add("bullet", {690, 500}), rig.zombie(0, on));
    EXPECT_EQ(rig.score(), score + 10);
    // Zombie and bullet share one spot, so the physics step finds the contact itself and reports
    // it through the listener instead of through contact().
    rig.zombie(1, {300, 300});
    rig.add("bullet", {300, 300});
    rig.device->frames(1);
    EXPECT_EQ(rig.gs->obstacles.zombies[1]->getTag(), Obstacles::kFullHits - 1);

    // No touch acts any more, and the run's timers keep counting after the game screen goes.
    rig.device->touchEnd(1, 1500, 500);
    rig.device->tap(100, 500);
    rig.device->advance(1.5);
    // Neither lifting the firing finger nor a tap on the left half may move the wreck.
    EXPECT_EQ(rig.gs->helicopter.heliPhysicsBody->getVelocity(), (Point2{0, 0}));
    EXPECT_GT(rig.score(), score + 10);
}

// One contact found by the physics world itself, start to finish.
TEST(Contacts, TheWorldReportsAZombieTouchingTheHelicopter) {
    ContactRig rig;
    // Placed right on the helicopter, so the next physics step has an overlap to report.
    rig.zombie(4, rig.heliNode()->getPosition());
    rig.device->frames(1);
    // Exactly one mark, so the touch was acted on once within the frame.
    EXPECT_EQ(rig.status(), (std::array<int, 3>{0, 0, 2}));
    EXPECT_EQ(rig.gs->obstacles.zombies[4]->getPosition(), rig.hidden());
}

// A crash found by the world wrecks the helicopter in the middle of its step: the listener that
// replaces the removed ones hears the contacts of the following frames.
TEST(Contacts, TheWorldWrecksTheHelicopterAndKeepsReportingShots) {
    ContactRig rig;
    const float u = 120 * rig.gs->tool.scaleRate();
    engine::DrawNode* building = rig.gs->obstacles.buildingSpawn(true, 3);
    // Stopped so that no action carries the building away from the spot chosen next.
    building->stopAllActions();
    // With the building 1.5 units to the right, its crash line falls on the helicopter's centre,
    // which is the fatal case.
    building->setPosition(rig.heliNode()->getPosition() + Point2{1.5f * u, 0});
    rig.device->frames(1);
    ASSERT_FALSE(rig.gs->isHeliAlive);
    // The old listeners are gone and one replacement remains, although the swap took place during
    // the physics step.
    EXPECT_EQ(rig.gs->tool.director.events().listenerCount(), 1);

    rig.zombie(6, {300, 300});
    rig.add("bullet", {300, 300});
    const int score = rig.score();
    rig.device->frames(1);
    EXPECT_EQ(rig.gs->obstacles.zombies[6]->getTag(), Obstacles::kFullHits - 1);
    // At least 10, not exactly 10, because the run's own timers can add to the score in the same
    // frame.
    EXPECT_GE(rig.score(), score + 10);
}
