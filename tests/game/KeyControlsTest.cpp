// Playing with the keyboard and a gamepad: each held key is a finger of its own, put down where
// a player's finger would go, so the game's touch rules decide what it does.
#include <gtest/gtest.h>

#include <functional>

#include "engine/Director.h"
#include "engine/Events.h"
#include "engine/Gamepad.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Physics.h"
#include "engine/Sprite.h"
#include "scenes/GameOverScene.h"
#include "scenes/PauseScene.h"
#include "scenes/TutorialScene.h"
#include "tests/support/GameFixture.h"

using engine::KeyCode;
using engine::testing::Device;

namespace {
constexpr float kClimbVy = 250, kSinkVy = -125;

struct KeyRig {
    std::unique_ptr<Device> device;
    GameScene* gs = nullptr;

    explicit KeyRig(bool keyboard = true, bool lessons = false) {
        engine::testing::DeviceOptions o = gametest::headless();
        o.keyboardIsPrimary = keyboard;
        device = gametest::makeDevice(o);
        if (!lessons) gametest::skipLessons(*device);
    }
    KeyRig& toMenu() {
        gs = gametest::launchToMenu(*device);
        return *this;
    }
    KeyRig& toRun() {
        toMenu();
        press(KeyCode::Enter);
        device->frames(1);
        return *this;
    }
    void press(KeyCode k) { device->key(k); }
    void hold(KeyCode k) {
        device->keyPress(k);
        device->frames(1);
    }
    void let(KeyCode k) {
        device->keyRelease(k);
        device->frames(1);
    }
    float vy() const { return gs->helicopter.heliPhysicsBody->getVelocity().y; }
    bool firing() const { return gs->isScheduled(&GameScene::heli_fire); }
    int selected() { return device->store().getInt("CURRENT SELECTED"); }
    std::string notice() { return gs->gui.getNoticeDesignation(); }
};
}  // namespace

TEST(KeyControls, EveryClimbAndFireKeyIsAFingerHeldOnItsHalf) {
    struct Case {
        KeyCode key;
        bool climbs;
    };
    const Case cases[] = {{KeyCode::Space, true}, {KeyCode::W, true},      {KeyCode::Up, true},
                          {KeyCode::PadB, true},  {KeyCode::J, false},     {KeyCode::F, false},
                          {KeyCode::Ctrl, false}, {KeyCode::Enter, false}, {KeyCode::PadA, false}};
    for (const Case& c : cases) {
        KeyRig run;
        run.toRun();
        ASSERT_TRUE(run.gs->isGameStarted);
        run.hold(c.key);
        EXPECT_EQ(run.vy(), c.climbs ? kClimbVy : kSinkVy) << static_cast<int>(c.key);
        EXPECT_EQ(run.firing(), !c.climbs) << static_cast<int>(c.key);
        run.device->advance(0.5);  // held, not repeated
        EXPECT_EQ(run.firing(), !c.climbs) << static_cast<int>(c.key);
        run.let(c.key);
        EXPECT_EQ(run.vy(), kSinkVy) << static_cast<int>(c.key);
        EXPECT_FALSE(run.firing()) << static_cast<int>(c.key);
    }
}

TEST(KeyControls, GamepadTriggersAndStickClimbAndFire) {
    KeyRig run;
    run.toRun();
    engine::Gamepad& pad = run.device->gamepad();
    pad.axis(engine::GamepadAxis::RightTrigger, 1.0f);
    pad.axis(engine::GamepadAxis::LeftY, -1.0f);
    run.device->frames(1);
    EXPECT_TRUE(run.firing());
    EXPECT_EQ(run.vy(), kClimbVy);
    pad.axis(engine::GamepadAxis::LeftY, 0.0f);
    pad.axis(engine::GamepadAxis::LeftTrigger, 0.9f);
    run.device->frames(1);
    EXPECT_EQ(run.vy(), kClimbVy);  // the stick let go on the left half, the trigger holds it
    pad.disconnect();
    run.device->frames(1);
    EXPECT_FALSE(run.firing());
    EXPECT_EQ(run.vy(), kSinkVy);
}

