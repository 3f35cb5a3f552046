// One sink for every message of the platform layer: a missing picture, a store that could not be
// saved, a renderer that would not start. The host sets the sink once (the desktop prints
// "program: message" on stderr, the page shows the message on its problem line and the console,
// the test device records it for tests to read); until a host sets one, messages go to stderr.
#pragma once

#include <functional>
#include <string>

namespace engine {

// Receives one message at a time, without a trailing newline.
using LogSink = std::function<void(const std::string& message)>;

// Sets the process's sink and returns the one it replaces, so that a host or a test can put the
// earlier one back. An empty sink restores the default (stderr).
LogSink setLogSink(LogSink sink);

// Sends `message` to the sink. Safe from any thread: messages are delivered one at a time, never
// interleaved. The sink must not log itself.
void log(const std::string& message);

// The same with printf formatting.
void logFormatted(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace engine
