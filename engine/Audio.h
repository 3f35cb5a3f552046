// Sound effects and music. Paths are the game's own ("SOUNDS/coin.mp3"); a backend resolves them
// to files. Every call is made from the frame thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace engine {

class AudioEngine {
public:
    virtual ~AudioEngine() = default;
    // Gets `path` ready (decoded) ahead of its first play, so that the play does not stall a
    // frame; a backend may do it in the background. Preloading a path again does nothing.
    virtual void preload(const std::string& path) = 0;
    // Starts `path` (loaded first if needed) at `volume` in 0..1 (clamped), looping seamlessly
    // until stopped when `loop` is true. Returns an id > 0 that is never reused within a launch,
    // also when nothing can be heard (muted, no audio device, a missing file).
    virtual int play(const std::string& path, bool loop, float volume) = 0;
    // Stops the sound with this id. An unknown id, or one that has finished or been stopped,
    // does nothing.
    virtual void stop(int id) = 0;
    // While muted nothing is audible; plays still start (and return ids) so that a looping sound
    // is heard again once unmuted.
    virtual void setMuted(bool muted) { (void)muted; }
};

// Resolves a game path to a file on disk ("" when not found).
using PathResolver = std::function<std::string(const std::string&)>;

// The real backend, on SDL2_mixer: the audio device at 44.1 kHz stereo, each sound decoded once
// and cached by path, one mixer channel per playing sound (32 to begin with, more when all are
// busy). Without an audio device it says so once on stderr and carries on silently. A file that is
// missing or cannot be decoded is reported once on stderr with its path. Sounds are decoded on a
// thread of their own, so preloading returns at once; a play of a sound still being decoded waits
// for it.
//
// One MixerAudio at a time owns the device: a second one created while the first lives plays
// silently (and says so).
class MixerAudio final : public AudioEngine {
public:
    explicit MixerAudio(PathResolver resolver);
    ~MixerAudio() override;
    MixerAudio(const MixerAudio&) = delete;
    MixerAudio& operator=(const MixerAudio&) = delete;

    void preload(const std::string& path) override;
    int play(const std::string& path, bool loop, float volume) override;
    void stop(int id) override;
    void setMuted(bool muted) override;

    // Whether the sound with this id is still playing (false once it has finished or been stopped,
    // and for sounds that could not be started).
    bool isPlaying(int id) const;
    // Whether the audio device is open; without it every play is silent.
    bool hasDevice() const;
    // How many problems (no device, missing or undecodable files) have been reported on stderr,
    // once every decoding asked for so far has finished.
    int problemsReported() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

std::unique_ptr<AudioEngine> makeMixerAudio(PathResolver resolver);

}  // namespace engine
