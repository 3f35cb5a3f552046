#include "engine/Audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/Log.h"
#include "engine/Platform.h"
#include "engine/QuietStderr.h"
#include "engine/SoundMixer.h"

namespace engine {

namespace {

// About 23 ms at 44.1 kHz: short enough that a shot is heard with its flash, long enough not to
// underrun on a busy machine.
constexpr int kBufferSamples = 1024;

// SDL_mixer's device is process-wide, so only one backend may mix into it.
bool deviceTaken = false;

}  // namespace

struct MixerAudio::Impl {
    // Decoding a sound takes milliseconds, so sounds asked for ahead (preload) are decoded on a
    // thread of their own: neither the start nor a frame waits for them. A play waits only for its
    // own sound and only while it is still being decoded; a sound never asked for ahead is decoded
    // on that thread too, at the head of the queue. Only that thread decodes, because SDL_mixer's
    // decoders are not meant to be entered from two threads at once.
    //
    // The decoding ahead begins once the first frame has been shown: the splash asks for every
    // sound of the game, and decoding them (tens of milliseconds of MP3) while the first frame is
    // drawn takes the processor from it on a busy machine. The other way, a low priority for the
    // thread (the lowest is all SDL offers, and it cannot be raised again without privileges),
    // lets a busy machine starve the decoding, and the first play would wait for it. With one thread only
    // (the page), a sound asked for ahead is decoded at the end of a frame, one a frame, so that no frame
    // takes them all.
    struct Sound {
        std::string path, file;
        Mix_Chunk* chunk = nullptr;  // null: missing or undecodable, reported once, never retried
        bool ready = false;
    };

    PathResolver resolver;
    bool device = false;
    bool voiceLimitReported = false;
    int nextId = 1;
    std::unordered_map<std::string, std::unique_ptr<Sound>> sounds;  // the frame thread's

    // SDL_mixer decodes and owns the device; the mixing is our own, in its post-mix hook, where
    // the sum is still in floating point and the limiter sees it before anything is clipped.
    // SDL_mixer's channels stay unused. The hook runs on SDL's audio thread.
    std::mutex mixing;  // guards the mixer
    SoundMixer mixer;

    static void postMix(void* self, Uint8* stream, int bytes) {
        auto* impl = static_cast<Impl*>(self);
        const int frames = bytes / static_cast<int>(sizeof(std::int16_t) * impl->mixer.settings().channels);
        std::lock_guard<std::mutex> lock(impl->mixing);
        impl->mixer.mix(reinterpret_cast<std::int16_t*>(stream), frames);
    }

    std::mutex mutex;  // guards what follows and every Sound's chunk and ready
    std::condition_variable changed;
    std::deque<Sound*> queue;
    bool held = true;      // the decoding ahead waits for the first frame to be shown
    bool threads = false;  // whether decoding has a thread of its own
    bool shown = false;    // the frame thread's: a frame has been shown
    int decoding = 0;
    bool quitting = false;
    int problems = 0;
    std::thread decoder;

    void problem(const std::string& text) {
        std::lock_guard<std::mutex> lock(mutex);
        problemLocked(text);
    }
    void problemLocked(const std::string& text) {
        ++problems;
        log(text);
    }

    // The sound of `path`, queued for decoding if it is new.
    Sound* find(const std::string& path) {
        auto [it, inserted] = sounds.try_emplace(path);
        if (!inserted) return it->second.get();
        it->second = std::make_unique<Sound>();
        Sound* sound = it->second.get();
        sound->path = path;
        sound->file = resolver ? resolver(path) : path;
        std::lock_guard<std::mutex> lock(mutex);
        if (sound->file.empty()) {
            problemLocked("sound not found: " + path);
            sound->ready = true;
        } else if (!device) {
            // Decoding converts to the device's format, so without a device there is nothing to do.
            sound->ready = true;
        } else {
            queue.push_back(sound);
            wakeLocked();
        }
        return sound;
    }

    // Lets the decoding ahead begin (it is held until the first frame has been shown).
    void releaseLocked() {
        held = false;
        wakeLocked();
    }
    void wakeLocked() {
        if (held || !threads) return;
        if (!decoder.joinable()) decoder = std::thread([this] { decodeAll(); });
        changed.notify_all();
    }

    Mix_Chunk* load(const std::string& path) {
        Sound* sound = find(path);
        std::unique_lock<std::mutex> lock(mutex);
        if (sound->ready) return sound->chunk;
        auto queued = std::find(queue.begin(), queue.end(), sound);
        if (!threads) {
            queue.erase(queued);
            lock.unlock();
            decode(sound);
            return sound->chunk;
        }
        if (queued != queue.end()) {
            queue.erase(queued);
            queue.push_front(sound);
        }
        releaseLocked();
        changed.wait(lock, [sound] { return sound->ready; });
        return sound->chunk;
    }

    // Decodes `sound`, outside the lock; the caller has taken it off the queue.
    void decode(Sound* sound) {
        Mix_Chunk* chunk = Mix_LoadWAV(sound->file.c_str());
        std::string error = chunk ? "" : Mix_GetError();
        std::lock_guard<std::mutex> lock(mutex);
        sound->chunk = chunk;
        sound->ready = true;
        if (!chunk)
            problemLocked("could not decode the sound " + sound->path + " (" + sound->file + "): " + error);
        changed.notify_all();
    }

