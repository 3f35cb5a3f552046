/*
 * Answers that threads can be started, with no check at run time.
 */
#include "engine/Platform.h"

namespace engine::platform {

bool canStartThreads() { return true; }

}  // namespace engine::platform
