/*
 * Puts itself in place as the log sink on construction and collects messages under a mutex, since
 * logging may come from several threads.
 */
#include "engine/testing/LogRecorder.h"

namespace engine::testing {

LogRecorder::LogRecorder() {
    previous_ = setLogSink([this](const std::string& message) {
        std::lock_guard<std::mutex> lock(mutex_);
        messages_.push_back(message);
    });
}

// Hands back the sink it replaced, so nested recorders must be destroyed in reverse order.
LogRecorder::~LogRecorder() { setLogSink(std::move(previous_)); }

std::vector<std::string> LogRecorder::messages() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return messages_;
}

int LogRecorder::count(const std::string& text) const {
    int n = 0;
    for (const std::string& m : messages()) n += m.find(text) != std::string::npos;
    return n;
}

std::string LogRecorder::text() const {
    std::string all;
    for (const std::string& m : messages()) all += m + "\n";
    return all;
}

}  // namespace engine::testing
