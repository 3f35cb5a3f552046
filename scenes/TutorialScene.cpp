/*
 * Builds one lesson, keeps it moving with timers and closes it again. createScene puts the layer
 * into a scene and calls init, which adds the nodes, schedules the timers and registers the touch
 * and key listeners. Releases go to leave, which does nothing until set_isTouchable has raised
 * isTouchable, then removes the listeners and lets popGameScene correct the stored start time,
 * take the nodes down and pop the scene. The scene graph owns the nodes; the members are plain
 * pointers into it, so they are nulled when their nodes go.
 */
#include "scenes/TutorialScene.h"

#include <algorithm>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/DrawNode.h"
#include "engine/Events.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/RenderTexture.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "game/StoreKeys.h"
#include "ui/KeyControls.h"

namespace a = engine::actions;

namespace {
// Both the low end of every pulse and the darkness of the backdrop, where it becomes an alpha of
// 100 / 255, about 0.39.
constexpr std::uint8_t kDimOpacity = 100;
constexpr float kFingerRestScale = 0.5f;
constexpr float kOkRestScale = 0.875f;
// Short enough to stand on one line, as large as the lesson's own text, in a lesson's half of a
// 16:9 band.
constexpr const char* kKeyHintFly = "SPACE FLIES, J SHOOTS";
constexpr const char* kKeyHintShoot = "HOLD J TO SHOOT";
constexpr float kKeyHintMargin = 0.25f;  // units of 120 x scale rate, kept clear on either side
// After "OK!" shows, the lesson becomes leavable a hair later.
constexpr float kLeavableAfterOkSeconds = 0.01f;

// Swells to full size and opacity, then settles back, in one second.
a::ActionPtr pulse(float restScale) {
    // The two halves take 0.5 + 0.5 = 1 s, the interval of the timers that start the next pulse,
    // so one ends as the next begins. Change the two together.
    return a::sequence(a::spawn(a::scaleTo(0.5, 1.0f), a::fadeTo(0.5, 255)),
                       a::spawn(a::scaleTo(0.5, restScale), a::fadeTo(0.5, kDimOpacity)));
}

a::ActionPtr glow() { return a::sequence(a::fadeTo(0.5, 255), a::fadeTo(0.5, kDimOpacity)); }

// In lessons 3 and 4 the wait covers two rounds of the demonstration, so both the victim and the
// zombie have been shown: 2 x 1.5 s in lesson 3 and 2 x 2 s in lesson 4. Retiming the loops in
// generateVisualTut means changing these too.
float okDelaySeconds(int lesson) {
    if (lesson == 3) return 3.0f;
    if (lesson == 4) return 4.0f;
    return 1.0f;
}

// Takes the pointer by reference so that the member itself becomes null. Nodes a lesson never
// made, such as the bullet in lesson 4, are skipped, and a second call does nothing.
template <class T>
void drop(T*& node) {
    if (node) node->removeFromParent();
    node = nullptr;
}
}  // namespace

std::unique_ptr<engine::Scene> TutorialScene::createScene(engine::Director& director,
                                                          std::unique_ptr<engine::RenderTexture> snapshot,
                                                          int lesson) {
    auto scene = engine::Scene::create(director);
    TutorialScene* layer = scene->addChild(std::make_unique<TutorialScene>(director));
    if (!layer->init(std::move(snapshot), lesson)) layer->removeFromParent();
    return scene;
}

// The clock is read at construction, so the time popGameScene adds to the stored start time
// includes building the lesson.
TutorialScene::TutorialScene(engine::Director& director)
    : engine::Layer(director), tool(director), createdAt(director.wallClockSeconds()) {}

