#include "engine/testing/RecordingAudio.h"

#include <algorithm>

namespace engine::testing {

void RecordingAudio::preload(const std::string& path) {
    events_.push_back({AudioEvent::Preload, path, false, 0, 0});
}

int RecordingAudio::play(const std::string& path, bool loop, float volume) {
    const int id = nextId_++;
    events_.push_back({AudioEvent::Play, path, loop, volume, id});
    // One-shots are kept too, so that a later stop of their id can log the path.
    sounds_[id] = {path, loop, false};
    return id;
}

void RecordingAudio::stop(int id) {
    std::string path;
    if (auto it = sounds_.find(id); it != sounds_.end()) {
        path = it->second.path;
        it->second.stopped = true;
    }
    events_.push_back({AudioEvent::Stop, path, false, 0, id});
}

bool RecordingAudio::isPlaying(const std::string& path) const {
    return std::any_of(sounds_.begin(), sounds_.end(), [&](const auto& entry) {
        const Sound& s = entry.second;
        return s.loop && !s.stopped && s.path == path;
    });
}

int RecordingAudio::countPlays(const std::string& path) const {
    return static_cast<int>(std::count_if(events_.begin(), events_.end(), [&](const AudioEvent& e) {
        return e.kind == AudioEvent::Play && e.path == path;
    }));
}

}  // namespace engine::testing
