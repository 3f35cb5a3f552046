// An audio backend for tests: plays nothing and logs every call in order.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/Audio.h"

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
    void setMuted(bool muted) override { muted_ = muted; }

    const std::vector<AudioEvent>& events() const { return events_; }
    // Empties the log. The sounds themselves carry on: isPlaying, stop and the ids are unaffected.
    void clear() { events_.clear(); }

    // Whether a looped play of `path` has not been stopped since it started (one-shot plays never
    // count as playing: the recorder has no clock to end them by).
    bool isPlaying(const std::string& path) const;
    // Plays of `path` in the log (since the last clear).
    int countPlays(const std::string& path) const;
    bool muted() const { return muted_; }

private:
    struct Sound {
        std::string path;
        bool loop = false;
        bool stopped = false;
    };
    std::vector<AudioEvent> events_;
    std::unordered_map<int, Sound> sounds_;  // by id
    int nextId_ = 1;
    bool muted_ = false;
};

}  // namespace engine::testing
