// Device screenshots of the interface at one screen size: the main menu, the shop's unlock board,
// the "payment" and "settings" notices, a run's heads-up display with an alert, and the game-over
// notice while a new best score is celebrated and once its home button shows, the helicopter
// knocking on the play area's floor and on its ceiling, and the first lesson.
//
//   quorvel_screens WIDTHxHEIGHT OUT_DIR
//
// writes OUT_DIR/<name>.png for each view. Driven like a player: taps where the buttons are.
#include <cstdio>
#include <string>

#include "app/GameApp.h"
#include "engine/KeyValueStore.h"
#include "engine/Sprite.h"
#include "engine/testing/Device.h"
#include "scenes/GameScene.h"

namespace {

using engine::testing::Device;

constexpr double kToMenu = 4.7;  // splash, title and their cross-fades

std::unique_ptr<Device> launch(int w, int h, int totalScore, int totalCoins) {
    engine::testing::DeviceOptions o;
    o.width = w;
    o.height = h;
    auto device = std::make_unique<Device>(o, [] { return std::make_unique<GameApp>(); });
    engine::KeyValueStore& store = device->store();
    store.setInt("IS TUTORIAL NEEDED 1", 0);
    store.setInt("IS TUTORIAL NEEDED 2", 0);
    store.setInt("TOTAL SCORE", totalScore);
    store.setInt("TOTAL COINS", totalCoins);
    store.flush();
    device->launch();
    device->advance(kToMenu);
    return device;
}

// How often the helicopter has knocked on the play area's floor or ceiling.
size_t knocks(const Device& d) {
    size_t n = 0;
    for (const auto& e : d.audio())
        n += e.kind == engine::testing::AudioEvent::Play && e.path == "SOUNDS/frict.mp3";
    return n;
}

void tapAt(Device& d, engine::Point2 p) {
    d.tap(p.x, p.y);
    d.advance(0.3);
}

bool shoot(Device& d, const std::string& dir, const char* name) {
    const std::string path = dir + "/" + name + ".png";
    if (!d.screenshot(path)) {
        std::fprintf(stderr, "could not write %s\n", path.c_str());
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    int w = 0, h = 0;
    if (argc != 3 || std::sscanf(argv[1], "%dx%d", &w, &h) != 2 || w < 320 || h < 200) {
        std::fprintf(stderr, "usage: %s WIDTHxHEIGHT OUT_DIR\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[2];
    bool ok = true;
    {
        auto d = launch(w, h, 4321, 12345);
        GameScene* gs = d->findNode<GameScene>();
        if (!gs) return 1;
        GUI& gui = gs->gui;
        ok &= shoot(*d, dir, "1-menu");
        // Model 4 is locked below 5000: the unlock board shows.
        for (int i = 0; i < 3; ++i) tapAt(*d, gui.preBtns[2].unpressed->getPosition());
        ok &= shoot(*d, dir, "2-unlock");
        // Model 2 is for sale: "BUY" opens the payment notice.
        for (int i = 0; i < 2; ++i) tapAt(*d, gui.preBtns[1].unpressed->getPosition());
        tapAt(*d, gui.boards[5].parts[0]->getPosition());
        ok &= shoot(*d, dir, "3-payment");
        d->backKey();
        d->advance(0.3);
        tapAt(*d, gui.boards[15].parts[0]->getPosition());
        ok &= shoot(*d, dir, "4-settings");
        d->backKey();
        d->advance(0.3);
        // Back to model 1 and into a run.
        tapAt(*d, gui.preBtns[1].unpressed->getPosition());
        tapAt(*d, gui.preBtns[0].unpressed->getPosition());
        d->advance(0.7);
        gs->gui.showAlert("PUNISHMENT!!!", {255, 0, 0}, {127, 0, 0, 255});
        d->advance(0.35);
        ok &= shoot(*d, dir, "5-hud");
    }
    {
        auto d = launch(w, h, 4321, 500);
        GameScene* gs = d->findNode<GameScene>();
        if (!gs) return 1;
        tapAt(*d, gs->gui.preBtns[0].unpressed->getPosition());
        d->advance(0.5);
        d->store().setInt("CURRENT COINS", 95);
        d->store().setInt("CURRENT SCORE", 5012);
        gs->goToGameOverScene(0);
        d->advance(3.45);
        ok &= shoot(*d, dir, "6-new-best");
        d->advance(1.6);
        ok &= shoot(*d, dir, "7-game-over");
    }
    for (const bool ceiling : {false, true}) {
        // The play area's floor and ceiling: a run with no front buildings, the helicopter left to
        // sink until it knocks on the floor, or held up from the start until it knocks on the
        // ceiling.
        auto d = launch(w, h, 4321, 500);
        GameScene* gs = d->findNode<GameScene>();
        if (!gs) return 1;
        tapAt(*d, gs->gui.preBtns[0].unpressed->getPosition());
        gs->unschedule(&GameScene::obs_spawn);
        if (ceiling) d->touchBegin(1, 0.25f * static_cast<float>(w), 0.5f * static_cast<float>(h));
        for (int f = 0; f < 60 * 8 && knocks(*d) == 0; ++f) d->frames(1);
        ok &= shoot(*d, dir, ceiling ? "9-ceiling" : "8-floor");
    }
    {
        // A new player's first lesson once its "OK!" shows.
        auto d = launch(w, h, 0, 0);
        d->store().setInt("IS TUTORIAL NEEDED 1", 1);
        GameScene* gs = d->findNode<GameScene>();
        if (!gs) return 1;
        tapAt(*d, gs->gui.preBtns[0].unpressed->getPosition());
        d->advance(1.5);
        ok &= shoot(*d, dir, "10-lesson");
    }
    return ok ? 0 : 1;
}
