// The mix of every playing sound, as it goes to the speakers: voices summed in floating point at a
// common headroom, copies of one sound capped, and the sum through the output limiter. Both audio
// backends mix through this one class: the SDL_mixer backend in SDL_mixer's post-mix hook, the
// recording backend when a test asks it to mix. Not thread-safe: the owner serialises the calls
// (the audio thread mixes while the frame thread starts and stops voices).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Limiter.h"

namespace engine {

// A decoded sound: interleaved 16-bit samples at the mix's rate and channel count. Whoever decoded
// it keeps the samples alive while a voice may play them.
struct SoundSamples {
    const std::int16_t* data = nullptr;
    std::size_t frames = 0;
    explicit operator bool() const { return data != nullptr && frames > 0; }
};

struct MixSettings {
    int sampleRate = 44100;
    int channels = 2;
    // Every sound is mixed at this gain (-6 dB), so that a busy moment sums to under full scale
    // and the limiter only has the rare peak to hold down. It is the same for all sounds, so the
    // music and the effects keep their levels against each other.
    float headroom = 0.5f;
    // Copies of one sound (one path) that play at once; a further copy pushes out the oldest, which
    // fades out. Rapid fire and a burst of coins stay one sound of its own loudness, not a pile.
    // Looping sounds are never capped.
    int maxCopies = 3;
    // A copy asked for within this time of the start of the newest one is heard as that one: two
    // copies that start together only double the level.
    float mergeSeconds = 0.03f;
    // A copy pushed out fades over this time; cutting it would click.
    float fadeSeconds = 0.005f;
    // Past this many voices something is looping without being stopped.
    int maxVoices = 512;
    // The ceiling, look-ahead and release; its channels and rate are the mix's.
    LimiterSettings limiter = {};
    // Off only to measure what the mix would be without the limiter.
    bool limit = true;
};

class SoundMixer {
public:
    enum class Start { Playing, Merged, Full };

    explicit SoundMixer(MixSettings settings = {});

    // Starts voice `id` (> 0, not playing) on `samples` from their beginning, at `volume` (0..1)
    // times the headroom; `sound` names the sound for the copy cap (its path). Returns Merged
    // (and plays nothing new) for a one-shot copy joining one that has only just started, whose
    // volume becomes the louder of the two, and Full when maxVoices are playing.
    Start start(int id, const std::string& sound, SoundSamples samples, bool loop, float volume);
    // Stops voice `id` at once; an id not playing does nothing.
    void stop(int id);
    // Whether voice `id` is still to be heard (also while it fades out).
    bool playing(int id) const;
    // While muted the voices go on (so a loop is heard again once unmuted) but add nothing.
    void setMuted(bool muted) { muted_ = muted; }

    // Mixes the next `frames` frames into `out` (interleaved): what `out` holds is part of the mix,
    // every voice is added, the sum goes through the limiter and is written back. Voices that
    // reach their end are dropped.
    void mix(std::int16_t* out, int frames);

    const MixSettings& settings() const { return settings_; }
    const Limiter& limiter() const { return limiter_; }
    int voices() const { return static_cast<int>(voices_.size()); }

private:
    struct Voice {
        int id = 0;
        std::string sound;
        SoundSamples samples;
        bool loop = false;
        float volume = 0;
        std::size_t position = 0;  // frames played
        float fade = 1;            // below 1: fading out, this much left
    };

    MixSettings settings_;
    Limiter limiter_;
    std::size_t mergeFrames_;
    float fadeStep_;
    bool muted_ = false;
    std::vector<Voice> voices_;
    std::vector<float> sum_;
};

}  // namespace engine
