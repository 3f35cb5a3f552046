#include "engine/Log.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <vector>

namespace engine {

namespace {
// The one process-wide sink: messages come from the frame thread and the store's checkpoint
// thread, and a host sets it before either runs.
std::mutex gSinkMutex;
LogSink gSink;
}  // namespace

LogSink setLogSink(LogSink sink) {
    std::lock_guard<std::mutex> lock(gSinkMutex);
    LogSink previous = std::move(gSink);
    gSink = std::move(sink);
    return previous;
}

void log(const std::string& message) {
    std::lock_guard<std::mutex> lock(gSinkMutex);
    if (gSink) {
        gSink(message);
    } else {
        std::fprintf(stderr, "%s\n", message.c_str());
    }
}

void logFormatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::vector<char> text(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size(), format, args);
    va_end(args);
    log(text.data());
}

}  // namespace engine
