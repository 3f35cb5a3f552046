/*
 * Queues key presses, releases and cancellations on the director, moving keys between held_ and
 * cancelled_ so that a key is in at most one of the two.
 */
#include "engine/Keyboard.h"

#include "engine/Director.h"

namespace engine {

void Keyboard::key(KeyCode key, bool down) {
    if (key == KeyCode::Other) return;
    if (down) {
        // A new press ends the cancellation, so the release that follows it counts again.
        cancelled_.erase(key);
        held_.insert(key);
        if (key != KeyCode::Back) director_.queueKeyPressed(key);
        return;
    }
    if (cancelled_.erase(key) > 0) return;
    held_.erase(key);
    director_.queueKeyReleased(key);
}

void Keyboard::focusLost() {
    for (KeyCode key : held_) {
        cancelled_.insert(key);
        // A held back key has told nobody anything yet.
        if (key != KeyCode::Back) director_.queueKeyCancelled(key);
    }
    held_.clear();
}

}  // namespace engine