bool TutorialScene::init(std::unique_ptr<engine::RenderTexture> snapshot, int lesson) {
    tutorialTag = lesson;
    const engine::Size2 vs = tool.visibleSize;
    const engine::Point2 centre = tool.visibleCenter();
    const float unit = 120 * tool.scaleRate();

    // Without a snapshot screenShot_ts stays null, which drop() accepts later.
    if (snapshot) {
        snapshot->setPosition(centre);
        screenShot_ts = addChild(std::move(snapshot));
    }

    auto dim = engine::DrawNode::create(2);
    dim->setPosition(centre);
    // The corners are relative to the node, which stands at the centre, hence half the visible
    // size each way.
    dim->drawSolidRect({-vs.width / 2, -vs.height / 2}, {vs.width / 2, vs.height / 2},
                       {0, 0, 0, kDimOpacity / 255.0f});
    dimming = addChild(std::move(dim));

    auto label = tool.myLabel("", 0);
    label->enableBold();
    label->setOpacity(kDimOpacity);
    promptLabel = addChild(std::move(label));

    auto fingerSprite = tool.scaledSprite("GUI/finger_print.png");
    fingerSprite->setScale(kFingerRestScale);
    fingerSprite->setOpacity(kDimOpacity);
    finger = addChild(std::move(fingerSprite));

    if (lesson == 1 || lesson == 2) {
        // The middle of the left or right half: in a band 1600 wide starting at 0, x is 400 for
        // lesson 1 and 1200 for lesson 2.
        const float x = lesson == 1 ? 0.25f : 0.75f;
        promptLabel->setString(lesson == 1 ? "TAP TO FLY" : "TAP TO SHOOT");
        // Measured in the play band, so a taller screen's bars never cover the prompt.
        const engine::Rect band = GUI::layoutBand(tool);
        promptLabel->setPosition(x * band.width + band.x, 0.7f * band.height + band.y);
        finger->setPosition(x * band.width + band.x, 0.4f * band.height + band.y);
        // Starts the first pulse at once; the timer takes over from the next second.
        finger->runAction(pulse(kFingerRestScale));
        schedule(&TutorialScene::actionFinger, 1.0f);
        if (director_.isKeyboardPrimary()) {
            // On a desktop the keys do the same as the fingers; the first lesson names both. The
            // hint is said as large as the lesson itself, on one line in the lesson's half of the
            // band, between the prompt and the finger at the top of its pulse; it is shrunk only
            // where that room is too small for it (narrow or very small screens).
            const float promptSize = promptLabel->getSystemFontSize();
            // Made at the prompt's size first, because the fit below needs its measured size.
            auto hint = tool.myLabel(lesson == 1 ? kKeyHintFly : kKeyHintShoot, promptSize);
            const float top = promptLabel->getPositionY() - promptLabel->getContentSize().height / 2;
            // Uses the unscaled height, since the pulse swells the finger to scale 1, twice its
            // resting 0.5.
            const float bottom = finger->getPositionY() + finger->getContentSize().height / 2;
            const float wide = band.width / 2 - 2 * kKeyHintMargin * unit;
            const float high = top - bottom - kKeyHintMargin * unit;
            const engine::Size2 need = hint->getContentSize();
            // The tighter direction decides, and 1 keeps the hint from growing past the prompt. A
            // hint 800 wide with 600 to spare gives 0.75, so a font size of 100 becomes 75.
            const float fit = std::min({1.0f, wide / need.width, high / need.height});
            if (fit < 1) hint->setSystemFontSize(promptSize * fit);
            hint->setPosition(x * band.width + band.x, (top + bottom) / 2);
            keyHint = addChild(std::move(hint));
        }
    } else {
        promptLabel->setString("CONSIDER!");
        promptLabel->setPosition(centre + engine::Point2{0, 4 * unit});
        finger->setVisible(false);
        generateVisualTut();
    }

    const float okSeconds = okDelaySeconds(lesson);
    // passNotice must run before leaving is possible, because it creates okLabel and starts
    // passAction. In lesson 1 that is 1 s against 1.01 s.
    scheduleOnce(&TutorialScene::passNotice, okSeconds);
    isTouchable = false;
    scheduleOnce(&TutorialScene::set_isTouchable, okSeconds + kLeavableAfterOkSeconds);
    promptLabel->runAction(glow());
    schedule(&TutorialScene::actionLabel, 1.0f);

    touching();
    auto keys = engine::KeyboardListener::create();
    // The keys that fly and fire are fingers here too: lifting one leaves the lesson.
    keys->onKeyPressed = [this](engine::KeyCode key) {
        KeyRole role = runKeyRole(key);
        if (role == KeyRole::Climb || role == KeyRole::Fire)
            director_.holdKeyAsTouch(key, keyFingerPoint(tool, role == KeyRole::Climb));
    };
    keys->onKeyReleased = [this](engine::KeyCode key) { onBackKey(key); };
    keyListener = director_.events().addEventListenerWithSceneGraphPriority(std::move(keys), this);
    return true;
}

// Claiming each touch in onTouchBegan is what makes its end arrive here, and swallowing it keeps
// it from listeners further down.
void TutorialScene::touching() {
    auto listener = engine::TouchOneByOneListener::create();
    listener->swallowTouches = true;
    listener->onTouchBegan = [](const engine::Touch&) { return true; };
    listener->onTouchEnded = [this](const engine::Touch&) { leave(); };
    touchListener = director_.events().addEventListenerWithSceneGraphPriority(std::move(listener), this);
}

