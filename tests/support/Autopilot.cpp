#include "tests/support/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>
#include <vector>

#include "engine/Physics.h"
#include "engine/Sprite.h"
#include "scenes/GameOverScene.h"
#include "scenes/GameScene.h"
#include "scenes/TutorialScene.h"

namespace gametest {

namespace {

// What a player learns in the first seconds, in grid units (U) and seconds.
constexpr float kRiseSpeed = 250;            // units per second
constexpr float kScrollUnitsPerSecond = 4;   // buildings cross 36 U in 9 s
constexpr float kRoofClearance = 1.15f;      // over the tallest thing standing on a roof
constexpr float kPickUpClearance = 0.45f;    // low enough to touch a survivor
constexpr float kBareRoofClearance = 0.5f;   // over a roof with nothing on it
constexpr float kZombifiedClearance = 0.3f;  // around a zombified helicopter
constexpr float kFloorClearance = 0.6f;      // above the bottom of the play area
constexpr float kCeilingClearance = 0.35f;   // below its top
constexpr float kClimbBand = 0.3f;           // climbs this far past what is needed before sinking
constexpr float kReactionSeconds = 0.4f;     // starts a climb this much before the last moment
constexpr float kAimSlackDegrees = 6;        // the tilt may still change before the next shot
constexpr float kAimSlackUnits = 0.25f;      // and the survivor sways
constexpr float kMaxTilt = 22.5f;
constexpr float kTallestRoof = 8;              // floors of the tallest building
constexpr float kShotHorizonSeconds = 4;       // a shot is followed this long at most
constexpr float kShotStepSeconds = 1.0f / 60;  // steps shorter than anything it could meet
constexpr float kBlastReach = 1.25f;           // an explosion reaches this far around where it goes off
constexpr int kRepressFrames = 5;              // presses that did nothing are retried this often

float radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180; }

struct Box {
    float left, right, bottom, top;
};

constexpr float kFar = 1e9f;

// The times from now, a span, at which something moving at a steady speed is inside a range.
struct Span {
    float enter, leave;
    bool empty() const { return enter > leave; }
};
Span within(float position, float speed, float low, float high) {
    if (speed == 0) return position >= low && position <= high ? Span{0, kFar} : Span{1, 0};
    float a = (low - position) / speed, b = (high - position) / speed;
    if (a > b) std::swap(a, b);
    return {std::max(0.0f, a), b};
}
Span meet(Span a, Span b) { return {std::max(a.enter, b.enter), std::min(a.leave, b.leave)}; }

Box boxOf(const engine::Node& node) {
    const engine::Point2 p = node.getPosition();
    if (dynamic_cast<const engine::Sprite*>(&node)) {
        const engine::Size2 s = node.getContentSize();
        return {p.x - s.width / 2, p.x + s.width / 2, p.y - s.height / 2, p.y + s.height / 2};
    }
    const engine::Rect r = node.localDrawBounds();
    return {p.x + r.minX(), p.x + r.maxX(), p.y + r.y, p.y + r.y + r.height};
}

}  // namespace

Autopilot::Autopilot(engine::testing::Device& device, AutopilotOptions options)
    : device_(device), options_(options) {}

GameScene* Autopilot::run() {
    GameScene* gs = device_.findNode<GameScene>();
    return gs && gs->isGameStarted && gs->isHeliAlive ? gs : nullptr;
}

bool Autopilot::tapPlay() {
    GameScene* gs = device_.findNode<GameScene>();
    if (!gs || gs->isGameStarted || !gs->isTouchable || gs->gui.screen != "main menu" ||
        !gs->gui.getNoticeDesignation().empty() || device_.director().isInTransition())
        return false;
    engine::Sprite* play = gs->gui.preBtns[0].unpressed;
    if (!play || !play->isVisible()) return false;
    const engine::Point2 p = play->getPosition();
    device_.touchBegin(options_.climbFingerId, p.x, p.y);
    device_.frames(1);
    device_.touchEnd(options_.climbFingerId, p.x, p.y);
    device_.frames(1);
    return true;
}

void Autopilot::press(int id, engine::Point2 at, bool& down) {
    if (down) device_.touchEnd(id, at.x, at.y);
    device_.touchBegin(id, at.x, at.y);
    down = true;
}

void Autopilot::lift(int id, engine::Point2 at, bool& down) {
    if (!down) device_.touchBegin(id, at.x, at.y);
    device_.touchEnd(id, at.x, at.y);
    down = false;
}

void Autopilot::release() {
    // Lifted where they were held, so that each ends on its own half.
    if (climbDown_) device_.touchEnd(options_.climbFingerId, climbAt_.x, climbAt_.y);
    if (fireDown_) device_.touchEnd(options_.fireFingerId, fireAt_.x, fireAt_.y);
    climbDown_ = fireDown_ = climbing_ = false;
}

