// The recorded launches committed under tests/replays/, as the autopilot and a player's thumb
// play them on the headless device. `make replays` records them again (tests/replays/record.cpp);
// the replay test plays each back and holds the game to what was recorded.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/testing/Device.h"

namespace gametest {

struct ReplayScenario {
    std::string name;  // the file's name in tests/replays/, without its extension
    std::string what;  // one line for the reader of the folder
    int width = 1920, height = 1080;
    std::function<void(engine::KeyValueStore&)> saved;   // the progress the launch starts from
    std::function<void(engine::testing::Device&)> play;  // from the launch on
};

const std::vector<ReplayScenario>& replayScenarios();

// Plays `scenario` on a fresh headless device that records it into `path`; the recording's end
// state is written when this returns.
void recordScenario(const ReplayScenario& scenario, const std::string& path);

}  // namespace gametest
