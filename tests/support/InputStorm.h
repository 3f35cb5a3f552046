// An input storm over many launches of the game on one store: the autopilot plays runs while
// random touches (any id, on and off the screen, ends that never began, moves), bursts of the back
// key, trips to the background, taps on every live button and relaunches rain on it. After every
// frame it checks what a player would hold the game to:
//
// - the saved coins change only when a game-over scene is left (by exactly the coins it showed,
//   once) or when a helicopter is bought (by exactly its price); the best score only at a game
//   over, to the higher of the two;
// - every game over leads back to the main menu, a wreck to the game over, and at regular calm
//   spells a careful player gets from wherever the storm left the game back to the main menu;
// - no more than one rotor loop is ever playing.
//
// The same seed gives the same storm. Used by the bounded storm test and by `make soak`.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/testing/Device.h"
#include "tests/support/Autopilot.h"

class GameOverScene;
class GameScene;

namespace gametest {

struct StormOptions {
    std::uint32_t seed = 1;
    std::string storePath;           // the store every launch shares; empty: a temporary one
    double launchSeconds = 90;       // a launch is killed after about this long (0.5x to 1.5x)
    double calmEverySeconds = 30;    // a careful player takes over this often
    int width = 1280, height = 720;  // the first launch's screen; later ones vary
};

struct StormTotals {
    long frames = 0;    // frames stepped (also while in the background)
    long events = 0;    // storm inputs: touches, back keys, lifecycle changes, button taps
    long launches = 0;  // devices launched, relaunches in place included
    long runs = 0;      // runs started with "play"
    long banked = 0;    // game overs left, with the totals checked
    long purchases = 0;
    long calmSpells = 0;
    std::vector<std::string> faults;  // what went wrong, with the seed and time
};

class InputStorm {
public:
    explicit InputStorm(StormOptions options);
    ~InputStorm();
    InputStorm(const InputStorm&) = delete;
    InputStorm& operator=(const InputStorm&) = delete;

    // Storms for `seconds` of simulated time, launching as often as needed.
    void play(double seconds);
    const StormTotals& totals() const { return totals_; }
    const std::string& storePath() const { return storePath_; }
    // The device of the current launch (null between launches).
    engine::testing::Device* device() { return device_.get(); }

private:
    void launch(bool inPlace);
    void kill();
    void stormFrame();
    void calmSpell();
    void shop();
    bool nearCrash(GameScene& gs);
    void step();
    void check();
    void fault(const std::string& what);
    void note(const std::string& what);
    void tapSomeButton();
    double chance() { return std::uniform_real_distribution<double>(0, 1)(rng_); }
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng_); }

    StormOptions options_;
    std::mt19937 rng_;
    std::string storePath_;
    std::string tempDir_;
    std::unique_ptr<engine::testing::Device> device_;
    std::unique_ptr<Autopilot> pilot_;
    StormTotals totals_;

    // Pending ends of the storm's own taps: touch id, position, frames to wait.
    struct PendingEnd {
        int id;
        float x, y;
        int frames;
    };
    std::vector<PendingEnd> pendingEnds_;
    bool background_ = false;
    int backgroundFrames_ = 0;
    double launchLeft_ = 0;  // simulated seconds until this launch is killed
    double untilCalm_ = 0;
    bool pilotOn_ = true;
    double pilotUntil_ = 0;  // device time at which the autopilot lets go of this run

    // What the checks remember from the frame before.
    int coins_ = 0, best_ = 0, owned_ = 0;
    GameOverScene* gameOver_ = nullptr;
    GameOverScene* leftGameOver_ = nullptr;  // one that has banked but is still on show
    std::string shownCoins_, shownScore_;
    double gameOverSeconds_ = 0;  // animated time the current game-over scene has been showing
    double wreckedSeconds_ = 0;   // animated time the running run has been wrecked
    GameScene* lastRun_ = nullptr;
    bool inPlaceRelaunch_ = false;
    std::set<int> rotors_;  // ids of rotor loops playing
    bool rotorFaulted_ = false;
    bool outsideFaulted_ = false;
    std::string state_;                // what the running scene showed at the last check
    std::deque<std::string> history_;  // the last moments of the storm, told with a fault
};

}  // namespace gametest
