/*
 * Builds the player's helicopter models, the spark and explosion pools and the zombified
 * helicopters, then steers the chosen model through a run. init fills the pointer arrays and the
 * stats table; swap moves the selection while the other models still exist; attachPhysicsBody
 * removes those models and creates the body that fly, fall and hullReach work on. currentSelected
 * indexes both the model arrays and the stats, so it has to stay a valid model number. The
 * player's climb and sink are velocities on its physics body, while its tilt is an action on the
 * sprite.
 */
#include "game/Helicopter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "engine/Actions.h"
#include "engine/KeyValueStore.h"
#include "engine/Physics.h"
#include "engine/Sprite.h"
#include "game/Seed.h"
#include "game/StoreKeys.h"
#include "game/Tool.h"

namespace a = engine::actions;

namespace {

constexpr float kRiseSpeed = 250;
constexpr float kSinkSpeed = -125;
constexpr float kFlyTilt = 22.5f;

// Columns are HP, FR and missileSpeed. Row 0 also sets the speed of the punishment missile,
// whichever model is selected, so changing its 250 changes both.
const Helicopter::Stats kModelStats[Helicopter::kModels] = {
    {100, 500, 250}, {200, 600, 300}, {300, 700, 350}, {400, 800, 400}, {500, 900, 450},
};

// The player's hull outline as fractions of the body's content size, around its centre.
const engine::Point2 kHullFractions[] = {
    {-0.5f, 0.075f}, {-0.5f, 0.5f},   {0.213f, 0.427f}, {0.398f, 0.259f},
    {0.5f, -0.367f}, {0.394f, -0.5f}, {-0.054f, -0.5f},
};

// The format must hold exactly one int conversion, since nothing checks it here. A result longer
// than 99 characters is cut short.
std::string numbered(const char* format, int n) {
    char path[100];
    std::snprintf(path, sizeof path, format, n);
    return path;
}

// mirror is 1 for a picture as drawn and -1 for one flipped left to right. With a 200 x 100
// picture the third point is (42.6, 42.7), or (-42.6, 42.7) mirrored. Mirroring also reverses the
// order of the points from clockwise to counter-clockwise.
std::vector<engine::Point2> hull(engine::Size2 size, float mirror) {
    std::vector<engine::Point2> points;
    for (engine::Point2 f : kHullFractions) points.push_back({mirror * f.x * size.width, f.y * size.height});
    return points;
}

// The collision bitmask serves as the kind label: contact code such as bulletRemove compares it
// with getColMask to tell which body is which.
std::unique_ptr<engine::PhysicsBody> kindBody(std::unique_ptr<engine::PhysicsBody> body, int kind) {
    body->setDynamic(false);
    body->setContactTestBitmask(1);
    body->setCollisionBitmask(kind);
    return body;
}

// The main rotor seen edge-on: its blade width pulses; the tail rotor's two crossed blades spin.
engine::actions::ActionPtr mainFanTurn() {
    // The last step returns to full width, so the 0.4 s loop repeats without a jump.
    return a::repeatForever(a::sequence(a::scaleTo(0.1, 0.6f, 1.0f), a::scaleTo(0.1, 0.3f, 1.0f),
                                        a::scaleTo(0.1, 0.6f, 1.0f), a::scaleTo(0.1, 1.0f, 1.0f)));
}
// 45 degrees every 0.1 s is one full turn in 0.8 s. Both blades run the same action, so they keep
// their right angle.
engine::actions::ActionPtr tailFanTurn() { return a::repeatForever(a::rotateBy(0.1, 45)); }

}  // namespace