void TutorialScene::onBackKey(engine::KeyCode key) {
    if (key != engine::KeyCode::Back) return;
    leave();
    tool.playSFX("select on", 1.0f);
}

// Both a lifted touch and the back key end here. Releases that come before isTouchable is set are
// dropped, not remembered, so the player has to release again.
void TutorialScene::leave() {
    if (!isTouchable) return;
    // A second release in the same frame must not pop the game scene as well.
    isTouchable = false;
    director_.events().removeEventListener(touchListener);
    director_.events().removeEventListener(keyListener);
    touchListener = nullptr;
    keyListener = nullptr;
    popGameScene();
}

// Reads tutorialTag, so init sets that first. Lesson 3 animates a bullet and leaves the helicopter
// still; lesson 4 moves the helicopter itself. Both loops share the two targets, the icons and the
// callbacks below.
void TutorialScene::generateVisualTut() {
    const engine::Point2 o = tool.visibleOrigin;
    const engine::Point2 centre = tool.visibleCenter();
    const float unit = 120 * tool.scaleRate();
    const bool shooting = tutorialTag == 3;

    gui.init(this, tool, nullptr, false);
    gui.generate("tutorial");

    const engine::Point2 start =
        centre + (shooting ? engine::Point2{-3 * unit, 0} : engine::Point2{0, 1.5f * unit});
    auto body = tool.scaledSprite("HELICOPTER/heli_body_1.png");
    body->setPosition(start);
    heliBody = addChild(std::move(body), 1);
    const engine::Size2 size = heliBody->getContentSize();
    const float W = size.width, H = size.height;

    auto mainFan = tool.scaledSprite("HELICOPTER/heli_main_fan_1.png");
    // A child's position is measured in the body's own space, so the fans are placed by fractions
    // of its size and follow it when it moves.
    mainFan->setPosition(0.682f * W + o.x, 0.928f * H + mainFan->getContentSize().height / 2 + o.y);
    // Narrowing only the width, to 0.6, 0.3, 0.6 and back to 1, looks like a rotor seen from the
    // side turning once in 0.4 s.
    mainFan->runAction(
        a::repeatForever(a::sequence(a::scaleTo(0.1, 0.6f, 1.0f), a::scaleTo(0.1, 0.3f, 1.0f),
                                     a::scaleTo(0.1, 0.6f, 1.0f), a::scaleTo(0.1, 1.0f, 1.0f))));
    heliMainFan = heliBody->addChild(std::move(mainFan));
    for (int blade = 0; blade < 2; ++blade) {
        auto tailFan = tool.scaledSprite("HELICOPTER/heli_tail_fan_1.png");
        // Two sprites a quarter turn apart form a cross. Both turn 45 degrees per 0.1 s, so they
        // keep that angle.
        tailFan->setRotation(90.0f * blade);
        tailFan->setPosition(0.061f * W + o.x, 0.713f * H + o.y);
        tailFan->runAction(a::repeatForever(a::rotateBy(0.1, 45)));
        heliTailFan[blade] = heliBody->addChild(std::move(tailFan));
    }

    // Victim and zombie share this point and only one is visible at a time. In lesson 3 it lies H
    // / 4 below the centre, level with bulletStart, so the shot flies flat. In lesson 4 it is 3
    // units below the start, just the distance the helicopter descends.
    const engine::Point2 target =
        centre + (shooting ? engine::Point2{3 * unit, -H / 4} : engine::Point2{W / 5, -1.5f * unit});
    auto victimSprite = tool.scaledSprite("GENERAL/victim_sos.png");
    victimSprite->setPosition(target);
    victim = addChild(std::move(victimSprite));
    auto zombieSprite = tool.scaledSprite("GENERAL/zombie_walk.png");
    zombieSprite->setPosition(target);
    zombieSprite->setVisible(false);
    zombie = addChild(std::move(zombieSprite));

    const engine::Point2 bulletStart = start + engine::Point2{W / 4, -H / 4};
    if (shooting) {
        auto shot = engine::DrawNode::create(2);
        const float bw = 0.25f * unit, bh = 0.125f * unit;
        shot->drawSolidRect({-bw / 2, -bh / 2}, {bw / 2, bh / 2}, {1, 1, 0, 1});
        shot->setPosition(bulletStart);
        bullet = addChild(std::move(shot), 1);
    }

    auto icon = [&](const char* path) {
        auto sprite = tool.scaledSprite(path);
        sprite->setPosition(centre);
        sprite->setVisible(false);
        return addChild(std::move(sprite), 1);
    };
    rightIcon = icon("GUI/true.png");
    wrongIcon = icon("GUI/false.png");

    // Shooting a victim is wrong and a zombie right; touching is the other way round.
    auto verdict = [this, shooting] {
        // In lesson 3 a shown victim gives true != true, so wrong, and a zombie gives false !=
        // true, so right. In lesson 4 shooting is false and both answers turn round. The flag is
        // captured by value because the callback outlives this function.
        const bool right = isVictimShown != shooting;
        rightIcon->setVisible(right);
        wrongIcon->setVisible(!right);
    };
    auto swapTarget = [this] {
        // Both visibilities are worked out from the old flag, so it is flipped only after them.
        victim->setVisible(!isVictimShown);
        zombie->setVisible(isVictimShown);
        isVictimShown = !isVictimShown;
        rightIcon->setVisible(false);
        wrongIcon->setVisible(false);
    };
    if (shooting) {
        // One round is 0.5 + 0.75 + 0.25 = 1.5 s. The bullet vanishes on impact and travels back
        // while faded out, so its return is not seen.
        bullet->runAction(a::repeatForever(
            a::sequence(a::moveTo(0.5, target), a::fadeOut(0), a::call(verdict), a::delay(0.75),
                        a::call(swapTarget), a::delay(0.25), a::moveTo(0, bulletStart), a::fadeIn(0))));
    } else {
        // One round is 1 + 0.75 + 0.25 = 2 s. The descent is relative, but the return goes to the
        // absolute start, so rounds cannot drift.
        heliBody->runAction(
            a::repeatForever(a::sequence(a::moveBy(1.0, {0, -3 * unit}), a::call(verdict), a::delay(0.75),
                                         a::call(swapTarget), a::delay(0.25), a::moveTo(0, start))));
    }
}

