// Keeps what libraries print on stderr while they probe for devices (the sound and display back
// ends report every attempt that fails) out of the player's terminal, so that the engine can say
// in one line of its own what happened. Everything written meanwhile is kept and can be read.
#pragma once

#include <cstdio>
#include <string>

namespace engine {

class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr() { release(); }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

    // Puts stderr back and returns what was written while it was held.
    std::string release();

private:
    int saved_ = -1;
    std::FILE* held_ = nullptr;
};

}  // namespace engine
