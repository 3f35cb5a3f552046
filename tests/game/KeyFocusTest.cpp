// The focus keys move among the buttons of every screen that has buttons: every button that
// answers a touch is reachable by keys alone, in reading order, and pressing it by key does what
// a tap on it does.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

#include "engine/Gamepad.h"
#include "engine/KeyValueStore.h"
#include "engine/Sprite.h"
#include "scenes/GameOverScene.h"
#include "scenes/PauseScene.h"
#include "tests/support/GameFixture.h"
#include "ui/KeyFocus.h"

using engine::KeyCode;
using engine::testing::Device;

namespace {
// The interface of the screen on top: the pause or game-over overlay, else the game scene's.
GUI* topGui(Device& d) {
    if (auto* ps = d.findNode<PauseScene>()) return &ps->gui;
    if (auto* go = d.findNode<GameOverScene>()) return &go->gui;
    if (auto* gs = gametest::gameScene(d)) return &gs->gui;
    return nullptr;
}

KeyFocus* topFocus(Device& d) {
    if (auto* ps = d.findNode<PauseScene>()) return ps->keyFocus;
    if (auto* go = d.findNode<GameOverScene>()) return go->keyFocus;
    if (auto* gs = gametest::gameScene(d)) return gs->keyFocus;
    return nullptr;
}

// Every button that answers a touch, found as a finger would find it: by trying points all over
// the screen. Name -> a point that presses it.
std::map<std::string, engine::Point2> answeringButtons(Device& d) {
    std::map<std::string, engine::Point2> found;
    GUI& gui = *topGui(d);
    const engine::Size2 size = d.director().getVisibleSize();
    constexpr int kSteps = 96;
    for (int i = 0; i <= kSteps; ++i)
        for (int j = 0; j <= kSteps; ++j) {
            const engine::Point2 p{size.width * i / kSteps, size.height * j / kSteps};
            const std::string name = gui.buttonDetection('b', p, {0, 0});
            if (!name.empty() && !found.count(name)) found[name] = p;
        }
    return found;
}

// The name of the button under the focus, "" when there is none.
std::string focused(Device& d) {
    KeyFocus* focus = topFocus(d);
    if (!focus) return "";
    auto target = focus->current();
    return target ? topGui(d)->buttonDetection('b', target->point, {0, 0}) : "";
}

void tapAt(Device& d, engine::Point2 p) { d.tap(p.x, p.y); }
engine::Point2 play(Device& d) { return gametest::gameScene(d)->gui.preBtns[0].unpressed->getPosition(); }
engine::Point2 arrowRight(Device& d) {
    return gametest::gameScene(d)->gui.preBtns[2].unpressed->getPosition();
}
// The point that presses the button of that name on the screen now.
engine::Point2 button(Device& d, const std::string& name) { return answeringButtons(d).at(name); }

void toPause(Device& d) {
    tapAt(d, play(d));
    d.advance(0.5);
    d.backKey();
    d.advance(0.5);
}

struct Screen {
    const char* name;
    int coins;
    std::function<void(Device&)> reach;  // from the menu, as a player gets there
    std::set<std::string> buttons;       // what answers there
};

const Screen kScreens[] = {
    {"main menu", 0, [](Device&) {}, {"settings", "arrow left", "arrow right", "play"}},
    {"main menu, a model not bought",
     1500,
     [](Device& d) { tapAt(d, arrowRight(d)); },
     {"settings", "arrow left", "arrow right", "buy"}},
    {"exit",
     0,
     [](Device& d) {
         d.backKey();
         d.frames(1);
     },
     {"exit yes", "exit no"}},
    {"settings", 0, [](Device& d) { tapAt(d, button(d, "settings")); }, {"settings music", "settings sound"}},
    {"payment",
     1500,
     [](Device& d) {
         tapAt(d, arrowRight(d));
         tapAt(d, button(d, "buy"));
     },
     {"payment buy", "payment cancel"}},
    {"not enough",
     0,
     [](Device& d) {
         tapAt(d, arrowRight(d));
         tapAt(d, button(d, "buy"));
         tapAt(d, button(d, "payment buy"));
         d.advance(0.2);
     },
     {"not enough ok"}},
    {"heli purchased",
     1500,
     [](Device& d) {
         tapAt(d, arrowRight(d));
         tapAt(d, button(d, "buy"));
         tapAt(d, button(d, "payment buy"));
         d.advance(0.2);
     },
     {"heli purchased ok"}},
    {"saving",
     0,
     [](Device& d) {
         GameScene* gs = gametest::gameScene(d);
         gs->gui.savingMessage = "SAVING FAILED! WILL RETRY.";
         gs->gui.showNoticeBoard(true, "saving");
         d.frames(1);
     },
     {"saving ok"}},
    {"paused", 0, toPause, {"paused resume", "paused quit", "paused music", "paused sound"}},
    {"quit",
     0,
     [](Device& d) {
         toPause(d);
         tapAt(d, button(d, "paused quit"));
         d.advance(0.2);
     },
     {"quit yes", "quit no"}},
    {"game over",
     0,
     [](Device& d) {
         tapAt(d, play(d));
         d.advance(0.5);
         gametest::gameScene(d)->goToGameOverScene(0);
         d.advance(4.5);  // "home" shows after the count-up
     },
     {"home"}},
};

std::unique_ptr<Device> reach(const Screen& s) {
    auto d = gametest::makeDevice(gametest::headless());
    gametest::skipLessons(*d);
    d->store().setInt("TOTAL COINS", s.coins);
    gametest::launchToMenu(*d);
    s.reach(*d);
    return d;
}

// What the player can tell about the game: the screen, its notice, the saved settings and
// progress, and the sounds since `from`.
std::string state(Device& d, size_t from) {
    std::string s;
    if (d.ended()) return "ended";
    if (d.findNode<PauseScene>()) s += "pause;";
    if (d.findNode<GameOverScene>()) s += "game over;";
    if (GameScene* gs = gametest::gameScene(d)) s += gs->isGameStarted ? "run;" : "menu;";
    if (GUI* gui = topGui(d)) s += "notice " + gui->getNoticeDesignation() + ";";
    for (const char* key :
         {"MUSIC ON", "SOUND ON", "TOTAL COINS", "CURRENT SELECTED", "IS HELICOPTER 2 PURCHASED"})
        s += std::string(key) + "=" + std::to_string(d.store().getInt(key, -1)) + ";";
    for (size_t i = from; i < d.audio().size(); ++i)
        if (d.audio()[i].kind == engine::testing::AudioEvent::Play) s += " " + d.audio()[i].path;
    return s;
}
}  // namespace

