// A look-ahead peak limiter for the output of the mix: whatever goes in, nothing comes out louder
// than the ceiling, and below the ceiling the sound passes untouched (delayed by the look-ahead).
#pragma once

#include <vector>

namespace engine {

struct LimiterSettings {
    int channels = 2;
    int sampleRate = 44100;
    // Full scale is 1; 0.891 is -1 dBFS, which leaves room for the inter-sample peaks of a
    // converter downstream.
    float ceiling = 0.891f;
    // The gain falls along a straight line over this time before a peak, so a loud transient is
    // turned down without a click. It is also the delay the limiter adds (2 ms is not heard).
    float lookaheadSeconds = 0.002f;
    // After a peak the gain comes back up with this time constant; shorter pumps, longer ducks.
    float releaseSeconds = 0.08f;
};

class Limiter {
public:
    explicit Limiter(LimiterSettings settings = {});

    // Limits `frames` interleaved frames in place. The output is the input of lookahead frames
    // earlier (silence at first) times a gain in (0, 1]: every frame's largest sample, taken as
    // its magnitude, stays at or under the ceiling. The channels share one gain, so the stereo
    // picture does not move while the level is held down.
    void process(float* samples, int frames);

    // The lowest gain applied so far (1: never limited), and how many frames were turned down.
    float lowestGain() const { return lowestGain_; }
    long framesLimited() const { return framesLimited_; }
    int lookaheadFrames() const { return lookahead_; }

private:
    LimiterSettings settings_;
    int lookahead_;
    float releaseStep_;         // the fraction of the way back to the wanted gain taken each frame
    std::vector<float> delay_;  // lookahead + 1 frames of samples, a ring
    std::vector<float> needs_;  // per frame in the ring, the gain that keeps it under the ceiling
    int loud_ = 0;              // frames in the ring that need turning down
    int head_ = 0;              // where the next frame goes; the oldest frame is the one after it
    float gain_ = 1;
    float lowestGain_ = 1;
    long framesLimited_ = 0;
};

}  // namespace engine
