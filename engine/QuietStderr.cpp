/*
 * Points the stderr descriptor itself at an unnamed temporary file, so output that bypasses stdio
 * is caught too, then restores it and reads the file back.
 */
#include "engine/QuietStderr.h"

#include <unistd.h>

namespace engine {

QuietStderr::QuietStderr() {
    std::fflush(stderr);
    held_ = std::tmpfile();
    saved_ = held_ ? dup(STDERR_FILENO) : -1;
    if (saved_ < 0 || dup2(fileno(held_), STDERR_FILENO) < 0) {
        if (saved_ >= 0) close(saved_);
        if (held_) std::fclose(held_);
        saved_ = -1;
        held_ = nullptr;
    }
}

std::string QuietStderr::release() {
    if (!held_) return "";
    // Flushed before the switch back, so text still buffered lands in the file.
    std::fflush(stderr);
    dup2(saved_, STDERR_FILENO);
    close(saved_);
    saved_ = -1;
    std::string text;
    std::rewind(held_);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, held_)) > 0;) text.append(buffer, n);
    std::fclose(held_);
    held_ = nullptr;
    return text;
}

}  // namespace engine
