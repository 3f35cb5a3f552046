#include "tests/support/InputStorm.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "app/GameApp.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Physics.h"
#include "engine/Sprite.h"
#include "scenes/GameOverScene.h"
#include "scenes/GameScene.h"
#include "scenes/PauseScene.h"
#include "scenes/TutorialScene.h"

namespace gametest {

namespace {

constexpr double kFrameSeconds = 1.0 / 60;
constexpr double kGameOverLimitSeconds = 7.75 + 1.0;  // the longest show, and some
constexpr double kWreckLimitSeconds = 1.5;            // the game over follows a second after the wreck
constexpr double kCalmLimitSeconds = 45;              // a careful player needs far less
constexpr int kTouchIds = 13;                         // the storm's fingers: 0 to 12
constexpr int kHelis = 5;
constexpr const char* kRotor = "SOUNDS/fan.mp3";
constexpr size_t kHistory = 12;  // storm moments told with a fault

struct ScreenSize {
    int width, height;
};
constexpr ScreenSize kScreens[] = {{1280, 720}, {1920, 1080}, {960, 540}, {2400, 1080}};

// The layer of type T that the running scene shows, or null. Scenes keep their layer as a direct
// child, so this does not walk the whole tree.
template <class T>
T* shown(engine::testing::Device& device) {
    engine::Scene* scene = device.runningScene();
    if (!scene) return nullptr;
    for (const auto& child : scene->getChildren())
        if (auto* layer = dynamic_cast<T*>(child.get())) return layer;
    return nullptr;
}

int number(const std::string& text) {
    try {
        return text.empty() ? 0 : std::stoi(text);
    } catch (...) {
        return -1;
    }
}

int ownedModels(engine::KeyValueStore& store) {
    int mask = 0;
    for (int k = 0; k < kHelis; ++k)
        if (store.getInt("IS HELICOPTER " + std::to_string(k + 1) + " PURCHASED") == 1) mask |= 1 << k;
    return mask;
}

// The points of every button the GUI would answer on now.
std::vector<engine::Point2> liveButtons(const GUI& gui) {
    std::vector<engine::Point2> points;
    if (gui.btnsTag.last != GUI::kNone)
        for (int n = gui.btnsTag.first; n <= gui.btnsTag.last; ++n)
            if (n >= 0 && n < GUI::kBtns && !gui.btnHidden[n] && gui.btns[n].face >= 0)
                points.push_back(gui.boards[gui.btns[n].face].pos);
    if (gui.preBtnsTag.last != GUI::kNone)
        for (int i = gui.preBtnsTag.first; i <= gui.preBtnsTag.last; ++i)
            if (i >= 0 && i < GUI::kPreBtns && !gui.preBtnHidden[i] && gui.preBtns[i].unpressed)
                points.push_back(gui.preBtns[i].unpressed->getPosition());
    return points;
}

}  // namespace

// Whether the helicopter is about to touch a building or the bottom or top of the play area: within
// a tenth of a second of it, at the speeds of the game.
bool InputStorm::nearCrash(GameScene& gs) {
    const engine::Sprite* body = gs.helicopter.heliBody[gs.helicopter.currentSelected];
    if (!body) return false;
    const float U = 120 * gs.tool.scaleRate();
    const engine::Point2 h = body->getPosition();
    const engine::Size2 s = body->getContentSize();
    const float reach = 0.4f * U;  // 0.1 s of scrolling, and of climbing
    const float centreY = gs.tool.visibleCenter().y;
    if (h.y - s.height / 2 - reach < centreY - 6 * U || h.y + s.height / 2 + reach > centreY + 6 * U)
        return true;
    const int building = gs.seed.getColMask("building");
    for (const auto& child : gs.getChildren()) {
        const engine::PhysicsBody* b = child->getPhysicsBody();
        if (!b || !b->isInWorld() || b->getCollisionBitmask() != building) continue;
        const engine::Rect r = child->localDrawBounds();
        const engine::Point2 p = child->getPosition();
        if (p.x + r.minX() < h.x + s.width / 2 + reach && p.x + r.maxX() > h.x - s.width / 2 &&
            p.y + r.y + r.height > h.y - s.height / 2 - reach)
            return true;
    }
    return false;
}

InputStorm::InputStorm(StormOptions options) : options_(std::move(options)), rng_(options_.seed) {
    storePath_ = options_.storePath;
    if (storePath_.empty()) {
        char pattern[] = "/tmp/quorvel-storm-XXXXXX";
        if (char* dir = mkdtemp(pattern)) {
            tempDir_ = dir;
            storePath_ = tempDir_ + "/progress.db";
        }
    }
    untilCalm_ = options_.calmEverySeconds;
}

InputStorm::~InputStorm() {
    kill();
    if (!tempDir_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(tempDir_, ec);
    }
}

void InputStorm::fault(const std::string& what) {
    char where[120];
    std::snprintf(where, sizeof where, "seed %u, launch %ld, %.2f s into it: ", options_.seed,
                  totals_.launches, device_ ? device_->time() : 0.0);
    std::string text = where + what + "; before it:";
    for (const std::string& h : history_) text += " " + h + ";";
    totals_.faults.push_back(text);
}

void InputStorm::note(const std::string& what) {
    char when[40];
    std::snprintf(when, sizeof when, "%.2f ", device_ ? device_->time() : 0.0);
    history_.push_back(when + what);
    if (history_.size() > kHistory) history_.pop_front();
}

void InputStorm::kill() {
    pilot_.reset();
    device_.reset();
    pendingEnds_.clear();
    background_ = false;
}

void InputStorm::launch(bool inPlace) {
    ++totals_.launches;
    if (inPlace && device_) {
        device_->relaunch();
        inPlaceRelaunch_ = true;
    } else {
        kill();
        engine::testing::DeviceOptions o;
        const ScreenSize screen =
            totals_.launches == 1 ? ScreenSize{options_.width, options_.height} : kScreens[between(0, 3)];
        o.width = screen.width;
        o.height = screen.height;
        o.storePath = storePath_;
        o.render = false;
        // The wall clock goes on from launch to launch.
        o.wallClockStart = 1700000000 + static_cast<std::int64_t>(options_.seed) * 100000 +
                           static_cast<std::int64_t>(totals_.frames * kFrameSeconds);
        device_ = std::make_unique<engine::testing::Device>(o, [] { return std::make_unique<GameApp>(); });
        if (totals_.launches == 1) {
            // Some coins to spend, and now and then a new player who gets the lessons.
            engine::KeyValueStore& store = device_->store();
            store.setInt("TOTAL COINS", between(0, 4) * 2500);
            const bool lessons = chance() < 0.3;
            store.setInt("IS TUTORIAL NEEDED 1", lessons ? 1 : 0);
            store.setInt("IS TUTORIAL NEEDED 2", lessons ? 1 : 0);
        }
        device_->launch();
        pilot_ = std::make_unique<Autopilot>(*device_);
        inPlaceRelaunch_ = false;
        rotors_.clear();
        rotorFaulted_ = false;
        outsideFaulted_ = false;
    }
    note(inPlace ? "relaunched in place" : "launched");
    state_.clear();
    pilotOn_ = chance() < 0.85;
    launchLeft_ = options_.launchSeconds * (0.5 + chance());
    engine::KeyValueStore& store = device_->store();
    coins_ = store.getInt("TOTAL COINS");
    best_ = store.getInt("TOTAL SCORE");
    owned_ = ownedModels(store);
    gameOver_ = leftGameOver_ = nullptr;
    gameOverSeconds_ = wreckedSeconds_ = 0;
    lastRun_ = nullptr;
}

void InputStorm::play(double seconds) {
    const long until = totals_.frames + static_cast<long>(seconds / kFrameSeconds);
    while (totals_.frames < until) stormFrame();
}

void InputStorm::step() {
    device_->frames(1);
    ++totals_.frames;
    check();
}

void InputStorm::tapSomeButton() {
    engine::testing::Device& d = *device_;
    std::vector<engine::Point2> points;
    if (auto* gs = shown<GameScene>(d)) points = liveButtons(gs->gui);
    if (auto* ps = shown<PauseScene>(d)) points = liveButtons(ps->gui);
    if (auto* go = shown<GameOverScene>(d)) points = liveButtons(go->gui);
    if (points.empty()) return;
    const engine::Point2 p = points[between(0, static_cast<int>(points.size()) - 1)];
    const int id = between(0, kTouchIds - 1);
    d.touchBegin(id, p.x, p.y);
    pendingEnds_.push_back({id, p.x, p.y, between(0, 8)});
    ++totals_.events;
}

void InputStorm::stormFrame() {
    if (!device_ || device_->ended()) launch(false);
    launchLeft_ -= kFrameSeconds;
    if (launchLeft_ <= 0) launch(false);  // the phone kills the app, at any moment
    engine::testing::Device& d = *device_;
    if (!background_) untilCalm_ -= kFrameSeconds;
    if (untilCalm_ <= 0) {
        calmSpell();
        untilCalm_ = options_.calmEverySeconds * (0.5 + chance());
        return;
    }

    if (background_) {
        if (--backgroundFrames_ <= 0) {
            note("foreground");
            d.enterForeground();
            background_ = false;
            ++totals_.events;
        }
    } else if (chance() < 0.0005) {
        note("background");
        d.enterBackground();
        background_ = true;
        backgroundFrames_ = between(1, 120);
        ++totals_.events;
    }
    if (chance() < 0.0005) {
        d.enterForeground();  // one that never had a background before it
        ++totals_.events;
    }

    const engine::Size2 frame = d.director().getFrameSize();
    auto anywhere = [&] {
        // A fifth of the screen past every side: touches that start or end off the screen.
        const float x = static_cast<float>((chance() * 1.4 - 0.2) * frame.width);
        const float y = static_cast<float>((chance() * 1.4 - 0.2) * frame.height);
        return engine::Point2{x, y};
    };
    if (chance() < 0.03) {
        const engine::Point2 p = anywhere();
        d.touchBegin(between(0, kTouchIds - 1), p.x, p.y);
        ++totals_.events;
    }
    if (chance() < 0.03) {
        const engine::Point2 p = anywhere();
        d.touchEnd(between(0, kTouchIds - 1), p.x, p.y);  // often one that never began
        ++totals_.events;
    }
    if (chance() < 0.01) {
        const engine::Point2 p = anywhere();
        d.touchMove(between(0, kTouchIds - 1), p.x, p.y);
        ++totals_.events;
    }
    if (chance() < 0.001) {
        const int burst = between(1, 5);
        note(std::to_string(burst) + " back keys");
        for (int i = 0; i < burst; ++i) d.backKey();
        totals_.events += burst;
    }
    // A pause asked for just before a crash, once the helicopter is left to itself: the orders of
    // pause and wreck around the wreck's frame.
    const bool careless = !pilotOn_ || d.time() >= pilotUntil_;
    if (GameScene* gs = shown<GameScene>(d);
        careless && gs && gs->isGameStarted && gs->isHeliAlive && chance() < 0.1 && nearCrash(*gs)) {
        note("back key near a crash");
        d.backKey();
        ++totals_.events;
    }
    // Buttons: every one of every screen, the pause button less often than the rest (a run has
    // no other).
    const GameScene* run = shown<GameScene>(d);
    if (chance() < (run && run->isGameStarted ? 0.002 : 0.015)) tapSomeButton();
    if (GameScene* gs = shown<GameScene>(d); gs && !gs->isGameStarted && gs->isTouchable && chance() < 0.01) {
        // A player on the menu mostly wants to play: closes the open notice, goes back to an owned
        // helicopter, presses "play".
        engine::Sprite* play = gs->gui.preBtns[0].unpressed;
        engine::Sprite* left = gs->gui.preBtns[1].unpressed;
        if (!gs->gui.getNoticeDesignation().empty()) {
            d.backKey();
        } else if (play && left) {
            const engine::Point2 p = play->isVisible() ? play->getPosition() : left->getPosition();
            d.touchBegin(0, p.x, p.y);
            pendingEnds_.push_back({0, p.x, p.y, between(0, 3)});
        }
        ++totals_.events;
    }
    if (GameScene* gs = shown<GameScene>(d); gs && !gs->isGameStarted && gs->isTouchable &&
                                             gs->gui.getNoticeDesignation().empty() && chance() < 0.003) {
        shop();
        return;
    }
    if (chance() < 0.0003) {
        launch(true);  // the native part loaded again inside the living app
        ++totals_.events;
    }
    for (auto it = pendingEnds_.begin(); it != pendingEnds_.end();) {
        if (it->frames-- <= 0) {
            d.touchEnd(it->id, it->x, it->y);
            it = pendingEnds_.erase(it);
        } else {
            ++it;
        }
    }
    // The autopilot flies each run for a while, then lets go: a careless spell ends the run.
    if (pilotOn_ && d.time() < pilotUntil_) {
        pilot_->think();
    } else if (pilotOn_) {
        pilot_->release();
    }
    step();
}

void InputStorm::shop() {
    // Browses a few helicopters along, asks to buy the one shown, confirms, and closes the answer.
    engine::testing::Device& d = *device_;
    note("shopping");
    auto tapAt = [&](engine::Point2 p, int wait) {
        d.touchBegin(0, p.x, p.y);
        step();
        d.touchEnd(0, p.x, p.y);
        for (int i = 0; i <= wait; ++i) step();
        ++totals_.events;
    };
    for (int moves = between(1, 4); moves > 0; --moves) {
        GameScene* gs = shown<GameScene>(d);
        if (!gs || gs->isGameStarted || d.ended()) return;
        tapAt(gs->gui.preBtns[2].unpressed->getPosition(), 0);
    }
    for (int press = 0; press < 3; ++press) {
        GameScene* gs = shown<GameScene>(d);
        if (!gs || gs->isGameStarted || d.ended()) return;
        const int button = press == 0 ? 0 : 1;  // "buy", then "+" twice: buy, then the answer's ok
        if (gs->gui.btnHidden[button]) return;
        tapAt(gs->gui.boards[gs->gui.btns[button].face].pos, 12);
    }
}

void InputStorm::calmSpell() {
    ++totals_.calmSpells;
    note("calm");
    engine::testing::Device& d = *device_;
    pilot_->release();
    for (const PendingEnd& e : pendingEnds_) d.touchEnd(e.id, e.x, e.y);
    pendingEnds_.clear();
    if (background_) {
        d.enterForeground();
        background_ = false;
    }
    // Every other time the player leaves a run through the pause scene; the other times, from the
    // first on, lets go and waits for the crash, the game over and the menu after it.
    const bool quit = totals_.calmSpells % 2 == 0;
    auto tap = [&](engine::Point2 p) {
        d.touchBegin(0, p.x, p.y);
        step();
        d.touchEnd(0, p.x, p.y);
    };
    std::string last = "nowhere";
    for (double t = 0; t < kCalmLimitSeconds; t += kFrameSeconds) {
        if (d.ended()) return;  // "exit yes" was pressed in the storm: the app has gone
        if (!d.director().isInTransition()) {
            if (auto* lesson = shown<TutorialScene>(d)) {
                last = "a lesson";
                if (lesson->isTouchable) tap(lesson->tool.visibleCenter());
            } else if (auto* ps = shown<PauseScene>(d)) {
                const std::string notice = ps->gui.getNoticeDesignation();
                last = "the pause scene (" + notice + ")";
                if (ps->isTouchable && !ps->leaving && (notice == "quit" || notice == "paused"))
                    tap(ps->gui.boards[ps->gui.btns[notice == "quit" ? 0 : 1].face].pos);
            } else if (shown<GameOverScene>(d)) {
                last = "the game-over scene";
            } else if (auto* gs = shown<GameScene>(d)) {
                if (!gs->isGameStarted) {
                    last = "the main menu (" + gs->gui.getNoticeDesignation() + ")";
                    if (!gs->isTouchable) {
                    } else if (!gs->gui.getNoticeDesignation().empty()) {
                        d.backKey();
                    } else {
                        return;  // home
                    }
                } else if (gs->isTutorialPending) {
                    last = "a run waiting for its lessons";
                    pilot_->think();
                } else if (gs->isHeliAlive) {
                    last = "a run";
                    if (quit && gs->isTouchable) d.backKey();
                } else {
                    last = "a wrecked run";
                }
            }
        }
        step();
    }
    if (auto* gs = shown<GameScene>(d); gs && gs->isGameStarted) {
        char state[160];
        std::snprintf(state, sizeof state,
                      " (touchable %d, lessons pending %d, alive %d, controllable %d, HP %d)",
                      gs->isTouchable, gs->isTutorialPending, gs->isHeliAlive, gs->isHeliControllable,
                      gs->helicopter.getHP());
        last += state;
    }
    fault("a careful player could not get back to the main menu from " + last);
}

void InputStorm::check() {
    engine::testing::Device& d = *device_;
    if (d.ended()) return;
    engine::KeyValueStore& store = d.store();
    const int coins = store.getInt("TOTAL COINS");
    const int best = store.getInt("TOTAL SCORE");
    const int owned = ownedModels(store);
    const bool animated = d.director().isAnimating();
    GameOverScene* go = shown<GameOverScene>(d);
    GameScene* gs = shown<GameScene>(d);

    if (!go) leftGameOver_ = nullptr;
    if (go == leftGameOver_) go = nullptr;
    if (go) {
        if (go != gameOver_) {
            gameOver_ = go;
            gameOverSeconds_ = 0;
        }
        if (go->gui.coinsValue) shownCoins_ = go->gui.coinsValue->getString();
        if (go->gui.scoreValue) shownScore_ = go->gui.scoreValue->getString();
        if (animated) gameOverSeconds_ += kFrameSeconds;
        if (gameOverSeconds_ > kGameOverLimitSeconds) {
            fault("the game-over scene did not lead back to the main menu");
            gameOverSeconds_ = -1e9;
        }
    }
    // The game over banks as it leaves (or when the app goes to the background), and its scene
    // gives way to the menu a frame later at the earliest, once the totals are on the disk.
    const bool left = gameOver_ && (go != gameOver_ || go->hasBanked);
    const int bought = owned & ~owned_;
    int expected = coins_;
    if (bought) {
        ++totals_.purchases;
        if (!gs) {
            fault("a helicopter was bought with no main menu showing");
        } else {
            for (int k = 0; k < kHelis; ++k)
                if (bought & (1 << k)) expected -= gs->gui.helis[k].price;
        }
    }
    int expectedBest = best_;
    if (left) {
        if (!inPlaceRelaunch_) {
            ++totals_.banked;
            const int c = number(shownCoins_), s = number(shownScore_);
            if (c < 0 || s < 0)
                fault("the game over showed \"" + shownCoins_ + "\" coins, score \"" + shownScore_ + "\"");
            expected += c;
            expectedBest = std::max(best_, s);
        }
        leftGameOver_ = go;
        gameOver_ = nullptr;
    }
    if (coins != expected || best != expectedBest)
        fault("saved coins " + std::to_string(coins_) + " -> " + std::to_string(coins) + " (expected " +
              std::to_string(expected) + "), best score " + std::to_string(best_) + " -> " +
              std::to_string(best) + " (expected " + std::to_string(expectedBest) + ")" +
              (left ? " leaving a game over" : "") + (bought ? " buying" : ""));

    const std::string state = go   ? "game over"
                              : gs ? (gs->isGameStarted ? (gs->isHeliAlive ? "run" : "wreck") : "menu")
                              : shown<PauseScene>(d)    ? "pause"
                              : shown<TutorialScene>(d) ? "lesson"
                                                        : "splash or title";
    if (state != state_) note(state_ = state);
    if (gs && !gs->isGameStarted) lastRun_ = nullptr;
    if (gs && gs->isGameStarted && gs != lastRun_) {
        lastRun_ = gs;
        ++totals_.runs;
        pilotUntil_ = d.time() + 5 + 40 * chance();
    }
    if (gs && gs->isGameStarted && !gs->isHeliAlive && animated && !d.director().isInTransition()) {
        wreckedSeconds_ += kFrameSeconds;
        if (wreckedSeconds_ > kWreckLimitSeconds) {
            fault("no game over after the wreck");
            wreckedSeconds_ = -1e9;
        }
    } else if (!gs || gs->isHeliAlive) {
        wreckedSeconds_ = 0;
    }

    // The helicopter stays in the play area: touching its top or bottom costs hit points and
    // bounces it back.
    if (gs && gs->isGameStarted && gs->isHeliAlive && !outsideFaulted_) {
        const engine::Sprite* body = gs->helicopter.heliBody[gs->helicopter.currentSelected];
        const float U = 120 * gs->tool.scaleRate();
        const float centre = gs->tool.visibleCenter().y;
        if (body && (body->getPositionY() > centre + 6 * U || body->getPositionY() < centre - 6 * U)) {
            char info[160];
            std::snprintf(
                info, sizeof info, "the helicopter left the play area (y %.0f, climbing at %.0f)",
                body->getPositionY(),
                gs->helicopter.heliPhysicsBody ? gs->helicopter.heliPhysicsBody->getVelocity().y : 0.f);
            fault(info);
            outsideFaulted_ = true;
        }
    }

    // Rotor loops, followed through the audio log, which is then emptied (it would grow for hours).
    for (const auto& e : d.audio()) {
        if (e.kind == engine::testing::AudioEvent::Play && e.loop && e.path == kRotor) rotors_.insert(e.id);
        if (e.kind == engine::testing::AudioEvent::Stop) rotors_.erase(e.id);
    }
    d.recordingAudio().clear();
    if (rotors_.size() > 1 && !rotorFaulted_) {
        fault(std::to_string(rotors_.size()) + " rotor loops playing at once");
        rotorFaulted_ = true;
    }

    coins_ = coins;
    best_ = best;
    owned_ = owned;
    inPlaceRelaunch_ = false;
}

}  // namespace gametest