// Down alone visits every button that answers, once each, in reading order (rows from the top,
// each from the left), and comes back to the first.
TEST(KeyFocus, DownVisitsEveryAnsweringButtonInReadingOrderAndWraps) {
    for (const Screen& s : kScreens) {
        auto d = reach(s);
        const auto buttons = answeringButtons(*d);
        std::set<std::string> names;
        for (const auto& [name, at] : buttons) names.insert(name);
        ASSERT_EQ(names, s.buttons) << s.name;

        d->key(KeyCode::Down);  // shows the focus
        const std::string first = focused(*d);
        std::vector<std::string> visited{first};
        for (size_t i = 0; i < names.size(); ++i) {
            d->key(KeyCode::Down);
            visited.push_back(focused(*d));
        }
        EXPECT_EQ(visited.back(), first) << s.name;
        visited.pop_back();
        EXPECT_EQ(std::set<std::string>(visited.begin(), visited.end()), names) << s.name;
        // Reading order, checked on where the buttons are.
        KeyFocus* focus = topFocus(*d);
        std::vector<GUI::KeyTarget> seen;
        for (size_t i = 0; i < names.size(); ++i) {
            seen.push_back(*focus->current());
            d->key(KeyCode::Down);
        }
        // Going round, exactly one step goes back up: the wrap from the last to the first.
        int backwards = 0;
        for (size_t i = 0; i < seen.size(); ++i) {
            const GUI::KeyTarget &a = seen[i], &b = seen[(i + 1) % seen.size()];
            const bool sameRow = std::abs(a.point.y - b.point.y) < std::min(a.box.height, b.box.height) / 2;
            backwards += (sameRow ? a.point.x < b.point.x : a.point.y > b.point.y) ? 0 : 1;
        }
        EXPECT_EQ(backwards, 1) << s.name;
    }
}

// For every button of every screen: reached by keys alone and pressed with Enter, Space or
// gamepad A, it leaves the game as a tap on it does; gamepad B does what the back key does.
TEST(KeyFocus, EveryButtonPressedByKeyDoesWhatATapDoes) {
    const KeyCode confirms[] = {KeyCode::Enter, KeyCode::Space, KeyCode::PadA};
    int n = 0;
    for (const Screen& s : kScreens) {
        std::set<std::string> names = s.buttons;
        names.insert("back");
        for (const std::string& name : names) {
            auto keys = reach(s), taps = reach(s);
            const size_t keysFrom = keys->audio().size(), tapsFrom = taps->audio().size();
            if (name == "back") {
                keys->gamepad().button(engine::GamepadButton::B, true);
                keys->frames(1);
                keys->gamepad().button(engine::GamepadButton::B, false);
                keys->frames(1);
                taps->backKey();
                taps->frames(1);
            } else {
                keys->key(KeyCode::Down);
                for (size_t i = 0; i < names.size() && focused(*keys) != name; ++i) keys->key(KeyCode::Down);
                ASSERT_EQ(focused(*keys), name) << s.name;
                const KeyCode confirm = confirms[n++ % 3];
                if (confirm == KeyCode::PadA) {
                    keys->gamepad().button(engine::GamepadButton::A, true);
                    keys->frames(1);
                    keys->gamepad().button(engine::GamepadButton::A, false);
                    keys->frames(1);
                } else {
                    keys->key(confirm);
                }
                tapAt(*taps, button(*taps, name));
            }
            keys->advance(3);
            taps->advance(3);
            EXPECT_EQ(state(*keys, keysFrom), state(*taps, tapsFrom)) << s.name << ": " << name;
        }
    }
}

