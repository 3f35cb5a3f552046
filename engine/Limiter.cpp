#include "engine/Limiter.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {

namespace {
// The release ends with this last step (0.01 dB) rather than creeping towards 1 for ever.
constexpr float kSnapGain = 1e-3f;
}  // namespace

Limiter::Limiter(LimiterSettings settings)
    : settings_(settings),
      lookahead_(std::max(1, static_cast<int>(std::lround(settings.lookaheadSeconds * settings.sampleRate)))),
      releaseStep_(1 - std::exp(-1.0f / (std::max(settings.releaseSeconds, 1e-4f) * settings.sampleRate))) {
    assert(settings.channels > 0 && settings.sampleRate > 0 && settings.ceiling > 0);
    delay_.assign(static_cast<size_t>((lookahead_ + 1) * settings.channels), 0.0f);
    needs_.assign(static_cast<size_t>(lookahead_ + 1), 1.0f);
}

void Limiter::process(float* samples, int frames) {
    const int channels = settings_.channels;
    const int ring = lookahead_ + 1;
    const float inverseLookahead = 1.0f / static_cast<float>(lookahead_);
    for (int f = 0; f < frames; ++f) {
        float* frame = samples + static_cast<size_t>(f) * channels;
        float* slot = delay_.data() + static_cast<size_t>(head_) * channels;
        float peak = 0;
        for (int c = 0; c < channels; ++c) {
            slot[c] = frame[c];
            peak = std::max(peak, std::fabs(frame[c]));
        }
        float& need = needs_[static_cast<size_t>(head_)];
        if (need < 1) --loud_;
        need = peak > settings_.ceiling ? settings_.ceiling / peak : 1.0f;
        if (need < 1) ++loud_;

        // The ring now holds the lookahead frames to come after the oldest one, which goes out
        // now. Each of them asks for its gain to be reached by the time it goes out, approached
        // along a line from 1 over the look-ahead; the oldest asks for its own gain outright, so
        // the line never lets a sample past the ceiling.
        const int oldest = (head_ + 1) % ring;
        float wanted = 1;
        for (int k = 0, i = oldest; loud_ > 0 && k < ring; ++k, i = i + 1 == ring ? 0 : i + 1) {
            const float n = needs_[static_cast<size_t>(i)];
            if (n < 1) wanted = std::min(wanted, n + (1 - n) * static_cast<float>(k) * inverseLookahead);
        }
        if (wanted < gain_)
            gain_ = wanted;
        else if (wanted - gain_ < kSnapGain)
            gain_ = wanted;
        else
            gain_ += (wanted - gain_) * releaseStep_;
        if (gain_ < 1) {
            ++framesLimited_;
            lowestGain_ = std::min(lowestGain_, gain_);
        }
        const float* out = delay_.data() + static_cast<size_t>(oldest) * channels;
        for (int c = 0; c < channels; ++c) frame[c] = out[c] * gain_;
        head_ = oldest;
    }
}

}  // namespace engine