void Helicopter::init(engine::Node* layerNode, Seed& seedRef, Tool& toolRef) {
    layer = layerNode;
    seed = &seedRef;
    tool = &toolRef;
    engine::KeyValueStore& store = tool->store;
    const engine::Point2 origin = tool->visibleOrigin;

    currentSelected = store.getInt(keys::kCurrentSelected, 0);
    bool purchased[kModels];
    // Pictures and purchase keys count models from 1, the arrays from 0: model index 2 reads
    // heliPurchased(3).
    for (int m = 0; m < kModels; ++m) purchased[m] = store.getInt(keys::heliPurchased(m + 1), 0) == 1;

    bool anyShown = false;
    for (int m = 0; m < kModels; ++m) {
        const int n = m + 1;
        auto body = tool->scaledSprite(numbered("HELICOPTER/heli_body_%d.png", n));
        body->setPosition(tool->visibleCenter());
        // fire reads this tag: 0 shoots bullets, any other value missiles.
        body->setTag(0);
        const bool shown = m == currentSelected && purchased[m];
        anyShown = anyShown || shown;
        body->setVisible(shown);
        heliBody[m] = layer->addChild(std::move(body), 4);
        // Read through the stored pointer, because the local body was moved into the layer and is
        // empty by now.
        const engine::Size2 size = heliBody[m]->getContentSize();

        auto mainFan = tool->scaledSprite(numbered("HELICOPTER/heli_main_fan_%d.png", n));
        // Placed as fractions of the body's picture. Adding half the fan's own height stands the
        // rotor on the mast instead of centring it there.
        mainFan->setPosition(0.682f * size.width + origin.x,
                             0.928f * size.height + mainFan->getContentSize().height / 2 + origin.y);
        mainFan->runAction(mainFanTurn());
        heliMainFan[m] = heliBody[m]->addChild(std::move(mainFan), 1);

        for (int blade = 0; blade < kTailBlades; ++blade) {
            auto tailFan = tool->scaledSprite(numbered("HELICOPTER/heli_tail_fan_%d.png", n));
            tailFan->setRotation(blade * 90.0f);
            tailFan->setPosition(0.061f * size.width + origin.x, 0.713f * size.height + origin.y);
            tailFan->runAction(tailFanTurn());
            heliTailFan[m][blade] = heliBody[m]->addChild(std::move(tailFan), 1);
        }
    }
    // Model 0 is always available, whatever its purchase flag says.
    if (!anyShown) {
        // Reached when the stored model is not purchased or the stored number is outside 0 to 4.
        // Writing 0 back gives the array accesses below a valid index.
        heliBody[0]->setVisible(true);
        store.setInt(keys::kCurrentSelected, 0);
        store.flush();
        currentSelected = store.getInt(keys::kCurrentSelected, 0);
    }

    for (int s = 0; s < kSparkSets; ++s) {
        tool->mySpriteFrames(sparkOuter[s], kSparkFrames, "GENERAL/spark_%d.png", 4, layer);
        // The inner frames hang on the first outer frame, so placing and turning that one frame
        // carries both layers of the spark.
        tool->mySpriteFrames(sparkInner[s], kSparkFrames, "GENERAL/spark_%d.png", 0, sparkOuter[s][0]);
        for (engine::Sprite* frame : sparkInner[s]) frame->setScale(0.95f);
    }

    for (int e = 0; e < kExplosionSets; ++e) {
        tool->mySpriteFrames(explosion[e], kExplosionFrames, "GENERAL/explode_%d.png", 5, layer);
        engine::Sprite* blast = explosion[e][3];
        auto body = engine::PhysicsBody::createCircle(blast->getContentSize().width / 2);
        explosionPhysicsBody[e] =
            blast->setPhysicsBody(kindBody(std::move(body), seed->getColMask("explosion")));
    }

    // Must follow the correction of currentSelected above, since it measures the selected model's
    // body.
    zombifiedHelicopterInit();

    for (int m = 0; m < kModels; ++m) stats[m] = kModelStats[m];

    if (store.getBool(keys::kSoundOn)) tool->playFanSound(true);
}

void Helicopter::attachPhysicsBody() {
    for (int m = 0; m < kModels; ++m) {
        if (m == currentSelected || !heliBody[m]) continue;
        // The fans are children of the body and go with it, so their pointers are cleared here
        // too. The null body pointer is also what makes swap refuse once a run has started.
        heliBody[m]->runAction(a::removeSelf());
        heliBody[m] = nullptr;
        heliMainFan[m] = nullptr;
        heliTailFan[m][0] = heliTailFan[m][1] = nullptr;
    }
    engine::Sprite* body = heliBody[currentSelected];
    const engine::Size2 size = body->getContentSize();
    auto polygon = engine::PhysicsBody::createPolygon(hull(size, 1));
    heliPhysicsBody = body->setPhysicsBody(kindBody(std::move(polygon), seed->getColMask("heli")));
    heliPhysicsBody->setVelocity({0, kSinkSpeed});
    layer->reorderChild(body, 2);

    auto overlay = tool->scaledSprite(numbered("HELICOPTER/heli_infected_%d.png", currentSelected + 1));
    overlay->setPosition(size.width / 2, size.height / 2);
    overlay->setVisible(false);
    // As a child of the body the overlay follows its position and tilt without further code;
    // infected only shows, hides and blinks it.
    infectedOverlay = body->addChild(std::move(overlay));
}

void Helicopter::fly() {
    engine::Sprite* body = heliBody[currentSelected];
    // Drops a tilt still in progress and also the delayed fall that offset queues after a bounce,
    // which would otherwise end this climb early. The fans keep turning because their actions run
    // on their own nodes.
    body->stopAllActions();
    body->runAction(a::rotateTo(0.5, kFlyTilt));
    heliPhysicsBody->setVelocity({0, kRiseSpeed});
}

void Helicopter::fall() {
    engine::Sprite* body = heliBody[currentSelected];
    body->stopAllActions();
    body->runAction(a::rotateTo(1.0, 0));
    heliPhysicsBody->setVelocity({0, kSinkSpeed});
}

