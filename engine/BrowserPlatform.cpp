#include "engine/Platform.h"

namespace engine::platform {

// The page is built without threads (they would need cross-origin isolation from every host).
bool canStartThreads() { return false; }

}  // namespace engine::platform
