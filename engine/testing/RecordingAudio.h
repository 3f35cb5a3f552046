// An audio backend for tests: plays nothing and logs every call in order. Asked to, it also mixes
// what it plays, through the same SoundMixer as the real backend, for tests that listen.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Audio.h"
#include "engine/SoundMixer.h"

namespace engine::testing {

// One logged call. Preload: {Preload, path, false, 0, 0}. Play: {Play, path, loop, volume as
// given, the id returned}. Stop: {Stop, the path that id was playing ("" for an id never
// returned), false, 0, id}.
struct AudioEvent {
    enum Kind { Preload, Play, Stop } kind = Play;
    std::string path;
    bool loop = false;
    float volume = 0;
    int id = 0;
    bool operator==(const AudioEvent&) const = default;
};

class RecordingAudio : public engine::AudioEngine {
public:
    void preload(const std::string& path) override;
    // Returns 1, 2, 3... in order of the calls, muted or not.
    int play(const std::string& path, bool loop, float volume) override;
    void stop(int id) override;
    void setMuted(bool muted) override;

    const std::vector<AudioEvent>& events() const { return events_; }
    // Empties the log. The sounds themselves carry on: isPlaying, stop and the ids are unaffected.
    void clear() { events_.clear(); }

    // Whether a looped play of `path` has not been stopped since it started (one-shot plays never
    // count as playing: the recorder has no clock to end them by).
    bool isPlaying(const std::string& path) const;
    // Plays of `path` in the log (since the last clear).
    int countPlays(const std::string& path) const;
    bool muted() const { return muted_; }

    // From now on every play, stop and mute is also mixed, exactly as the SDL_mixer backend mixes
    // them: `samples` gives a path's decoded samples (MixerAudio::samples; an empty answer is a
    // sound that cannot be heard), `clockSeconds` the time, which the test advances (the device's
    // time). A play is heard from the clock's reading when it is made.
    void mixWith(std::function<SoundSamples(const std::string&)> samples,
                 std::function<double()> clockSeconds, MixSettings settings = {});
    // What would have gone to the speakers from mixWith up to the clock's present: interleaved
    // 16-bit frames at the mix's rate and channels.
    const std::vector<std::int16_t>& mixed();
    // The mixer, to look at its limiter (null before mixWith).
    const SoundMixer* mixer() const { return mixer_.get(); }

private:
    void mixUpToNow();

    struct Sound {
        std::string path;
        bool loop = false;
        bool stopped = false;
    };
    std::vector<AudioEvent> events_;
    std::unordered_map<int, Sound> sounds_;  // by id
    int nextId_ = 1;
    bool muted_ = false;

    std::unique_ptr<SoundMixer> mixer_;
    std::function<SoundSamples(const std::string&)> samples_;
    std::function<double()> clock_;
    double mixStart_ = 0;
    std::vector<std::int16_t> mixed_;
};

}  // namespace engine::testing