// The same steps with a key and a finger, and with two fingers at the same places, leave the
// helicopter in the same state after every step.
TEST(KeyControls, AKeyAndAFingerTogetherAreTwoFingers) {
    KeyRig keys, fingers;
    keys.toRun();
    fingers.toRun();
    const engine::Point2 left{480, 540}, right{1500, 300};
    struct Step {
        bool key;  // the key (Space, on the left half) or the finger (right half)
        bool down;
    };
    const Step steps[] = {{true, true},  {false, true}, {true, false},  {false, false},
                          {false, true}, {true, true},  {false, false}, {true, false}};
    for (const Step& s : steps) {
        if (s.key) {
            s.down ? keys.device->keyPress(KeyCode::Space) : keys.device->keyRelease(KeyCode::Space);
            s.down ? fingers.device->touchBegin(7, left.x, left.y)
                   : fingers.device->touchEnd(7, left.x, left.y);
        } else {
            s.down ? keys.device->touchBegin(1, right.x, right.y)
                   : keys.device->touchEnd(1, right.x, right.y);
            s.down ? fingers.device->touchBegin(1, right.x, right.y)
                   : fingers.device->touchEnd(1, right.x, right.y);
        }
        keys.device->frames(1);
        fingers.device->frames(1);
        EXPECT_EQ(keys.vy(), fingers.vy());
        EXPECT_EQ(keys.firing(), fingers.firing());
    }
}

TEST(KeyControls, PPausesAndEnterResumes) {
    KeyRig run;
    run.toRun();
    run.device->advance(0.5);
    run.press(KeyCode::P);
    run.device->advance(0.25);
    PauseScene* ps = run.device->findNode<PauseScene>();
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->gui.getNoticeDesignation(), "paused");
    run.press(KeyCode::Enter);  // the notice's first button: resume
    run.device->advance(2.5);
    EXPECT_EQ(run.device->findNode<PauseScene>(), nullptr);
    EXPECT_EQ(run.device->runningScene(), run.gs->getScene());
}

TEST(KeyControls, PDoesNotPauseWhileLessonsArePending) {
    KeyRig run(true, true);
    run.toRun();
    run.press(KeyCode::P);
    run.device->advance(0.2);
    EXPECT_EQ(run.device->findNode<PauseScene>(), nullptr);
}

TEST(KeyControls, MenuArrowsBrowseAndEnterPlaysOrBuys) {
    KeyRig menu;
    menu.device->store().setInt("TOTAL COINS", 1500);
    menu.toMenu();
    menu.press(KeyCode::Right);
    EXPECT_EQ(menu.selected(), 1);
    menu.press(KeyCode::PadRight);  // the d-pad browses too
    EXPECT_EQ(menu.selected(), 2);
    menu.press(KeyCode::Left);
    EXPECT_EQ(menu.selected(), 1);
    menu.press(KeyCode::Enter);  // model 2 is not bought: BUY
    EXPECT_EQ(menu.notice(), "payment");
    menu.press(KeyCode::Right);  // the shop does not browse under a notice: the focus moves
    EXPECT_EQ(menu.selected(), 1);
    menu.press(KeyCode::Left);   // and back
    menu.press(KeyCode::Enter);  // the first button: buy
    menu.device->advance(0.2);
    EXPECT_EQ(menu.notice(), "heli purchased");
    EXPECT_EQ(menu.device->store().getInt("TOTAL COINS"), 500);
    menu.press(KeyCode::PadA);  // ok
    EXPECT_EQ(menu.notice(), "");
    EXPECT_FALSE(menu.gs->isGameStarted);
    menu.press(KeyCode::Enter);  // now it is bought: play
    EXPECT_TRUE(menu.gs->isGameStarted);
}

// As the first key (the focus not shown yet), Enter presses the screen's main button, and a
// locked model has none.
TEST(KeyControls, EnterDoesNothingForALockedModel) {
    KeyRig menu;
    menu.toMenu();
    const engine::Point2 arrow = menu.gs->gui.preBtns[2].unpressed->getPosition();
    for (int i = 0; i < 3; ++i) menu.device->tap(arrow.x, arrow.y);
    ASSERT_EQ(menu.selected(), 3);  // needs a high score of 5000
    menu.press(KeyCode::Enter);
    EXPECT_EQ(menu.notice(), "");
    EXPECT_FALSE(menu.gs->isGameStarted);
}

