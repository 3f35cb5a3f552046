/*
 * Logs audio calls as events and tracks sounds by id, so that a stop can be matched to its path.
 * Once mixWith() has been called, each play, stop or mute first mixes the time already passed and
 * then changes the mixer, which places the change at the clock's current reading.
 */
#include "engine/testing/RecordingAudio.h"

#include <algorithm>
#include <cmath>

namespace engine::testing {

void RecordingAudio::preload(const std::string& path) {
    events_.push_back({AudioEvent::Preload, path, false, 0, 0});
}

int RecordingAudio::play(const std::string& path, bool loop, float volume) {
    const int id = nextId_++;
    events_.push_back({AudioEvent::Play, path, loop, volume, id});
    // One-shots are kept too, so that a later stop of their id can log the path.
    sounds_[id] = {path, loop, false};
    if (mixer_) {
        mixUpToNow();
        // A path without samples is not mixed, yet it has been logged and keeps its id.
        if (SoundSamples samples = samples_(path)) mixer_->start(id, path, samples, loop, volume);
    }
    return id;
}

void RecordingAudio::stop(int id) {
    std::string path;
    // The entry is marked, not erased, so stopping the same id again still logs its path.
    if (auto it = sounds_.find(id); it != sounds_.end()) {
        path = it->second.path;
        it->second.stopped = true;
    }
    events_.push_back({AudioEvent::Stop, path, false, 0, id});
    if (mixer_) {
        mixUpToNow();
        mixer_->stop(id);
    }
}

void RecordingAudio::setMuted(bool muted) {
    muted_ = muted;
    if (mixer_) {
        mixUpToNow();
        mixer_->setMuted(muted);
    }
}

// Starts a new mix at the clock's present reading. The mute state carries over, but loops already
// playing are not handed to the new mixer.
void RecordingAudio::mixWith(std::function<SoundSamples(const std::string&)> samples,
                             std::function<double()> clockSeconds, MixSettings settings) {
    mixer_ = std::make_unique<SoundMixer>(settings);
    mixer_->setMuted(muted_);
    samples_ = std::move(samples);
    clock_ = std::move(clockSeconds);
    mixStart_ = clock_();
    mixed_.clear();
}

const std::vector<std::int16_t>& RecordingAudio::mixed() {
    if (mixer_) mixUpToNow();
    return mixed_;
}

void RecordingAudio::mixUpToNow() {
    const int channels = mixer_->settings().channels;
    // Counted from the start of the mix, not from the last call, so fractions of a frame don't add
    // up. After 0.5 s at 44100 Hz, 22050 frames are due; with 2048 mixed, 20002 remain.
    const auto due =
        static_cast<std::size_t>(std::floor((clock_() - mixStart_) * mixer_->settings().sampleRate));
    // In pieces the size of the real backend's buffer: the mixer's scratch space stays that small.
    constexpr std::size_t kPieceFrames = 1024;
    for (std::size_t done = mixed_.size() / channels; done < due;) {
        const std::size_t frames = std::min(kPieceFrames, due - done);
        mixed_.resize((done + frames) * channels, 0);
        mixer_->mix(mixed_.data() + done * channels, static_cast<int>(frames));
        done += frames;
    }
}

bool RecordingAudio::isPlaying(const std::string& path) const {
    // Looks at sounds_ and not at the log, so clear() doesn't change the answer.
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
