// Records the committed replays again: `make replays` (or record_replays DIR). Each launch is
// written to DIR/NAME.qrp and its end state, as `quorvel --replay NAME.qrp --check` prints it,
// to DIR/NAME.end. A change that moves an end state on purpose records them again and says why.
#include <cstdio>
#include <fstream>

#include "app/GameApp.h"
#include "engine/Replay.h"
#include "tests/support/ReplayScenarios.h"

int main(int argc, char** argv) {
    const std::string dir = argc > 1 ? argv[1] : "tests/replays";
    for (const gametest::ReplayScenario& s : gametest::replayScenarios()) {
        const std::string path = dir + "/" + s.name + engine::kReplayExtension;
        gametest::recordScenario(s, path);
        const engine::ReplayLoad load = engine::readReplay(path, GameApp::info().version);
        if (!load.replay || !load.replay->end) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), load.error.c_str());
            return 1;
        }
        double seconds = 0;
        for (const auto& f : load.replay->frames) seconds += f.seconds;
        std::ofstream(dir + "/" + s.name + ".end") << engine::describeEnd(*load.replay->end, seconds) << "\n";
        std::ifstream in(path, std::ios::binary | std::ios::ate);
        std::printf("%s: %s, %lld bytes\n  %s\n", path.c_str(), s.what.c_str(),
                    static_cast<long long>(in.tellg()),
                    engine::describeEnd(*load.replay->end, seconds).c_str());
    }
    return 0;
}
