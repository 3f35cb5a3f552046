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

#include "engine/Platform.h"
#include "engine/QuietStderr.h"

namespace engine {

namespace {

constexpr int kFrequencyHz = 44100;
constexpr int kOutputChannels = 2;
// About 23 ms at 44.1 kHz: short enough that a shot is heard with its flash, long enough not to
// underrun on a busy machine.
constexpr int kBufferSamples = 1024;
constexpr int kInitialMixChannels = 32;
// Every playing sound holds a channel; past this many something is looping without being
// stopped, and more channels would only hide it.
constexpr int kMaxMixChannels = 512;

// SDL_mixer's channels are process-wide, so only one backend may keep books on them.
bool deviceTaken = false;

}  // namespace

struct MixerAudio::Impl {
    struct Channel {
        int id = 0;      // the play that last started on this channel; 0 for none
        int volume = 0;  // 0..MIX_MAX_VOLUME, as asked for, whatever the mute
    };

    // Decoding a sound takes milliseconds, so sounds asked for ahead (preload) are decoded on a
    // thread of their own: neither the start nor a frame waits for them. A play waits only for its
    // own sound and only while it is still being decoded; a sound never asked for ahead is decoded
    // on that thread too, at the head of the queue. Only that thread decodes, because SDL_mixer's
    // decoders are not meant to be entered from two threads at once.
    struct Sound {
        std::string path, file;
        Mix_Chunk* chunk = nullptr;  // null: missing or undecodable, reported once, never retried
        bool ready = false;
    };

    PathResolver resolver;
    bool device = false;
    bool muted = false;
    bool channelLimitReported = false;
    int nextId = 1;
    std::vector<Channel> channels;
    std::unordered_map<std::string, std::unique_ptr<Sound>> sounds;  // the frame thread's

    std::mutex mutex;  // guards what follows and every Sound's chunk and ready
    std::condition_variable changed;
    std::deque<Sound*> queue;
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
        std::fprintf(stderr, "quorvel: %s\n", text.c_str());
    }

    // The sound of `path`, its decoding started if it is new.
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
        } else if (!platform::canStartThreads()) {
            // One thread only: decoded here, once, as it is asked for.
            sound->chunk = Mix_LoadWAV(sound->file.c_str());
            if (!sound->chunk)
                problemLocked("could not decode the sound " + sound->path + " (" + sound->file +
                              "): " + Mix_GetError());
            sound->ready = true;
        } else {
            queue.push_back(sound);
            if (!decoder.joinable()) decoder = std::thread([this] { decodeAll(); });
            changed.notify_all();
        }
        return sound;
    }

    Mix_Chunk* load(const std::string& path) {
        Sound* sound = find(path);
        std::unique_lock<std::mutex> lock(mutex);
        if (!sound->ready) {
            if (auto it = std::find(queue.begin(), queue.end(), sound); it != queue.end()) {
                queue.erase(it);
                queue.push_front(sound);
            }
            changed.wait(lock, [sound] { return sound->ready; });
        }
        return sound->chunk;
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
            Mix_Chunk* chunk = Mix_LoadWAV(sound->file.c_str());
            std::string error = chunk ? "" : Mix_GetError();
            lock.lock();
            --decoding;
            sound->chunk = chunk;
            sound->ready = true;
            if (!chunk)
                problemLocked("could not decode the sound " + sound->path + " (" + sound->file +
                              "): " + error);
            changed.notify_all();
        }
    }

    // Waits for every decoding asked for so far.
    void settle() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return queue.empty() && decoding == 0; });
    }

    void stopDecoding() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            quitting = true;
            changed.notify_all();
        }
        if (decoder.joinable()) decoder.join();
    }

    // A channel that is not playing, adding channels when all are busy; -1 at the limit.
    int freeChannel() {
        int ch = Mix_GroupAvailable(-1);
        if (ch >= 0) return ch;
        const int count = static_cast<int>(channels.size());
        if (count >= kMaxMixChannels) {
            if (!channelLimitReported) problem("more than " + std::to_string(count) + " sounds at once");
            channelLimitReported = true;
            return -1;
        }
        const int grown = std::min(count * 2, kMaxMixChannels);
        channels.resize(static_cast<size_t>(Mix_AllocateChannels(grown)));
        return Mix_GroupAvailable(-1);
    }

    // The channel still holding play `id`, or -1. A channel whose sound ended keeps its id until
    // the next play takes it, so a finished id never reaches a later sound.
    int channelOf(int id) const {
        if (id <= 0) return -1;
        for (size_t ch = 0; ch < channels.size(); ++ch)
            if (channels[ch].id == id) return static_cast<int>(ch);
        return -1;
    }
};

MixerAudio::MixerAudio(PathResolver resolver) : impl_(std::make_unique<Impl>()) {
    impl_->resolver = std::move(resolver);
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
    if (Mix_OpenAudio(kFrequencyHz, MIX_DEFAULT_FORMAT, kOutputChannels, kBufferSamples) != 0) {
        quiet.release();
        impl_->problem(std::string("no sound device could be opened (") + Mix_GetError() +
                       "); playing without sound");
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    quiet.release();
    impl_->device = true;
    deviceTaken = true;
    impl_->channels.resize(static_cast<size_t>(Mix_AllocateChannels(kInitialMixChannels)));
}

MixerAudio::~MixerAudio() {
    impl_->stopDecoding();
    if (!impl_->device) return;
    // A chunk may only be freed once no channel is mixing it.
    Mix_HaltChannel(-1);
    for (auto& [path, sound] : impl_->sounds)
        if (sound->chunk) Mix_FreeChunk(sound->chunk);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    deviceTaken = false;
}

void MixerAudio::preload(const std::string& path) { impl_->find(path); }

int MixerAudio::play(const std::string& path, bool loop, float volume) {
    const int id = impl_->nextId++;
    Mix_Chunk* chunk = impl_->load(path);
    if (!chunk) return id;
    const int ch = impl_->freeChannel();
    if (ch < 0) return id;
    const float level = std::isnan(volume) ? 0.0f : std::clamp(volume, 0.0f, 1.0f);
    const int mixVolume = static_cast<int>(std::lround(level * MIX_MAX_VOLUME));
    // The volume goes on before the sound starts, so its first samples are not mixed at the
    // previous sound's level.
    Mix_Volume(ch, impl_->muted ? 0 : mixVolume);
    if (Mix_PlayChannel(ch, chunk, loop ? -1 : 0) < 0) return id;
    impl_->channels[static_cast<size_t>(ch)] = {id, mixVolume};
    return id;
}

void MixerAudio::stop(int id) {
    const int ch = impl_->channelOf(id);
    if (ch < 0) return;
    impl_->channels[static_cast<size_t>(ch)].id = 0;
    if (Mix_Playing(ch)) Mix_HaltChannel(ch);
}

void MixerAudio::setMuted(bool muted) {
    impl_->muted = muted;
    if (!impl_->device) return;
    for (size_t ch = 0; ch < impl_->channels.size(); ++ch)
        Mix_Volume(static_cast<int>(ch), muted ? 0 : impl_->channels[ch].volume);
}

bool MixerAudio::isPlaying(int id) const {
    const int ch = impl_->channelOf(id);
    return ch >= 0 && Mix_Playing(ch) != 0;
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
