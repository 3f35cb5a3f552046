/*
 * Builds a fixed list of scripted play sessions and can run any of them on a headless device that
 * records to a file. Each scenario pairs a step that fills the store with a script of input and
 * waiting. The store step has to come before launch and the script after it, and the recording is
 * closed last. The scripts share one Device, which the autopilot and the direct key presses both
 * drive.
 */
#include "tests/support/ReplayScenarios.h"

#include "app/GameApp.h"
#include "game/StoreKeys.h"
#include "tests/support/Autopilot.h"

namespace gametest {

namespace {
using engine::testing::Device;

// The intro takes 2 + 0.25 + 2 + 0.25 = 4.5 s, which leaves 0.2 s to spare.
constexpr double kToMenu = 4.7;  // splash, title and their fades

void skipLessons(engine::KeyValueStore& store) {
    store.setInt(keys::kTutorialNeeded1, 0);
    store.setInt(keys::kTutorialNeeded2, 0);
}

// The autopilot flies until the run ends (or `limit` seconds), then the game-over scene is left
// alone for a few seconds.
void flyToTheEnd(Device& device, double limit) {
    device.advance(kToMenu);
    Autopilot pilot(device);
    // Tries once before each frame and stops at the first tap that succeeds. After 120 failed
    // tries (2 s at 60 frames a second) the script carries on without reporting it.
    for (int i = 0; i < 120 && !pilot.tapPlay(); ++i) device.frames(1);
    pilot.play(limit);
    pilot.release();
    device.advance(3);
}

void backBurst(Device& device, int presses) {
    for (int i = 0; i < presses; ++i) {
        device.backKey();
        // The gaps alternate between 2 frames and 1, starting with 2, so five presses take 2 + 1 +
        // 2 + 1 + 2 = 8 frames.
        device.frames(i % 2 ? 1 : 2);
    }
}

std::vector<ReplayScenario> makeScenarios() {
    std::vector<ReplayScenario> s;
    // The empty store step leaves the lesson flags unset, unlike the other scenarios, which turn
    // the lessons off.
    s.push_back({"model1-wreck",
                 "a new player on the first model: lessons, then the autopilot until the wreck", 1920, 1080,
                 [](engine::KeyValueStore&) {}, [](Device& d) { flyToTheEnd(d, 600); }});
    s.push_back(
        {"model5-zombified",
         "the fifth model, bought before: three minutes of the autopilot, into the zombified helicopters",
         1920, 1080,
         [](engine::KeyValueStore& store) {
             skipLessons(store);
             store.setInt("IS HELICOPTER 5 PURCHASED", 1);
             // The selection counts from 0 while the purchase key counts from 1, so 4 here goes
             // with helicopter 5 above.
             store.setInt("CURRENT SELECTED", 4);
             store.setInt("TOTAL COINS", 1234);
         },
         [](Device& d) {
             d.advance(kToMenu);
             Autopilot pilot(d);
             for (int i = 0; i < 120 && !pilot.tapPlay(); ++i) d.frames(1);
             pilot.play(180);
             pilot.release();
             d.frames(1);
         }});
    s.push_back({"pause-relaunch-back",
                 "a pause and its countdown, a trip to the background, back-key bursts and a relaunch", 1280,
                 720, [](engine::KeyValueStore& store) { skipLessons(store); },
                 [](Device& d) {
                     d.advance(kToMenu);
                     Autopilot pilot(d);
                     for (int i = 0; i < 120 && !pilot.tapPlay(); ++i) d.frames(1);
                     pilot.play(20);
                     pilot.release();
                     d.backKey();  // the pause
                     d.advance(3);
                     d.backKey();  // and its countdown back to the run
                     d.advance(4);
                     pilot.play(10);
                     pilot.release();
                     backBurst(d, 5);
                     d.advance(2);
                     d.enterBackground();
                     d.advance(2);
                     d.enterForeground();
                     d.advance(2);
                     backBurst(d, 4);
                     d.advance(3);
                     // Relaunches on the same Device object, so the pilot's reference to it stays
                     // valid, but the intro must be waited out again.
                     d.relaunch();
                     d.advance(kToMenu);
                     for (int i = 0; i < 120 && !pilot.tapPlay(); ++i) d.frames(1);
                     pilot.play(15);
                     pilot.release();
                     backBurst(d, 6);
                     d.advance(3);
                 }});
    return s;
}
}  // namespace

const std::vector<ReplayScenario>& replayScenarios() {
    // Built on the first call and kept until the program ends, so callers may hold references to
    // its entries.
    static const std::vector<ReplayScenario> all = makeScenarios();
    return all;
}

void recordScenario(const ReplayScenario& scenario, const std::string& path) {
    engine::testing::DeviceOptions o;
    o.width = scenario.width;
    o.height = scenario.height;
    o.render = false;
    o.recordPath = path;
    o.appVersion = GameApp::info().version;
    Device device(o, [] { return std::make_unique<GameApp>(); });
    // Filled before launch, so that the game starts with these saved values.
    scenario.saved(device.store());
    device.launch();
    scenario.play(device);
    device.finishRecording();
}

}  // namespace gametest