Autopilot::Plan Autopilot::plan(GameScene& gs) {
    const Tool& tool = gs.tool;
    const float U = 120 * tool.scaleRate();
    const engine::Point2 centre = tool.visibleCenter();
    const float areaTop = centre.y + 6 * U, areaBottom = centre.y - 6 * U;
    const float screenRight = tool.visibleOrigin.x + tool.visibleSize.width;
    const float scroll = kScrollUnitsPerSecond * U;

    Helicopter& heli = gs.helicopter;
    const engine::Sprite* body = heli.heliBody[heli.currentSelected];
    const engine::Point2 h = body->getPosition();
    const engine::Size2 hs = body->getContentSize();
    const float tilt = body->getRotation();
    // Half the height of the tilted hull, a little generous.
    const float halfHeight =
        hs.height / 2 * std::cos(radians(tilt)) + hs.width / 2 * std::abs(std::sin(radians(tilt)));
    const float heliBottom = h.y - halfHeight, heliTop = h.y + halfHeight;
    const float heliLeft = h.x - hs.width / 2, heliRight = h.x + hs.width / 2;

    const int building = gs.seed.getColMask("building");
    const int victim = gs.seed.getColMask("victim");
    const int oilDrum = gs.seed.getColMask("oil drum");
    const int zombie = gs.seed.getColMask("zombie");
    const int pickUp = gs.seed.getColMask("change weapon");
    const int zombified = gs.seed.getColMask("heli zombified");

    // One look at the scene: the buildings not yet behind us, what stands on the roofs (survivors
    // are picked up by touching them, anything else is flown over) and the zombified helicopters.
    struct Rider {
        Box box;
        int kind;
    };
    std::vector<Box> buildings, zombifieds;
    std::vector<Rider> riders;
    for (const auto& child : gs.getChildren()) {
        const engine::PhysicsBody* b = child->getPhysicsBody();
        if (!b || !b->isInWorld()) continue;
        const int kind = b->getCollisionBitmask();
        if (kind == building) {
            const Box box = boxOf(*child);
            if (box.right >= heliLeft - kClimbBand * U) buildings.push_back(box);
        } else if (!child->isVisible()) {
        } else if (kind == victim || kind == zombie || kind == oilDrum || kind == pickUp) {
            const Box box = boxOf(*child);
            if (box.right >= heliLeft - kClimbBand * U) riders.push_back({box, kind});
        } else if (kind == zombified) {
            const Box box = boxOf(*child);
            if (box.right >= heliLeft - kClimbBand * U && box.left <= screenRight) zombifieds.push_back(box);
        }
    }
    auto climbFor = [&](float clear, float left, float& need) {
        const float distance = std::max(0.0f, left - heliRight);
        const float climbSeconds = std::max(0.0f, clear - heliBottom) / kRiseSpeed + kReactionSeconds;
        if (distance <= 0 || climbSeconds >= distance / scroll) need = std::max(need, clear);
    };

    // Climbing: the lowest the hull may be now.
    float need = areaBottom + kFloorClearance * U;
    for (const Box& box : buildings) {
        bool unwelcome = false, welcome = false;
        for (const Rider& r : riders)
            if (r.box.right > box.left && r.box.left < box.right &&
                std::abs(r.box.bottom - box.top) < 0.1f * U)
                (r.kind == victim ? welcome : unwelcome) = true;
        const float clearance = unwelcome ? kRoofClearance : welcome ? kPickUpClearance : kBareRoofClearance;
        climbFor(box.top + clearance * U, box.left, need);
    }
    // Zombified helicopters ride above the roofs: passed underneath where the gap is tall enough
    // for the tilted hull, else over the top.
    float cap = areaTop - kCeilingClearance * U;  // the highest the hull's top may be
    const float hull = hs.height * std::cos(radians(kMaxTilt)) + hs.width * std::sin(radians(kMaxTilt));
    for (const Box& z : zombifieds) {
        float roof = areaBottom;
        const float x = (z.left + z.right) / 2;
        for (const Box& box : buildings)
            if (box.left <= x && x <= box.right) roof = std::max(roof, box.top);
        const float margin = kZombifiedClearance * U;
        if (z.bottom - margin - (roof + kRoofClearance * U) >= hull) {
            cap = std::min(cap, z.bottom - margin);
        } else {
            climbFor(z.top + margin, z.left, need);
        }
    }
    // Where the two cannot both be kept, the building wins: its side wrecks at once.
    const float areaCap = areaTop - kCeilingClearance * U;
    if (need + hull > cap) cap = areaCap;
    const bool atCeiling = heliTop >= cap;
    bool climb = climbing_ ? heliBottom < need + kClimbBand * U : heliBottom < need;
    if (atCeiling) climb = false;

    // Firing: follows where the next shot would go, until it hits a building or leaves the play area, and
    // holds fire if on the way it would meet a survivor or an oil drum (whose blast reaches further), or
    // reach ground that has not come into view yet.
    bool fire = options_.fire;
    if (fire) {
        const bool missiles = body->getTag() != 0;
        const float blast = kBlastReach * U;
        struct Thing {
            Box box;
            bool forbidden;
        };
        std::vector<Thing> things;
        for (const Rider& r : riders) {
            if (r.box.right < h.x || (r.kind != victim && r.kind != oilDrum)) continue;
            const float reach = (missiles || r.kind == oilDrum ? blast : 0) + kAimSlackUnits * U;
            things.push_back(
                {{r.box.left - reach, r.box.right + reach, r.box.bottom - reach, r.box.top + reach}, true});
        }
        // Only buildings stop every shot: a zombie or a crate may be gone by the time it gets there.
        for (const Box& box : buildings)
            if (box.right >= h.x) things.push_back({box, false});
        const engine::Point2 muzzle = h + engine::Point2{hs.width / 4, -hs.height / 4};
        const float speed =
            static_cast<float>(missiles ? heli.stats[heli.currentSelected].missileSpeed : heli.getFR());
        const float tallestReach =
            areaBottom + kTallestRoof * U + kRoofClearance * U + (missiles ? blast : 0);
        auto safe = [&](float degrees) {
            const float a = radians(std::clamp(degrees, 0.0f, kMaxTilt));
            const float vx = speed * std::cos(a), vy = -speed * std::sin(a);
            // Seen from the scrolling city the shot closes in at vx + scroll.
            float end = std::min((screenRight - muzzle.x) / vx, kShotHorizonSeconds);
            if (vy < 0) end = std::min(end, (areaBottom - muzzle.y) / vy);
            for (const Thing& th : things)
                if (!th.forbidden) {
                    const Span hit = meet(within(muzzle.x, vx + scroll, th.box.left, th.box.right),
                                          within(muzzle.y, vy, th.box.bottom, th.box.top));
                    if (!hit.empty()) end = std::min(end, hit.enter);
                }
            for (const Thing& th : things)
                if (th.forbidden) {
                    const Span hit = meet(within(muzzle.x, vx + scroll, th.box.left, th.box.right),
                                          within(muzzle.y, vy, th.box.bottom, th.box.top));
                    if (!hit.empty() && hit.enter < end) return false;
                }
            // What comes into view after the shot may already be where it flies.
            const Span unseen = meet(within(muzzle.x, vx + scroll, screenRight - blast, kFar),
                                     within(muzzle.y, vy, -kFar, tallestReach));
            return unseen.empty() || unseen.enter >= end;
        };
        fire = safe(tilt - kAimSlackDegrees) && safe(tilt) && safe(tilt + kAimSlackDegrees);
        if (!fire) ++counts_.heldFire;
    }
    return {climb, fire, atCeiling};
}