void TutorialScene::removeVisualTut() {
    gui.remove("tutorial");
    // The fans go with the body.
    drop(heliBody);
    // Only nulled, not dropped: these nodes were children of the body that has just been removed.
    heliMainFan = nullptr;
    heliTailFan[0] = heliTailFan[1] = nullptr;
    drop(victim);
    drop(zombie);
    drop(bullet);
    drop(rightIcon);
    drop(wrongIcon);
}

void TutorialScene::popGameScene() {
    engine::KeyValueStore& store = tool.store;
    // Whole seconds. A stored start of 1000 and a lesson of 6 s give 1006, so a duration counted
    // from it leaves the lesson out.
    const std::int64_t spent = director_.wallClockSeconds() - createdAt;
    store.setInt(keys::kStartTime, store.getInt(keys::kStartTime) + static_cast<int>(spent));
    store.flush();

    drop(finger);
    drop(promptLabel);
    drop(keyHint);
    // The timer methods use promptLabel, okLabel and finger without a null check, so they must be
    // stopped in the same call that drops those nodes.
    unschedule(&TutorialScene::actionLabel);
    unschedule(&TutorialScene::passAction);
    if (tutorialTag == 3 || tutorialTag == 4) {
        removeVisualTut();
        if (tutorialTag == 4 && store.getBool(keys::kSoundOn)) tool.playFanSound(true);
    } else {
        // init schedules this timer only for the tapping lessons.
        unschedule(&TutorialScene::actionFinger);
    }
    drop(okLabel);
    drop(dimming);
    drop(screenShot_ts);
    director_.popScene();
}

void TutorialScene::actionFinger(float) { finger->runAction(pulse(kFingerRestScale)); }

void TutorialScene::actionLabel(float) { promptLabel->runAction(glow()); }

void TutorialScene::passNotice(float) {
    const float unit = 120 * tool.scaleRate();
    auto label = tool.myLabel("OK!", 1.5f * unit);
    engine::Point2 at = tool.visibleCenter();
    // The demonstration occupies the middle in these lessons, so the notice goes 4.5 units below
    // it.
    if (tutorialTag == 3 || tutorialTag == 4) at = at + engine::Point2{0, -4.5f * unit};
    label->setPosition(at);
    // Starts at the values pulse() settles to, so the first pulse looks like the later ones.
    label->setScale(kOkRestScale);
    label->setOpacity(kDimOpacity);
    okLabel = addChild(std::move(label));
    okLabel->runAction(pulse(kOkRestScale));
    schedule(&TutorialScene::passAction, 1.0f);
}

void TutorialScene::passAction(float) { okLabel->runAction(pulse(kOkRestScale)); }

void TutorialScene::set_isTouchable(float) { isTouchable = true; }