TEST(KeyControls, EveryMenuNoticeAnswersEnterWithItsFirstButtonAndEscape) {
    struct Case {
        const char* notice;
        void (*open)(KeyRig&);
        const char* afterEnter;  // the open notice after Enter
    };
    const Case cases[] = {
        {"settings", [](KeyRig& r) { r.gs->gui.showNoticeBoard(true, "settings"); }, "settings"},
        {"payment", [](KeyRig& r) { r.press(KeyCode::Right), r.press(KeyCode::Enter); }, "not enough"},
        {"not enough", [](KeyRig& r) { r.gs->gui.showNoticeBoard(true, "not enough"); }, ""},
        {"heli purchased", [](KeyRig& r) { r.gs->gui.showNoticeBoard(true, "heli purchased"); }, ""},
    };
    for (const Case& c : cases) {
        for (bool enter : {true, false}) {
            KeyRig menu;
            menu.toMenu();
            c.open(menu);
            menu.device->frames(1);
            ASSERT_EQ(menu.notice(), c.notice);
            const bool musicWas = menu.device->store().getBool("MUSIC ON");
            if (enter) {
                menu.press(KeyCode::Enter);
                menu.device->advance(0.2);
                EXPECT_EQ(menu.notice(), c.afterEnter) << c.notice;
                if (std::string(c.notice) == "settings") {
                    EXPECT_NE(menu.device->store().getBool("MUSIC ON"), musicWas);
                }
            } else {
                menu.device->backKey();
                menu.device->frames(1);
                EXPECT_EQ(menu.notice(), "") << c.notice;
            }
        }
    }
}

TEST(KeyControls, EscapeAsksToQuitAndEnterSaysYes) {
    KeyRig menu;
    menu.toMenu();
    menu.device->keyRelease(KeyCode::Back);
    menu.device->frames(1);
    ASSERT_EQ(menu.notice(), "exit");
    menu.press(KeyCode::Enter);
    EXPECT_TRUE(menu.device->ended());
}

TEST(KeyControls, EnterGoesHomeAfterARun) {
    KeyRig run;
    run.toRun();
    run.gs->goToGameOverScene(0);
    ASSERT_NE(run.device->findNode<GameOverScene>(), nullptr);
    run.press(KeyCode::Enter);  // "home" is not shown yet
    EXPECT_NE(run.device->findNode<GameOverScene>(), nullptr);
    run.device->advance(4.5);
    ASSERT_FALSE(run.device->findNode<GameOverScene>()->gui.preBtnHidden[3]);
    run.press(KeyCode::Enter);
    run.device->advance(0.5);
    EXPECT_EQ(run.device->findNode<GameOverScene>(), nullptr);
    ASSERT_NE(gametest::gameScene(*run.device), nullptr);
    EXPECT_FALSE(gametest::gameScene(*run.device)->isGameStarted);
}

// From the menu through a run, a pause and the game-over screen back to the menu, with the
// keyboard alone and with a gamepad alone.
TEST(KeyControls, AWholeRunWithTheKeyboardAloneAndWithAGamepadAlone) {
    struct Controls {
        const char* what;
        std::function<void(KeyRig&, bool)> confirm, climb, fire, back;
    };
    auto key = [](KeyCode k) {
        return [k](KeyRig& r, bool down) { down ? r.device->keyPress(k) : r.device->keyRelease(k); };
    };
    auto pad = [](engine::GamepadButton b) {
        return [b](KeyRig& r, bool down) { r.device->gamepad().button(b, down); };
    };
    const Controls controls[] = {
        {"keyboard", key(KeyCode::Enter), key(KeyCode::Space), key(KeyCode::J), key(KeyCode::Back)},
        {"gamepad", pad(engine::GamepadButton::A), pad(engine::GamepadButton::B),
         [](KeyRig& r, bool down) {
             r.device->gamepad().axis(engine::GamepadAxis::RightTrigger, down ? 1.f : 0.f);
         },
         pad(engine::GamepadButton::Start)},
    };
    for (const Controls& c : controls) {
        KeyRig run;
        run.toMenu();
        auto push = [&](const std::function<void(KeyRig&, bool)>& control) {
            control(run, true);
            run.device->frames(1);
            control(run, false);
            run.device->frames(1);
        };
        push(c.confirm);
        ASSERT_TRUE(run.gs->isGameStarted) << c.what;
        c.climb(run, true);
        c.fire(run, true);
        run.device->frames(1);
        EXPECT_EQ(run.vy(), kClimbVy) << c.what;
        EXPECT_TRUE(run.firing()) << c.what;
        c.climb(run, false);
        c.fire(run, false);
        run.device->frames(1);
        EXPECT_FALSE(run.firing()) << c.what;
        push(c.back);
        run.device->advance(0.25);
        ASSERT_NE(run.device->findNode<PauseScene>(), nullptr) << c.what;
        push(c.confirm);  // resume
        run.device->advance(2.5);
        ASSERT_EQ(run.device->findNode<PauseScene>(), nullptr) << c.what;
        run.gs->goToGameOverScene(0);
        run.device->advance(6.0);
        push(c.confirm);  // home
        run.device->advance(0.5);
        GameScene* menu = gametest::gameScene(*run.device);
        ASSERT_NE(menu, nullptr) << c.what;
        EXPECT_NE(menu, run.gs) << c.what;
        EXPECT_FALSE(menu->isGameStarted) << c.what;
    }
}