    void decodeAll() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            changed.wait(lock, [this] { return quitting || !queue.empty(); });
            if (quitting) return;
            Sound* sound = queue.front();
            queue.pop_front();
            ++decoding;
            lock.unlock();
            decode(sound);
            lock.lock();
            --decoding;
            changed.notify_all();
        }
    }

    // One thread only: decodes the next sound asked for ahead, if any.
    void decodeNextHere() {
        std::unique_lock<std::mutex> lock(mutex);
        if (queue.empty()) return;
        Sound* sound = queue.front();
        queue.pop_front();
        lock.unlock();
        decode(sound);
    }

    // Waits for every decoding asked for so far.
    void settle() {
        if (!threads) {
            while (!queueEmpty()) decodeNextHere();
            return;
        }
        std::unique_lock<std::mutex> lock(mutex);
        releaseLocked();
        changed.wait(lock, [this] { return queue.empty() && decoding == 0; });
    }
    bool queueEmpty() {
        std::lock_guard<std::mutex> lock(mutex);
        return queue.empty();
    }

    void stopDecoding() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quitting = true;
            changed.notify_all();
        }
        if (decoder.joinable()) decoder.join();
    }
};

MixerAudio::MixerAudio(PathResolver resolver) : impl_(std::make_unique<Impl>()) {
    impl_->resolver = std::move(resolver);
    impl_->threads = platform::canStartThreads();
    if (deviceTaken) {
        impl_->problem("a second audio engine was created while the first one is open; it plays nothing");
        return;
    }
    // The sound back ends print every failed attempt to find a device; the player gets one line.
    QuietStderr quiet;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        quiet.release();
        impl_->problem(std::string("no sound device could be opened (") + SDL_GetError() +
                       "); playing without sound");
        return;
    }
    // Failing decoders show up as undecodable files, each reported with its path.
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    // 16-bit always (SDL converts for a device that wants another format); the rate and channel
    // count the device likes (a browser runs at 48 kHz), which the mixer and every decoded sound
    // then share, so nothing is resampled twice.
    MixSettings mix;
    if (Mix_OpenAudioDevice(mix.sampleRate, AUDIO_S16SYS, mix.channels, kBufferSamples, nullptr,
                            SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE) != 0) {
        quiet.release();
        impl_->problem(std::string("no sound device could be opened (") + Mix_GetError() +
                       "); playing without sound");
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    quiet.release();
    Uint16 format = 0;
    Mix_QuerySpec(&mix.sampleRate, &format, &mix.channels);
    impl_->mixer = SoundMixer(mix);
    impl_->device = true;
    deviceTaken = true;
    Mix_SetPostMix(&Impl::postMix, impl_.get());
}

MixerAudio::~MixerAudio() {
    impl_->stopDecoding();
    if (!impl_->device) return;
    // A chunk may only be freed once nothing can mix it: the device is closed first.
    Mix_SetPostMix(nullptr, nullptr);
    Mix_CloseAudio();
    for (auto& [path, sound] : impl_->sounds)
        if (sound->chunk) Mix_FreeChunk(sound->chunk);
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    deviceTaken = false;
}

void MixerAudio::preload(const std::string& path) { impl_->find(path); }

void MixerAudio::frameShown() {
    if (!impl_->threads) {
        impl_->decodeNextHere();
        return;
    }
    if (impl_->shown) return;
    impl_->shown = true;
    std::lock_guard<std::mutex> lock(impl_->mutex);
    impl_->releaseLocked();
}

int MixerAudio::play(const std::string& path, bool loop, float volume) {
    const int id = impl_->nextId++;
    const SoundSamples samples = this->samples(path);
    if (!samples) return id;
    SoundMixer::Start started;
    {
        std::lock_guard<std::mutex> lock(impl_->mixing);
        started = impl_->mixer.start(id, path, samples, loop, volume);
    }
    if (started == SoundMixer::Start::Full && !impl_->voiceLimitReported) {
        impl_->voiceLimitReported = true;
        impl_->problem("more than " + std::to_string(impl_->mixer.settings().maxVoices) + " sounds at once");
    }
    return id;
}

void MixerAudio::stop(int id) {
    std::lock_guard<std::mutex> lock(impl_->mixing);
    impl_->mixer.stop(id);
}

void MixerAudio::setMuted(bool muted) {
    std::lock_guard<std::mutex> lock(impl_->mixing);
    impl_->mixer.setMuted(muted);
}

bool MixerAudio::isPlaying(int id) const {
    std::lock_guard<std::mutex> lock(impl_->mixing);
    return impl_->mixer.playing(id);
}

SoundSamples MixerAudio::samples(const std::string& path) {
    const Mix_Chunk* chunk = impl_->load(path);
    if (!chunk) return {};
    const std::size_t frameBytes =
        sizeof(std::int16_t) * static_cast<std::size_t>(impl_->mixer.settings().channels);
    return {reinterpret_cast<const std::int16_t*>(chunk->abuf), chunk->alen / frameBytes};
}

int MixerAudio::soundsWaiting() const {
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return static_cast<int>(impl_->queue.size());
}

MixSettings MixerAudio::mixSettings() const { return impl_->mixer.settings(); }

MixStats MixerAudio::mixStats() const {
    std::lock_guard<std::mutex> lock(impl_->mixing);
    return {impl_->mixer.limiter().framesLimited(), impl_->mixer.limiter().lowestGain()};
}

bool MixerAudio::hasDevice() const { return impl_->device; }
int MixerAudio::problemsReported() const {
    impl_->settle();
    std::lock_guard<std::mutex> lock(impl_->mutex);
    return impl_->problems;
}

std::unique_ptr<AudioEngine> makeMixerAudio(PathResolver resolver) {
    return std::make_unique<MixerAudio>(std::move(resolver));
}

}  // namespace engine