void Autopilot::think() {
    if (auto* lesson = device_.findNode<TutorialScene>()) {
        release();
        if (lesson->isTouchable && !device_.director().isInTransition()) {
            const engine::Point2 c = lesson->tool.visibleCenter();
            device_.touchBegin(options_.climbFingerId, c.x, c.y);
            device_.touchEnd(options_.climbFingerId, c.x, c.y);
            ++counts_.lessonTaps;
        }
        return;
    }
    GameScene* gs = run();
    if (!gs) {
        release();
        return;
    }
    ++counts_.frames;
    const Plan p = plan(*gs);
    climbing_ = p.climb;
    const engine::Point2 o = gs->tool.visibleOrigin;
    const engine::Size2 v = gs->tool.visibleSize;
    // Low on either side: well away from the pause button and the heads-up display.
    climbAt_ = o + engine::Point2{0.15f * v.width, 0.2f * v.height};
    fireAt_ = o + engine::Point2{0.85f * v.width, 0.2f * v.height};

    const Helicopter& heli = gs->helicopter;
    const bool rising = heli.heliPhysicsBody && heli.heliPhysicsBody->getVelocity().y > 0;
    climbWait_ = std::max(0, climbWait_ - 1);
    fireWait_ = std::max(0, fireWait_ - 1);
    if (p.climb && !rising) {
        if (!climbDown_ || climbWait_ == 0) {
            press(options_.climbFingerId, climbAt_, climbDown_);
            ++counts_.climbs;
            climbWait_ = kRepressFrames;
        }
    } else if (!p.climb && climbDown_) {
        lift(options_.climbFingerId, climbAt_, climbDown_);
    } else if (!p.climb && rising && p.sink) {
        // Rising on someone else's touch into the top of the play area.
        lift(options_.climbFingerId, climbAt_, climbDown_);
    }

    const bool firing = gs->isScheduled(&GameScene::heli_fire);
    if (p.fire && !firing) {
        if (!fireDown_ || fireWait_ == 0) {
            press(options_.fireFingerId, fireAt_, fireDown_);
            ++counts_.triggers;
            fireWait_ = kRepressFrames;
        }
    } else if (!p.fire && (firing || fireDown_)) {
        lift(options_.fireFingerId, fireAt_, fireDown_);
    }
}

void Autopilot::frame() {
    think();
    device_.frames(1);
}

void Autopilot::play(double seconds) {
    const long frames = std::lround(std::ceil(seconds * 60 - 1e-6));
    for (long i = 0; i < frames && !device_.ended(); ++i) {
        frame();
        if (device_.findNode<GameOverScene>()) break;
    }
}

}  // namespace gametest