// The first lessons name the keys on a desktop, and a key lifted leaves a lesson like a finger.
TEST(KeyControls, LessonsNameTheKeysOnADesktopAndAKeyLeavesThem) {
    for (bool keyboard : {true, false}) {
        KeyRig run(keyboard, true);
        run.toRun();
        run.device->advance(0.6);
        TutorialScene* lesson = run.device->findNode<TutorialScene>();
        ASSERT_NE(lesson, nullptr);
        ASSERT_EQ(lesson->tutorialTag, 1);
        bool named = false;
        for (const auto& n : run.device->nodes())
            if (n.type == "label" && n.visible && n.text.find("SPACE") != std::string::npos &&
                n.text.find("J ") != std::string::npos)
                named = true;
        EXPECT_EQ(named, keyboard);
        run.device->advance(1.1);
        run.press(KeyCode::Space);
        run.device->advance(0.1);
        TutorialScene* next = run.device->findNode<TutorialScene>();
        EXPECT_TRUE(next == nullptr || next->tutorialTag != 1);
    }
}

// On a desktop the key hint of the first two lessons is as large as the lesson's own text, on
// one line inside the lesson's half of the band, clear of the prompt and of the finger at its
// largest, at every screen shape; it is smaller only where that room is too small for it.
TEST(KeyControls, TheKeyHintIsAsLargeAsTheLessonAndStaysInItsHalf) {
    const std::pair<int, int> shapes[] = {{1280, 720},  {1920, 1080}, {2340, 1080}, {2532, 1170},
                                          {2560, 1080}, {2796, 1290}, {1280, 800},  {2048, 1536},
                                          {1024, 768},  {800, 600},   {800, 480},   {640, 360}};
    auto inside = [](engine::Rect inner, engine::Rect outer) {
        return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY() &&
               inner.maxY() <= outer.maxY();
    };
    auto apart = [](engine::Rect a, engine::Rect b) {
        return a.maxX() <= b.minX() || b.maxX() <= a.minX() || a.maxY() <= b.minY() || b.maxY() <= a.minY();
    };
    for (auto [w, h] : shapes) {
        engine::testing::DeviceOptions o = gametest::headless(w, h);
        o.keyboardIsPrimary = true;
        auto device = gametest::makeDevice(o);
        gametest::launchToMenu(*device);
        device->key(KeyCode::Enter);
        for (int lesson : {1, 2}) {
            const std::string shape =
                std::to_string(w) + "x" + std::to_string(h) + ", lesson " + std::to_string(lesson);
            TutorialScene* t = nullptr;
            for (int i = 0; i < 600 && !(t && t->tutorialTag == lesson); ++i) {
                device->frames(1);
                t = device->findNode<TutorialScene>();
            }
            ASSERT_TRUE(t && t->tutorialTag == lesson) << shape;
            ASSERT_NE(t->keyHint, nullptr) << shape;
            const engine::Rect band = GUI::layoutBand(t->tool);
            const engine::Rect half{band.x + (lesson == 1 ? 0 : band.width / 2), band.y, band.width / 2,
                                    band.height};
            const engine::Rect hint = Device::inkBox(t->keyHint);
            const float size = t->keyHint->getSystemFontSize(),
                        promptSize = t->promptLabel->getSystemFontSize();
            EXPECT_TRUE(inside(hint, half)) << shape;
            EXPECT_LE(size, promptSize) << shape;
            // Where the play area fits a screen of 16:9 or wider, there is room for it at full size.
            if (w * 9 >= h * 16 && 1440 * t->tool.scaleRate() <= h + 0.5f) {
                EXPECT_EQ(size, promptSize) << shape;
            }
            EXPECT_TRUE(apart(hint, Device::inkBox(t->promptLabel))) << shape;
            const engine::Size2 finger = t->finger->getContentSize();  // its pulse swells to full size
            const engine::Point2 f = t->finger->getPosition();
            EXPECT_TRUE(
                apart(hint, {f.x - finger.width / 2, f.y - finger.height / 2, finger.width, finger.height}))
                << shape;
            // Lift the key as soon as the lesson may be left, as a player does.
            device->advance(1.2);
            device->key(KeyCode::Space);
        }
    }
}
