// A gamepad unplugged, or a window that loses the keyboard, while a key holds a button down: the
// player let go of nothing, so the button comes back up and does nothing, as under a finger
// whose touch was taken back. The screen answers the next press as ever.
#include <gtest/gtest.h>

#include <functional>

#include "engine/Gamepad.h"
#include "engine/Sprite.h"
#include "scenes/GameOverScene.h"
#include "scenes/PauseScene.h"
#include "tests/support/GameFixture.h"

using engine::KeyCode;
using engine::testing::Device;

namespace {
struct Control {
    const char* what;
    std::function<void(Device&, bool)> confirm;  // held (true) or let go (false)
    std::function<void(Device&)> goAway;
    bool lateRelease;  // the system still sends the release once the device is gone
};

struct Screen {
    const char* what;
    // From a launched menu, reaches the screen with its confirming button answering.
    std::function<void(Device&, GameScene*)> reach;
    // The confirming button is drawn pushed down.
    std::function<bool(Device&)> pushed;
    // What confirming does has happened.
    std::function<bool(Device&)> done;
    double settleSeconds;  // how long the effect of a press takes to show
};

GameScene* menuScene(Device& d) { return gametest::gameScene(d); }
}  // namespace

TEST(HeldKeysGone, AButtonHeldByAVanishedDeviceComesUpAndDoesNothing) {
    const Control controls[] = {
        {"gamepad A, unplugged",
         [](Device& d, bool down) { d.gamepad().button(engine::GamepadButton::A, down); },
         [](Device& d) { d.gamepad().disconnect(); }, false},
        {"Enter, window lost the focus", [](Device& d, bool down) { d.keyboard().key(KeyCode::Enter, down); },
         [](Device& d) { d.loseFocus(); }, true},
    };
    const Screen screens[] = {
        {"main menu: play", [](Device&, GameScene*) {},
         [](Device& d) { return !menuScene(d)->gui.preBtns[0].unpressed->isVisible(); },
         [](Device& d) { return menuScene(d)->isGameStarted; }, 0.1},
        {"pause: resume",
         [](Device& d, GameScene* gs) {
             const engine::Point2 play = gs->gui.preBtns[0].unpressed->getPosition();
             d.tap(play.x, play.y);
             d.advance(0.5);
             d.backKey();
             d.advance(0.5);
         },
         [](Device& d) { return d.findNode<PauseScene>()->gui.btnDown[0]; },
         [](Device& d) { return d.findNode<PauseScene>() == nullptr; }, 3.0},
        {"game over: home",
         [](Device& d, GameScene* gs) {
             const engine::Point2 play = gs->gui.preBtns[0].unpressed->getPosition();
             d.tap(play.x, play.y);
             d.advance(0.5);
             gs->goToGameOverScene(0);
             d.advance(4.5);  // "home" shows after the count-up
         },
         [](Device& d) { return !d.findNode<GameOverScene>()->gui.preBtns[3].unpressed->isVisible(); },
         [](Device& d) { return d.findNode<GameOverScene>() == nullptr; }, 0.5},
    };
    for (const Screen& s : screens) {
        for (const Control& c : controls) {
            auto device = gametest::makeDevice(gametest::headless());
            gametest::skipLessons(*device);
            GameScene* gs = gametest::launchToMenu(*device);
            s.reach(*device, gs);
            ASSERT_FALSE(s.done(*device)) << s.what;
            c.confirm(*device, true);
            device->frames(1);
            ASSERT_TRUE(s.pushed(*device)) << s.what << ", " << c.what;
            c.goAway(*device);
            if (c.lateRelease) c.confirm(*device, false);
            device->frames(1);
            device->advance(s.settleSeconds);
            EXPECT_FALSE(s.done(*device)) << s.what << ", " << c.what;
            EXPECT_FALSE(s.pushed(*device)) << s.what << ", " << c.what;
            // Pressed again, the button does what it always did.
            c.confirm(*device, true);
            device->frames(1);
            c.confirm(*device, false);
            device->frames(1);
            device->advance(s.settleSeconds);
            EXPECT_TRUE(s.done(*device)) << s.what << ", " << c.what;
        }
    }
}
