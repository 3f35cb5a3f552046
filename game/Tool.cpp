/*
 * Shared helpers for scaled sprites, frame animations, labels, sounds, counters and touch tests.
 * Sizes follow the scale rate, which is read from the store at each call, so it has to be stored
 * before the first sprite or label is made. Frame animations take two steps: `mySpriteFrames`
 * builds a set of invisible sprites, and `mySpriteAnimation` can then play it repeatedly. Looping
 * sounds keep their audio id in the store, where the stop call finds it.
 */
#include "game/Tool.h"

#include <algorithm>
#include <climits>
#include <cstdio>

#include "engine/Actions.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "game/StoreKeys.h"

namespace a = engine::actions;

namespace {
struct SoundName {
    const char* name;
    const char* file;
};
const SoundName kSounds[] = {
    {"coin", "SOUNDS/coin.mp3"},
    {"pick", "SOUNDS/pick.mp3"},
    {"frict", "SOUNDS/frict.mp3"},
    {"notice", "SOUNDS/notice.mp3"},
    {"carnage", "SOUNDS/carnage.mp3"},
    {"explode", "SOUNDS/explode.mp3"},
    {"purchased", "SOUNDS/purchased.mp3"},
    {"select on", "SOUNDS/select_on.mp3"},
    {"select off", "SOUNDS/select_off.mp3"},
    {"punishment", "SOUNDS/punishment.mp3"},
    {"bullet fire", "SOUNDS/bullet_fire.mp3"},
    {"select heli", "SOUNDS/select_heli.mp3"},
    {"change weapon", "SOUNDS/change_weapon.mp3"},
    {"bullet receive", "SOUNDS/bullet_receive.mp3"},
    {"missile launch", "SOUNDS/missile_launch.mp3"},
    {"new high score", "SOUNDS/new_high_score.mp3"},
    {"fan", "SOUNDS/fan.mp3"},
};
constexpr const char* kMusic = "SOUNDS/zombies_horde.mp3";
constexpr const char* kRotor = "SOUNDS/fan.mp3";
}  // namespace

Tool::Tool(engine::Director& d)
    : visibleSize(d.getVisibleSize()), visibleOrigin(d.getVisibleOrigin()), store(d.store()), director(d) {}

float Tool::scaleRate() const { return store.getFloat(keys::kScaleRate); }

// A negative stored value counts as 0.
int Tool::storedCount(const char* key) const { return std::max(0, store.getInt(key, 0)); }

// Adds in 64 bits and then clamps, so a full counter stays at INT_MAX instead of overflowing and a
// negative sum becomes 0.
int Tool::addCounts(int a, int b) {
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(std::clamp<long long>(sum, 0, INT_MAX));
}

std::unique_ptr<engine::Sprite> Tool::scaledSprite(const std::string& path) const {
    auto sprite = engine::Sprite::create(director, path);
    // Changes the content size rather than the scale, so callers can use `getContentSize` directly
    // for bodies, placement and touch tests.
    sprite->setContentSize(sprite->getContentSize() * scaleRate());
    return sprite;
}

// `path` is a printf pattern taking one int, numbered from 1, while the array starts at 0:
// carnage_1.png goes to `frames[0]`. The later frames become centred children of frame 0, so
// moving that one moves the set. A count below 1 leaves the array untouched.
void Tool::mySpriteFrames(engine::Sprite** frames, int count, const std::string& path, int z,
                          engine::Node* parent) {
    if (count < 1) return;
    for (int i = 1; i <= count; ++i) {
        char file[100];
        std::snprintf(file, sizeof file, path.c_str(), i);
        auto sprite = scaledSprite(file);
        sprite->setOpacity(0);
        if (i == 1) {
            sprite->setPosition(visibleOrigin.x - 0.5f * visibleSize.width,
                                visibleOrigin.y + 2 * visibleSize.height);
            frames[0] = parent->addChild(std::move(sprite), z);
        } else {
            engine::Size2 first = frames[0]->getContentSize();
            sprite->setPosition(first.width / 2, first.height / 2);
            frames[i - 1] = frames[0]->addChild(std::move(sprite));
        }
    }
}

void Tool::mySpriteAnimation(engine::Sprite** frames, int count, float frameTime, engine::Point2 position,
                             bool tint, engine::Rgb colour) {
    for (int i = 0; i < count; ++i) {
        if (tint) frames[i]->setColor(colour);
        if (i == 0) frames[0]->setPosition(position);
        // Shows one frame at a time: with 0.05 s per frame, frame 3 is visible from 0.15 to 0.20
        // s. Nothing is removed at the end, so the set can be played again.
        frames[i]->runAction(
            a::sequence(a::delay(i * frameTime), a::fadeIn(0), a::delay(frameTime), a::fadeOut(0)));
    }
}

std::unique_ptr<engine::Label> Tool::myLabel(const std::string& text, float fontSize) {
    // A size of 0 asks for the default, one grid unit.
    if (fontSize == 0) fontSize = 120 * scaleRate();
    return engine::Label::createWithSystemFont(director, text, "", fontSize, {}, engine::TextHAlign::Left,
                                               engine::TextVAlign::Top);
}

// Does nothing when sound is switched off or the name is not in the table.
void Tool::playSFX(const std::string& name, float volume) {
    if (!store.getBool(keys::kSoundOn)) return;
    for (const SoundName& s : kSounds) {
        if (name == s.name) {
            director.audio().play(s.file, false, volume);
            return;
        }
    }
}

// Only the latest id is kept, so stop the running loop before starting another. The MUSIC ON
// setting is not consulted here.
void Tool::playBGMusic(bool on) {
    if (on) {
        store.setInt(keys::kMusicId, director.audio().play(kMusic, true, 1.0f));
        store.flush();
    } else {
        director.audio().stop(store.getInt(keys::kMusicId));
    }
}

void Tool::playFanSound(bool on) {
    if (on) {
        store.setInt(keys::kFanSoundId, director.audio().play(kRotor, true, 0.5f));
        store.flush();
    } else {
        director.audio().stop(store.getInt(keys::kFanSoundId));
    }
}

// Phase 'b' tests the starting point alone; 'e' needs start and end both inside, so sliding off
// the node cancels the press. Borders count as inside. The box is centred on the node's position,
// so the points must be in its parent's coordinates.
bool Tool::isAtTouchPos(const engine::Node* node, char phase, engine::Point2 began,
                        engine::Point2 ended) const {
    engine::Point2 p = node->getPosition();
    engine::Size2 s = node->getContentSize();
    auto inside = [&](engine::Point2 t) {
        return t.x >= p.x - s.width / 2 && t.x <= p.x + s.width / 2 && t.y >= p.y - s.height / 2 &&
               t.y <= p.y + s.height / 2;
    };
    if (phase == 'b') return inside(began);
    if (phase == 'e') return inside(began) && inside(ended);
    return false;
}
