#include <gtest/gtest.h>

#include "engine/Events.h"
#include "engine/Gamepad.h"
#include "engine/SdlInput.h"
#include "tests/engine/TestApp.h"

using namespace engine;

namespace {
// A scene that holds Space as a touch at (10, 20) and logs touches (all-at-once) and keys.
struct KeyRig {
    std::vector<std::string> log;
    std::unique_ptr<engine::testing::Device> device;

    KeyRig() {
        device = enginetest::makeDevice([this](Director& d) {
            auto scene = Scene::create(d);
            auto keys = KeyboardListener::create();
            keys->onKeyPressed = [this, &d](KeyCode k) {
                log.push_back("pressed " + std::to_string(static_cast<int>(k)));
                if (k == KeyCode::Space) d.holdKeyAsTouch(k, {10, 20});
            };
            keys->onKeyReleased = [this](KeyCode k) {
                log.push_back("released " + std::to_string(static_cast<int>(k)));
            };
            auto touches = TouchAllAtOnceListener::create();
            auto describe = [](const char* what, const std::vector<Touch>& ts) {
                std::string s = what;
                for (const Touch& t : ts)
                    s += " " + std::to_string(t.id) + "@" + std::to_string(int(t.location.x)) + "," +
                         std::to_string(int(t.location.y));
                return s;
            };
            touches->onTouchesBegan = [this, describe](const std::vector<Touch>& ts) {
                log.push_back(describe("began", ts));
            };
            touches->onTouchesEnded = [this, describe](const std::vector<Touch>& ts) {
                log.push_back(describe("ended", ts));
            };
            d.events().addEventListenerWithSceneGraphPriority(std::move(keys), scene.get());
            d.events().addEventListenerWithSceneGraphPriority(std::move(touches), scene.get());
            return scene;
        });
    }
    std::string id(KeyCode k) const { return std::to_string(Director::keyTouchId(k)); }
    std::string code(KeyCode k) const { return std::to_string(static_cast<int>(k)); }
};
}  // namespace

// The touch begins in the frame of the press, right after the handler, and ends where it began
// before the release is heard.
TEST(KeyInput, HeldKeyIsATouchOfItsOwnId) {
    KeyRig rig;
    rig.device->keyPress(KeyCode::Space);
    rig.device->keyPress(KeyCode::J);
    rig.device->frames(1);
    rig.device->keyRelease(KeyCode::Space);
    rig.device->keyRelease(KeyCode::J);
    rig.device->frames(1);
    const std::string space = rig.code(KeyCode::Space), j = rig.code(KeyCode::J);
    EXPECT_EQ(rig.log,
              (std::vector<std::string>{"pressed " + space, "began " + rig.id(KeyCode::Space) + "@10,20",
                                        "pressed " + j, "ended " + rig.id(KeyCode::Space) + "@10,20",
                                        "released " + space, "released " + j}));
}

TEST(KeyInput, KeyAndFingerAreTwoTouches) {
    KeyRig rig;
    rig.device->touchBegin(1, 100, 50);
    rig.device->keyPress(KeyCode::Space);
    rig.device->frames(1);
    rig.device->touchEnd(1, 100, 50);
    rig.device->frames(1);
    rig.device->keyRelease(KeyCode::Space);
    rig.device->frames(1);
    const std::string key = rig.id(KeyCode::Space);
    EXPECT_EQ(rig.log,
              (std::vector<std::string>{"began 1@100,50", "pressed " + rig.code(KeyCode::Space),
                                        "began " + key + "@10,20", "ended 1@100,50",
                                        "ended " + key + "@10,20", "released " + rig.code(KeyCode::Space)}));
}

// A key let go while no input is delivered (a transition) is no longer held: pressed again, it
// is a touch again.
TEST(KeyInput, KeyReleasedDuringATransitionCanBeHeldAgain) {
    KeyRig rig;
    rig.device->keyPress(KeyCode::Space);
    rig.device->frames(1);
    rig.device->director().replaceSceneWithFade(Scene::create(rig.device->director()), 0.5);
    rig.device->frames(1);
    rig.device->keyRelease(KeyCode::Space);
    rig.device->frames(40);
    // A scene of its own that holds every pressed key as a touch and counts the touches.
    Director& d = rig.device->director();
    auto scene = Scene::create(d);
    auto keys = KeyboardListener::create();
    int began = 0;
    keys->onKeyPressed = [&d](KeyCode k) { d.holdKeyAsTouch(k, {1, 1}); };
    auto touches = TouchAllAtOnceListener::create();
    touches->onTouchesBegan = [&began](const std::vector<Touch>&) { ++began; };
    d.events().addEventListenerWithSceneGraphPriority(std::move(keys), scene.get());
    d.events().addEventListenerWithSceneGraphPriority(std::move(touches), scene.get());
    d.replaceScene(std::move(scene));
    rig.device->frames(1);
    rig.device->keyPress(KeyCode::Space);
    rig.device->frames(1);
    EXPECT_EQ(began, 1);
}

TEST(KeyInput, GamepadButtonsTriggersAndStickAreKeys) {
    KeyRig rig;
    Gamepad& pad = rig.device->gamepad();
    pad.button(GamepadButton::A, true);
    pad.axis(GamepadAxis::RightTrigger, 0.6f);
    pad.axis(GamepadAxis::RightTrigger, 0.4f);  // inside the hysteresis: still held
    pad.axis(GamepadAxis::LeftY, -0.9f);        // stick up
    pad.axis(GamepadAxis::LeftTrigger, 0.3f);   // not far enough
    rig.device->frames(1);
    pad.axis(GamepadAxis::RightTrigger, 0.1f);
    pad.button(GamepadButton::A, false);
    pad.button(GamepadButton::Start, true);
    pad.button(GamepadButton::Start, false);
    rig.device->frames(1);
    pad.disconnect();  // lets the stick go
    rig.device->frames(1);
    auto c = [&](KeyCode k) { return rig.code(k); };
    EXPECT_EQ(rig.log, (std::vector<std::string>{
                           "pressed " + c(KeyCode::PadA), "pressed " + c(KeyCode::PadRightTrigger),
                           "pressed " + c(KeyCode::PadStickUp), "released " + c(KeyCode::PadRightTrigger),
                           "released " + c(KeyCode::PadA), "released " + c(KeyCode::Back),
                           "released " + c(KeyCode::PadStickUp)}));
}

// SDL names printable keys by their characters; the host maps those the game uses.
TEST(KeyInput, SdlKeysByTheirCharacters) {
    const std::pair<int, KeyCode> cases[] = {
        {' ', KeyCode::Space},   {'\r', KeyCode::Enter}, {'w', KeyCode::W},
        {'f', KeyCode::F},       {'j', KeyCode::J},      {'p', KeyCode::P},
        {'\033', KeyCode::Back}, {'\b', KeyCode::Back},  {'x', KeyCode::Other}};
    for (auto [sdlKey, code] : cases) EXPECT_EQ(keyCodeOfSdlKey(sdlKey), code) << sdlKey;
}