// The focus shows at the first key press without moving, hides at a touch, and the d-pad, the
// stick and the arrows all move it, forwards and backwards.
TEST(KeyFocus, FirstKeyShowsItATouchHidesItAndEveryWayMovesIt) {
    struct Way {
        const char* what;
        std::function<void(Device&)> step;
        const char* after;  // the focused button after showing and one step
    };
    auto pad = [](engine::GamepadButton b) {
        return [b](Device& d) {
            d.gamepad().button(b, true);
            d.frames(1);
            d.gamepad().button(b, false);
            d.frames(1);
        };
    };
    auto stick = [](float y) {
        return [y](Device& d) {
            d.gamepad().axis(engine::GamepadAxis::LeftY, y);
            d.frames(1);
            d.gamepad().axis(engine::GamepadAxis::LeftY, 0);
            d.frames(1);
        };
    };
    const Way ways[] = {
        {"Down", [](Device& d) { d.key(KeyCode::Down); }, "paused quit"},
        {"Up", [](Device& d) { d.key(KeyCode::Up); }, "paused sound"},
        {"d-pad down", pad(engine::GamepadButton::DpadDown), "paused quit"},
        {"d-pad up", pad(engine::GamepadButton::DpadUp), "paused sound"},
        {"stick down", stick(1), "paused quit"},
        {"stick up", stick(-1), "paused sound"},
        {"Right", [](Device& d) { d.key(KeyCode::Right); }, "paused quit"},
        {"d-pad left", pad(engine::GamepadButton::DpadLeft), "paused sound"},
    };
    auto ring = [](Device& d) {
        KeyFocus* focus = topFocus(d);
        for (const auto& n : d.nodes())
            if (n.node == focus) return n;
        return engine::testing::NodeInfo{};
    };
    for (const Way& w : ways) {
        auto d = reach(kScreens[8]);  // paused
        ASSERT_FALSE(ring(*d).visible) << w.what;
        w.step(*d);
        EXPECT_TRUE(ring(*d).visible) << w.what;
        EXPECT_EQ(focused(*d), "paused resume") << w.what;  // shown, not moved
        // The ring is drawn around the button, a little larger than it.
        const engine::Rect button = topFocus(*d)->current()->box;
        const engine::Rect drawn = topFocus(*d)->localDrawBounds();
        EXPECT_TRUE(drawn.contains({button.minX(), button.minY()}) &&
                    drawn.contains({button.maxX(), button.maxY()}))
            << w.what;
        EXPECT_LT(drawn.width, 1.5f * button.width) << w.what;
        w.step(*d);
        EXPECT_EQ(focused(*d), w.after) << w.what;
        d->touchBegin(0, 5, 5);  // a finger away from the buttons
        d->frames(1);
        EXPECT_FALSE(ring(*d).visible) << w.what;
        d->touchEnd(0, 5, 5);
        d->frames(1);
        w.step(*d);
        EXPECT_TRUE(ring(*d).visible) << w.what;
        EXPECT_EQ(focused(*d), w.after) << w.what;  // shown again where it was
    }
}

// A notice opened by key takes the focus to its first button; closed, it gives the focus back
// to the button that opened it.
TEST(KeyFocus, TheFocusComesBackToTheButtonThatOpenedANotice) {
    auto d = reach(kScreens[0]);  // main menu
    d->key(KeyCode::Down);
    for (int i = 0; i < 4 && focused(*d) != "settings"; ++i) d->key(KeyCode::Down);
    ASSERT_EQ(focused(*d), "settings");
    d->key(KeyCode::Enter);
    d->advance(0.2);
    ASSERT_EQ(gametest::gameScene(*d)->gui.getNoticeDesignation(), "settings");
    EXPECT_EQ(focused(*d), "settings music");
    d->key(KeyCode::Down);
    d->key(KeyCode::Enter);  // the sound toggle: the notice closes and opens again
    d->advance(0.3);
    EXPECT_EQ(focused(*d), "settings sound");
    d->backKey();
    d->advance(0.2);
    EXPECT_EQ(gametest::gameScene(*d)->gui.getNoticeDesignation(), "");
    EXPECT_EQ(focused(*d), "settings");
}
