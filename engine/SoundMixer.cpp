/*
 * Voices live in one vector that start() appends to, stop() erases from and mix() advances. mix()
 * turns the output buffer into floats, adds each voice on top, then limits the sum and writes it
 * back as 16-bit samples. A voice's fade is also its state: exactly 1 while it plays normally,
 * below 1 once a newer copy has pushed it out, and gone at 0 or less.
 */
#include "engine/SoundMixer.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace engine {

namespace {

constexpr float kFullScale = 32768.0f;

LimiterSettings limiterFor(const MixSettings& mix) {
    LimiterSettings l = mix.limiter;
    l.channels = mix.channels;
    l.sampleRate = mix.sampleRate;
    return l;
}

}  // namespace

SoundMixer::SoundMixer(MixSettings settings)
    : settings_(settings),
      limiter_(limiterFor(settings)),
      mergeFrames_(static_cast<std::size_t>(std::max(0.0f, settings.mergeSeconds) * settings.sampleRate)),
      fadeStep_(1.0f / std::max(1.0f, settings.fadeSeconds * settings.sampleRate)) {
    assert(settings.channels > 0 && settings.sampleRate > 0);
}

SoundMixer::Start SoundMixer::start(int id, const std::string& sound, SoundSamples samples, bool loop,
                                    float volume) {
    volume = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    if (!loop) {
        Voice* oldest = nullptr;
        int copies = 0;
        for (Voice& v : voices_) {
            if (v.loop || v.fade < 1 || v.sound != sound) continue;
            // Positions advance only in mix(), so with a merge window above zero, copies started
            // between two mixes join the first one.
            if (v.position < mergeFrames_) {
                v.volume = std::max(v.volume, volume);
                return Start::Merged;
            }
            ++copies;
            if (!oldest || v.position > oldest->position) oldest = &v;
        }
        // A fade just under 1 takes this voice out of later copy counts; mix() then lowers it one
        // step per frame, over about 220 frames at the defaults. The new voice is added as well,
        // so more than maxCopies can sound briefly.
        if (oldest && copies >= settings_.maxCopies) oldest->fade = 1 - fadeStep_;
    }
    if (static_cast<int>(voices_.size()) >= settings_.maxVoices) return Start::Full;
    voices_.push_back({id, sound, samples, loop, volume, 0, 1});
    return Start::Playing;
}

void SoundMixer::stop(int id) {
    std::erase_if(voices_, [id](const Voice& v) { return v.id == id; });
}

bool SoundMixer::playing(int id) const {
    return std::any_of(voices_.begin(), voices_.end(), [id](const Voice& v) { return v.id == id; });
}

void SoundMixer::mix(std::int16_t* out, int frames) {
    const int channels = settings_.channels;
    const std::size_t count = static_cast<std::size_t>(frames) * channels;
    if (sum_.size() < count) sum_.resize(count);
    for (std::size_t i = 0; i < count; ++i) sum_[i] = out[i] / kFullScale;

    for (Voice& v : voices_) {
        const float gain = muted_ ? 0.0f : v.volume * settings_.headroom / kFullScale;
        const std::size_t length = v.samples.frames;
        float* to = sum_.data();
        for (int f = 0; f < frames; ++f, to += channels) {
            if (v.position >= length) {
                // An empty looping sound must stop here too, since wrapping to 0 would read a
                // frame it does not have.
                if (!v.loop || length == 0) break;
                v.position = 0;
            }
            float g = gain;
            if (v.fade < 1) {
                if (v.fade <= 0) break;
                g *= v.fade;
                v.fade -= fadeStep_;
            }
            const std::int16_t* from = v.samples.data + v.position * channels;
            for (int c = 0; c < channels; ++c) to[c] += from[c] * g;
            ++v.position;
        }
    }
    // A loop that ended exactly on its last frame stays and wraps at the next mix.
    std::erase_if(voices_, [](const Voice& v) {
        return v.fade <= 0 || (v.position >= v.samples.frames && (!v.loop || v.samples.frames == 0));
    });

    if (settings_.limit) limiter_.process(sum_.data(), frames);
    for (std::size_t i = 0; i < count; ++i) {
        const float s = sum_[i] * kFullScale;
        // The upper limit is 32767, as 32768 does not fit in 16 bits.
        out[i] = static_cast<std::int16_t>(std::lround(std::clamp(s, -kFullScale, kFullScale - 1)));
    }
}

}  // namespace engine
