#include <SDL.h>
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
            keys->onKeyCancelled = [this](KeyCode k) {
                log.push_back("cancelled " + std::to_string(static_cast<int>(k)));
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
            touches->onTouchesCancelled = [this, describe](const std::vector<Touch>& ts) {
                log.push_back(describe("cancelled", ts));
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
    pad.disconnect();  // nobody let go of the stick: it is cancelled
    rig.device->frames(1);
    auto c = [&](KeyCode k) { return rig.code(k); };
    EXPECT_EQ(rig.log, (std::vector<std::string>{
                           "pressed " + c(KeyCode::PadA), "pressed " + c(KeyCode::PadRightTrigger),
                           "pressed " + c(KeyCode::PadStickUp), "released " + c(KeyCode::PadRightTrigger),
                           "released " + c(KeyCode::PadA), "released " + c(KeyCode::Back),
                           "cancelled " + c(KeyCode::PadStickUp)}));
}

// SDL names printable keys by their characters; the host maps those the game uses.
TEST(KeyInput, SdlKeysByTheirCharacters) {
    const std::pair<int, KeyCode> cases[] = {
        {' ', KeyCode::Space},   {'\r', KeyCode::Enter}, {'w', KeyCode::W},
        {'f', KeyCode::F},       {'j', KeyCode::J},      {'p', KeyCode::P},
        {'\033', KeyCode::Back}, {'\b', KeyCode::Back},  {'x', KeyCode::Other}};
    for (auto [sdlKey, code] : cases) EXPECT_EQ(keyCodeOfSdlKey(sdlKey), code) << sdlKey;
}

// A device that goes away while its keys are held lets go of nothing: a key held as a touch has
// its touch cancelled, and the listeners hear a cancel, never a release. Later releases of those
// keys (some systems still send them) are ignored; the next press is a press again.
TEST(KeyInput, KeysOfADeviceThatWentAwayAreCancelledNotReleased) {
    struct Case {
        const char* what;
        KeyCode key;
        std::function<void(engine::testing::Device&, bool)> hold;  // press (true) or let go (false)
        std::function<void(engine::testing::Device&)> goAway;
    };
    const Case cases[] = {
        {"pad unplugged", KeyCode::PadA,
         [](engine::testing::Device& d, bool down) { d.gamepad().button(GamepadButton::A, down); },
         [](engine::testing::Device& d) { d.gamepad().disconnect(); }},
        {"window lost the focus", KeyCode::Space,
         [](engine::testing::Device& d, bool down) { d.keyboard().key(KeyCode::Space, down); },
         [](engine::testing::Device& d) { d.loseFocus(); }},
    };
    for (const Case& c : cases) {
        KeyRig rig;
        c.hold(*rig.device, true);
        rig.device->frames(1);
        c.goAway(*rig.device);
        c.hold(*rig.device, false);  // a late release: means nothing
        rig.device->frames(1);
        const std::string k = rig.code(c.key);
        std::vector<std::string> expected{"pressed " + k};
        if (c.key == KeyCode::Space) expected.push_back("began " + rig.id(c.key) + "@10,20");
        if (c.key == KeyCode::Space) expected.push_back("cancelled " + rig.id(c.key) + "@10,20");
        expected.push_back("cancelled " + k);
        EXPECT_EQ(rig.log, expected) << c.what;
        rig.log.clear();
        c.hold(*rig.device, true);
        rig.device->frames(1);
        c.hold(*rig.device, false);
        rig.device->frames(1);
        expected = {"pressed " + k};
        if (c.key == KeyCode::Space)
            expected.insert(expected.end(),
                            {"began " + rig.id(c.key) + "@10,20", "ended " + rig.id(c.key) + "@10,20"});
        expected.push_back("released " + k);
        EXPECT_EQ(rig.log, expected) << c.what;
    }
}

// SDL lets go of the keys of a window that loses the keyboard by queueing key-ups ahead of the
// focus-lost event; the host reads those as the focus going, and a system that sends no key-ups
// at all has its keys cancelled by the focus-lost event itself.
TEST(KeyInput, SdlKeyUpsOfAFocusLossAreNoReleases) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0) << SDL_GetError();
    KeyRig rig;
    SdlInput input(rig.device->director(), {320, 240});
    auto keyEvent = [](Uint32 type, SDL_Keycode sym) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.sym = sym;
        return e;
    };
    SDL_Event focusLost{};
    focusLost.type = SDL_WINDOWEVENT;
    focusLost.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    const std::string space = rig.code(KeyCode::Space), j = rig.code(KeyCode::J);

    input.handle(keyEvent(SDL_KEYDOWN, SDLK_SPACE));
    input.handle(keyEvent(SDL_KEYDOWN, SDLK_j));
    rig.device->frames(1);
    ASSERT_EQ(SDL_PushEvent(&focusLost), 1) << SDL_GetError();
    input.handle(keyEvent(SDL_KEYUP, SDLK_SPACE));  // SDL's own key-ups, ahead of the event
    input.handle(keyEvent(SDL_KEYUP, SDLK_j));
    SDL_Event next{};
    while (SDL_PollEvent(&next)) EXPECT_FALSE(input.handle(next));  // window events go on to the host
    rig.device->frames(1);
    EXPECT_EQ(rig.log,
              (std::vector<std::string>{"pressed " + space, "began " + rig.id(KeyCode::Space) + "@10,20",
                                        "pressed " + j, "cancelled " + rig.id(KeyCode::Space) + "@10,20",
                                        "cancelled " + space, "cancelled " + j}));

    rig.log.clear();
    input.handle(keyEvent(SDL_KEYDOWN, SDLK_j));
    input.handle(focusLost);  // no key-ups first
    input.handle(keyEvent(SDL_KEYUP, SDLK_j));
    input.handle(keyEvent(SDL_KEYDOWN, SDLK_f));
    input.handle(keyEvent(SDL_KEYUP, SDLK_f));  // the focus is back: an ordinary press and release
    rig.device->frames(1);
    const std::string f = rig.code(KeyCode::F);
    EXPECT_EQ(rig.log,
              (std::vector<std::string>{"pressed " + j, "cancelled " + j, "pressed " + f, "released " + f}));
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}
