// The small utility every scene carries: the visible area, the store, flip-books made of
// numbered pictures, labels in the system font, sounds, and the touch hit test.
#pragma once

#include <memory>
#include <string>

#include "engine/Math.h"

namespace engine {
class Director;
class KeyValueStore;
class Label;
class Node;
class Sprite;
}  // namespace engine

class Tool {
public:
    explicit Tool(engine::Director& director);

    engine::Size2 visibleSize;
    engine::Point2 visibleOrigin;
    engine::KeyValueStore& store;
    engine::Director& director;

    // "SCALE RATE", read afresh at every call.
    float scaleRate() const;
    // A stored count of coins or points: never below 0, whatever the file holds (a value above
    // the int range already reads as the int maximum).
    int storedCount(const char* key) const;
    // a + b for counts of 0 or more, held at the int maximum instead of wrapping round.
    static int addCounts(int a, int b);
    // The visible area's centre.
    engine::Point2 visibleCenter() const {
        return visibleOrigin + engine::Point2{visibleSize.width / 2, visibleSize.height / 2};
    }

    // A picture sized by the scale rate.
    std::unique_ptr<engine::Sprite> scaledSprite(const std::string& path) const;

    // Makes a flip-book of `count` frames from `path` (a format with one integer field, 1-based).
    // Frame 1 is parked outside the visible area and added to `parent` at z-order `z`; every later
    // frame is a child of frame 1, at its centre. All frames start fully transparent.
    void mySpriteFrames(engine::Sprite** frames, int count, const std::string& path, int z,
                        engine::Node* parent);
    // Plays a flip-book once at `position`: frame i shows from i * frameTime to (i + 1) * frameTime.
    void mySpriteAnimation(engine::Sprite** frames, int count, float frameTime, engine::Point2 position,
                           bool tint, engine::Rgb colour);
    // A new label, left and top aligned; fontSize 0 means 120 x scale rate.
    std::unique_ptr<engine::Label> myLabel(const std::string& text, float fontSize);

    // A sound effect by its short name, when "SOUND ON"; unknown names play nothing.
    void playSFX(const std::string& name, float volume);
    void playBGMusic(bool on);
    void playFanSound(bool on);

    // Whether a touch hits `node`: the rectangle of its content size centred on its position.
    // Phase 'b' tests where the touch began; 'e' needs both ends inside; any other phase is false.
    bool isAtTouchPos(const engine::Node* node, char phase, engine::Point2 began, engine::Point2 ended) const;
};