// Turns each hull point by the present tilt and keeps the lowest and highest y. For a 200 x 100
// body the result is 50 and 50 when level, and about 76.3 below and 84.5 above at 22.5 degrees, so
// a tilted hull needs more room at an edge.
std::pair<float, float> Helicopter::hullReach() const {
    const engine::Sprite* body = heliBody[currentSelected];
    const float turn = engine::degreesToRadians(body->getRotation());
    const float sine = std::sin(turn), cosine = std::cos(turn);
    float below = 0, above = 0;
    // Turned as the physics world turns it: positive rotation is clockwise.
    for (engine::Point2 p : heliPhysicsBody->getShapes().front().points) {
        const float y = -sine * p.x + cosine * p.y;
        below = std::max(below, -y);
        above = std::max(above, y);
    }
    return {below, above};
}

void Helicopter::swap(int direction) {
    // Lets through only a step that stays within 0 to 4, which keeps the heliBody[next] lookup
    // below inside the array.
    if (!(direction == 1 && currentSelected != kModels - 1) && !(direction == -1 && currentSelected != 0))
        return;
    const int next = currentSelected + direction;
    // The other models are gone once a run has started.
    if (!heliBody[currentSelected] || !heliBody[next]) return;
    heliBody[currentSelected]->setVisible(false);
    heliBody[next]->setVisible(true);
    engine::KeyValueStore& store = tool->store;
    // The choice is stored even for a model that is not purchased; unless it is bought, the next
    // init goes back to model 0.
    store.setInt(keys::kCurrentSelected, next);
    store.flush();
    currentSelected = store.getInt(keys::kCurrentSelected, 0);
}

int Helicopter::getHP() const { return stats[currentSelected].HP; }

int Helicopter::getFR() const { return stats[currentSelected].FR; }

engine::Point2 Helicopter::zombifiedWaitingPoint() const {
    // Two visible heights down: with a 1280 x 720 area at origin (0, 0) this is (640, -1440).
    return tool->visibleOrigin + engine::Point2{tool->visibleSize.width / 2, -2 * tool->visibleSize.height};
}

void Helicopter::zombifiedHelicopterInit() {
    // Sized from the player's model, not from the zombified picture: the two share one outline.
    const std::vector<engine::Point2> outline = hull(heliBody[currentSelected]->getContentSize(), -1);
    const engine::Point2 origin = tool->visibleOrigin;
    for (int z = 0; z < kZombifiedHelis; ++z) {
        auto body = tool->scaledSprite("HELICOPTER/heli_infected_1.png");
        body->setPosition(zombifiedWaitingPoint());
        zombifiedHeliPhysicsBody[z] = body->setPhysicsBody(
            kindBody(engine::PhysicsBody::createPolygon(outline), seed->getColMask("heli zombified")));
        // The flip matches the outline mirrored with -1 above; change one and the picture no
        // longer fits its body.
        body->setFlippedX(true);
        // The tag is the index in the pool, the same number isWreck(index, damage) takes.
        body->setTag(z);
        zombifiedHeliBody[z] = layer->addChild(std::move(body), 2);
        const engine::Size2 size = zombifiedHeliBody[z]->getContentSize();

        auto mainFan = tool->scaledSprite("HELICOPTER/heli_main_fan_1.png");
        // The fans sit at mirrored places: 0.315 here against 0.682 on the player's model, and
        // 0.939 against 0.061 for the tail.
        mainFan->setPosition(0.315f * size.width + origin.x,
                             0.928f * size.height + mainFan->getContentSize().height / 2 + origin.y);
        mainFan->runAction(mainFanTurn());
        zombifiedHeliMainFan[z] = zombifiedHeliBody[z]->addChild(std::move(mainFan), 1);

        for (int blade = 0; blade < kTailBlades; ++blade) {
            auto tailFan = tool->scaledSprite("HELICOPTER/heli_tail_fan_1.png");
            tailFan->setRotation(blade * 90.0f);
            tailFan->setPosition(0.939f * size.width + origin.x, 0.713f * size.height + origin.y);
            tailFan->runAction(tailFanTurn());
            zombifiedHeliTailFan[z][blade] = zombifiedHeliBody[z]->addChild(std::move(tailFan), 1);
        }
        // Zombified records follow the models: index 0 uses record 5 and index 6 the last one, 11.
        stats[kModels + z].HP = kZombifiedHP;
    }
}

void Helicopter::zombifiedHelicopterSpawn(engine::Point2 position, engine::Size2 size, int slot) {
    engine::Sprite* heli = zombifiedHeliBody[nextZombifiedHeli];
    const float unit = 120 * tool->scaleRate();
    // For a building centred at x = 1000 and 400 wide, slots 1 to 3 give x = 900, 1000 and 1100.
    // With U = 120 and a roof at y = 400, the height is (400 + 1440) / 2 = 920.
    heli->setPosition(position.x - size.width / 2 + slot * size.width / 4,
                      (position.y + size.height / 2 + 12 * unit) / 2);
    heli->setVisible(true);
    // The helicopter taken may still be on an earlier flight; without this the old move would add
    // to the new one.
    heli->stopAllActions();
    // 36 U in 9 s is a steady 4 U per second to the left.
    heli->runAction(a::moveBy(9, {-36 * unit, 0}));
    nextZombifiedHeli = (nextZombifiedHeli + 1) % kZombifiedHelis;
}
