// Records the engine's log messages for as long as it lives, so that a test asserts on what the
// platform layer said instead of capturing stderr. Recorders nest: the sink they replace comes
// back when they go.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/Log.h"

namespace engine::testing {

class LogRecorder {
public:
    LogRecorder();
    ~LogRecorder();
    LogRecorder(const LogRecorder&) = delete;
    LogRecorder& operator=(const LogRecorder&) = delete;

    // The messages so far, oldest first.
    std::vector<std::string> messages() const;
    // How many messages contain `text`.
    int count(const std::string& text) const;
    // All messages joined by newlines, for a failure to show.
    std::string text() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> messages_;
    LogSink previous_;
};

}  // namespace engine::testing
