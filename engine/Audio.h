// Sound effects and music. Paths are the game's own ("SOUNDS/coin.mp3"); a backend resolves them
// to files. Every call is made from the frame thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/SoundMixer.h"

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
    // Called by the director at the end of every frame, once it has been drawn and shown. Work
    // done ahead (decoding what was preloaded) waits for the first: it must not hold it up.
    virtual void frameShown() {}
};

// Resolves a game path to a file on disk ("" when not found).
using PathResolver = std::function<std::string(const std::string&)>;

// How hard the output limiter has worked since the device opened.
struct MixStats {
    long framesLimited = 0;  // frames it turned down
    float lowestGain = 1;    // the most it turned one down (1: never)
};

// The real backend, on SDL2_mixer: the audio device at 16-bit (44.1 kHz stereo where it can), each sound
// decoded once and cached by path, and every playing sound mixed by a SoundMixer in SDL_mixer's post-mix hook
// (headroom, a cap on copies of one sound, the output limiter: a busy moment never clips). Without an audio
// device it says so once on stderr and carries on silently. A file that is missing or cannot be decoded is
// reported once on stderr with its path. Sounds are decoded on a thread of their own, so preloading returns
// at once; the decoding begins once the first frame has been shown (or at the first play, if that comes
// sooner), and a play of a sound still being decoded waits for it.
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
    void frameShown() override;

    // Whether the sound with this id is still playing (false once it has finished or been stopped,
    // for sounds that could not be started, and for a copy heard as one that had just started).
    bool isPlaying(int id) const;
    // The decoded samples of `path` in the mix's format (decoded first if need be), empty when it
    // cannot be heard (missing, undecodable, no device). They live as long as this engine; tests
    // mix them through the recording backend.
    SoundSamples samples(const std::string& path);
    // The mix's settings, its rate and channel count those of the device (44.1 kHz stereo unless
    // the device would rather have others).
    MixSettings mixSettings() const;
    MixStats mixStats() const;
    // Whether the audio device is open; without it every play is silent.
    bool hasDevice() const;
    // How many problems (no device, missing or undecodable files) have been reported on stderr,
    // once every decoding asked for so far has finished.
    int problemsReported() const;
    // How many sounds asked for ahead have not been decoded yet (nor begun to be).
    int soundsWaiting() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

std::unique_ptr<AudioEngine> makeMixerAudio(PathResolver resolver);

}  // namespace engine
