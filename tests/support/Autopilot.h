// A fair player for the headless device: it flies a run with two fingers, as a person would, from
// what the screen shows.
//
// It holds the left finger to climb over the buildings ahead and lets go to sink, never touching the
// top or the bottom of the play area: it flies low over roofs that carry survivors (and so picks them
// up), higher over zombies, oil drums and crates, and under or over zombified helicopters. It holds
// the right finger to fire whenever the shot, followed until it hits a building or leaves the play
// area, would meet no survivor and no oil drum (allowing for blasts) and would not reach ground that
// has not come into view yet. It taps lessons away once they take touches, and lifts its fingers when
// no run is on screen. It cheats at nothing: it never sets hit points, timers or the store; it reads
// the positions of what is drawn, the helicopter's climb and tilt, its weapon and whether it fires.
// On model 0 it typically lives two to four minutes: zombified helicopters wear it down.
//
// Use, from a test or a benchmark (link `quorvel_test_support`):
//
//     auto device = gametest::makeDevice(gametest::headless());
//     gametest::launchToMenu(*device);
//     gametest::Autopilot pilot(*device);
//     pilot.tapPlay();              // "play" on the main menu; false when it is not showing
//     pilot.play(60);               // one minute of the run, or until it ends
//     pilot.release();              // lift both fingers (before touching the device yourself)
//
// (`makeDevice`, `headless`, `skipLessons` and `launchToMenu` are in tests/support/GameFixture.h.) For a
// late run in a benchmark, skip the lessons and `play(130)`: past the second minute every pattern is
// open; `run()` is null if the helicopter was wrecked before (on model 0 with the default clock it is
// not; give it more hit points to be sure).
//
// `play` and `frame` advance the device; `think` only queues the next frame's touches, so a caller
// that mixes in its own input (the input-storm test) calls `think` and then `device.frames(1)`.
// Its fingers use the touch ids given in the options; other input may end them or make the
// helicopter sink, and the autopilot notices and presses again.
#pragma once

#include "engine/Math.h"
#include "engine/testing/Device.h"

class GameScene;

namespace gametest {

struct AutopilotOptions {
    int climbFingerId = 101;  // the left half
    int fireFingerId = 102;   // the right half
    bool fire = true;         // false: only fly
};

class Autopilot {
public:
    explicit Autopilot(engine::testing::Device& device, AutopilotOptions options = {});

    // Taps "play" when the main menu shows it and takes touches; true if it tapped (two frames).
    bool tapPlay();
    // Looks at the running scene and queues the touches of the next frame.
    void think();
    // think() and one frame.
    void frame();
    // Frames covering `seconds`, or fewer if the run ends (the game-over scene shows).
    void play(double seconds);
    // Lifts both fingers (queued for the next frame).
    void release();

    // The game scene of the run being flown, or null when none is on screen.
    GameScene* run();

    struct Counts {
        long frames = 0;      // frames thought about during a run
        long climbs = 0;      // presses of the left finger
        long triggers = 0;    // presses of the right finger
        long heldFire = 0;    // frames the gun was held back for a survivor in the way
        long lessonTaps = 0;  // lessons tapped away
    };
    const Counts& counts() const { return counts_; }

private:
    struct Plan {
        bool climb = false;
        bool fire = false;
        bool sink = false;  // at the top of the play area
    };
    Plan plan(GameScene& gs);
    void press(int id, engine::Point2 at, bool& down);
    void lift(int id, engine::Point2 at, bool& down);

    engine::testing::Device& device_;
    AutopilotOptions options_;
    Counts counts_;
    bool climbDown_ = false;
    bool fireDown_ = false;
    bool climbing_ = false;             // the plan of the last frame, for hysteresis
    int climbWait_ = 0, fireWait_ = 0;  // frames before a press that did nothing is retried
    engine::Point2 climbAt_, fireAt_;
};

}  // namespace gametest
