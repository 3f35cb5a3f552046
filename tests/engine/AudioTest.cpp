#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Audio.h"
#include "engine/Limiter.h"
#include "engine/SoundMixer.h"
#include "engine/testing/LogRecorder.h"
#include "engine/testing/RecordingAudio.h"

namespace fs = std::filesystem;
using engine::Limiter;
using engine::MixerAudio;
using engine::MixSettings;
using engine::SoundMixer;
using engine::testing::AudioEvent;
using engine::testing::RecordingAudio;

namespace {

// ---- the recording backend ----

TEST(RecordingAudioTest, LogsEveryCallWithFreshIds) {
    RecordingAudio audio;
    audio.preload("SOUNDS/coin.mp3");
    const int music = audio.play("SOUNDS/music.mp3", true, 0.5f);
    const int coin = audio.play("SOUNDS/coin.mp3", false, 1.0f);
    audio.stop(music);
    audio.stop(12345);
    const int again = audio.play("SOUNDS/music.mp3", true, 0.25f);

    EXPECT_GT(music, 0);
    EXPECT_GT(coin, music);
    EXPECT_GT(again, coin);
    const std::vector<AudioEvent> expected = {
        {AudioEvent::Preload, "SOUNDS/coin.mp3", false, 0, 0},
        {AudioEvent::Play, "SOUNDS/music.mp3", true, 0.5f, music},
        {AudioEvent::Play, "SOUNDS/coin.mp3", false, 1.0f, coin},
        {AudioEvent::Stop, "SOUNDS/music.mp3", false, 0, music},
        {AudioEvent::Stop, "", false, 0, 12345},
        {AudioEvent::Play, "SOUNDS/music.mp3", true, 0.25f, again},
    };
    EXPECT_EQ(audio.events(), expected);
    EXPECT_EQ(audio.countPlays("SOUNDS/music.mp3"), 2);
    EXPECT_EQ(audio.countPlays("SOUNDS/coin.mp3"), 1);
}

TEST(RecordingAudioTest, OnlyLoopsNotStoppedArePlaying) {
    RecordingAudio audio;
    const int a = audio.play("SOUNDS/rotor.mp3", true, 1);
    const int b = audio.play("SOUNDS/rotor.mp3", true, 1);
    audio.play("SOUNDS/shot.mp3", false, 1);
    EXPECT_TRUE(audio.isPlaying("SOUNDS/rotor.mp3"));
    EXPECT_FALSE(audio.isPlaying("SOUNDS/shot.mp3"));

    audio.stop(a);
    EXPECT_TRUE(audio.isPlaying("SOUNDS/rotor.mp3"));  // b still runs

    // Clearing the log forgets the calls, not the sounds.
    audio.clear();
    EXPECT_TRUE(audio.events().empty());
    EXPECT_EQ(audio.countPlays("SOUNDS/rotor.mp3"), 0);
    EXPECT_TRUE(audio.isPlaying("SOUNDS/rotor.mp3"));
    audio.stop(b);
    EXPECT_FALSE(audio.isPlaying("SOUNDS/rotor.mp3"));
    ASSERT_EQ(audio.events().size(), 1u);
    EXPECT_EQ(audio.events()[0], (AudioEvent{AudioEvent::Stop, "SOUNDS/rotor.mp3", false, 0, b}));
    EXPECT_GT(audio.play("SOUNDS/rotor.mp3", true, 1), b);  // ids go on after a clear
}

// ---- the output limiter ----

// Stereo signals as functions of the frame: the right channel is the left at -0.5, so a gain that
// is not shared by both channels shows as a change of their ratio.
struct LimiterCase {
    const char* name;
    std::function<float(int)> left;
    bool untouched;  // at or under the ceiling throughout: must come out exactly as it went in
};

TEST(LimiterTest, NothingPassesTheCeilingAndQuietSoundPassesUntouched) {
    constexpr float kTwoPi = 6.2831853f;
    auto tone = [=](float amplitude, float hz) {
        return [=](int f) { return amplitude * std::sin(kTwoPi * hz * f / 44100.0f); };
    };
    std::uint32_t seed = 12345;
    std::vector<float> noise(44100);
    for (float& n : noise) n = 2.0f * ((seed = seed * 1664525u + 1013904223u) / 4294967296.0f * 2 - 1);
    const std::vector<LimiterCase> cases = {
        {"silence", [](int) { return 0.0f; }, true},
        {"a tone just under the ceiling", tone(0.89f, 440), true},
        {"a tone at four times full scale", tone(4.0f, 440), false},
        {"a lone spike of ten times full scale in quiet",
         [=](int f) { return f == 5000 ? 10.0f : tone(0.1f, 220)(f); }, false},
        {"steps between quiet and loud", [](int f) { return (f / 2000) % 2 ? 3.0f : 0.2f; }, false},
        {"noise at twice full scale", [&noise](int f) { return noise[static_cast<size_t>(f)]; }, false},
    };
    const engine::LimiterSettings settings;
    constexpr int kFrames = 44100;
    constexpr float kRounding = 1e-6f;
    for (const LimiterCase& c : cases) {
        SCOPED_TRACE(c.name);
        Limiter limiter(settings);
        std::vector<float> in(2 * kFrames), out;
        for (int f = 0; f < kFrames; ++f) {
            in[2 * f] = c.left(f);
            in[2 * f + 1] = -0.5f * c.left(f);
        }
        out = in;
        // In uneven pieces, as audio callbacks come.
        for (int done = 0, piece = 1; done < kFrames; done += piece, piece = piece * 3 % 1500 + 1)
            limiter.process(out.data() + 2 * done, std::min(piece, kFrames - done));

        const int delay = limiter.lookaheadFrames();
        float loudest = 0;
        int unlinked = 0, changed = 0;
        for (int f = delay; f < kFrames; ++f) {
            const float l = out[2 * f], r = out[2 * f + 1];
            loudest = std::max({loudest, std::fabs(l), std::fabs(r)});
            if (std::fabs(r + 0.5f * l) > kRounding) ++unlinked;
            if (l != in[2 * (f - delay)] || r != in[2 * (f - delay) + 1]) ++changed;
        }
        EXPECT_LE(loudest, settings.ceiling + kRounding);
        EXPECT_EQ(unlinked, 0);
        if (c.untouched) {
            EXPECT_EQ(changed, 0);
            EXPECT_EQ(limiter.framesLimited(), 0);
        } else {
            EXPECT_GT(limiter.framesLimited(), 0);
        }
    }
}

TEST(LimiterTest, APeakHoldsTheLevelDownOnlyForAMoment) {
    // One loud frame (-15 dB of limiting) in a quiet tone: the tone is turned down around it, is
    // back within 5 % (0.4 dB) after a quarter of a second and untouched within three quarters
    // (the release's time constant is 80 ms).
    Limiter limiter;
    constexpr int kFrames = 44100;
    std::vector<float> in(2 * kFrames);
    for (int f = 0; f < kFrames; ++f) in[2 * f] = in[2 * f + 1] = 0.3f * std::sin(0.05f * f);
    in[2 * 1000] = 5.0f;
    std::vector<float> out = in;
    limiter.process(out.data(), kFrames);
    const int delay = limiter.lookaheadFrames();
    int lastChanged = -1;
    for (int f = delay; f < kFrames; ++f)
        if (out[2 * f] != in[2 * (f - delay)]) lastChanged = f - delay;
    EXPECT_GT(lastChanged, 1000);
    EXPECT_LT(lastChanged, 1000 + 44100 * 3 / 4);
    for (int f = 1000 + 44100 / 4; f < kFrames - delay; ++f)
        ASSERT_NEAR(out[2 * (f + delay)], in[2 * f], 0.05f * 0.3f) << f;
    // Before the peak the gain falls over the look-ahead only, not earlier.
    for (int f = delay; f < 1000 - delay; ++f) EXPECT_EQ(out[2 * f], in[2 * (f - delay)]) << f;
}

// ---- the mixer ----

// A second of a constant level, stereo: what a voice adds is easy to read off.
std::vector<std::int16_t> constantSound(std::int16_t level, int frames = 44100) {
    return std::vector<std::int16_t>(2 * static_cast<size_t>(frames), level);
}

engine::SoundSamples samplesOf(const std::vector<std::int16_t>& pcm) { return {pcm.data(), pcm.size() / 2}; }

void mixFor(SoundMixer& mixer, double seconds, std::vector<std::int16_t>* out = nullptr) {
    const int frames = static_cast<int>(seconds * mixer.settings().sampleRate);
    std::vector<std::int16_t> buffer(2 * static_cast<size_t>(frames), 0);
    mixer.mix(buffer.data(), frames);
    if (out) *out = buffer;
}

TEST(SoundMixerTest, CopiesOfOneEffectAreCappedButLoopsAndOtherSoundsAreNot) {
    const auto shot = constantSound(1000);
    const auto coin = constantSound(1000);
    SoundMixer mixer;
    const int cap = mixer.settings().maxCopies;
    // Rapid fire: a copy every 50 ms. Each new one past the cap pushes out the oldest.
    std::vector<int> shots;
    for (int i = 0; i < cap + 3; ++i) {
        shots.push_back(100 + i);
        EXPECT_EQ(mixer.start(shots.back(), "shot", samplesOf(shot), false, 1.0f),
                  SoundMixer::Start::Playing);
        mixFor(mixer, 0.05);
    }
    for (size_t i = 0; i < shots.size(); ++i)
        EXPECT_EQ(mixer.playing(shots[i]), i + cap >= shots.size()) << i;

    // A burst: copies asked for within a few milliseconds are heard as one.
    EXPECT_EQ(mixer.start(1, "coin", samplesOf(coin), false, 0.5f), SoundMixer::Start::Playing);
    EXPECT_EQ(mixer.start(2, "coin", samplesOf(coin), false, 1.0f), SoundMixer::Start::Merged);
    EXPECT_FALSE(mixer.playing(2));
    // Loops of the same sound all play.
    for (int id = 10; id < 20; ++id) mixer.start(id, "shot", samplesOf(shot), true, 0.1f);
    for (int id = 10; id < 20; ++id) EXPECT_TRUE(mixer.playing(id)) << id;
    for (int i = 0; i < cap; ++i) EXPECT_TRUE(mixer.playing(shots[shots.size() - 1 - i])) << i;
    EXPECT_EQ(mixer.voices(), cap + 1 + 10);
}

TEST(SoundMixerTest, EveryVoiceIsMixedAtTheHeadroomAndAPushedOutCopyFades) {
    MixSettings settings;
    settings.maxCopies = 1;
    SoundMixer mixer(settings);
    const auto a = constantSound(8000), b = constantSound(4000);
    // The merged copy is louder, so the voice it joined takes its volume: 8000 at full volume.
    mixer.start(1, "a", samplesOf(a), false, 0.25f);
    mixer.start(2, "a", samplesOf(a), false, 1.0f);
    mixer.start(3, "b", samplesOf(b), true, 0.5f);
    std::vector<std::int16_t> out;
    mixFor(mixer, 0.1, &out);
    const float expected = (8000 * 1.0f + 4000 * 0.5f) * settings.headroom;
    EXPECT_NEAR(out[out.size() - 2], expected, 1);
    EXPECT_NEAR(out.back(), expected, 1);

    // Another copy of "a" pushes the first out over the fade, without a jump.
    mixer.start(4, "a", samplesOf(a), false, 0.0f);
    mixFor(mixer, 0.1, &out);
    EXPECT_FALSE(mixer.playing(1));
    const int delay = mixer.limiter().lookaheadFrames();
    int biggestStep = 0;
    for (size_t i = 2; i < out.size(); i += 2)
        biggestStep = std::max(biggestStep, std::abs(out[i] - out[i - 2]));
    EXPECT_LT(biggestStep, 8000 * settings.headroom / (settings.fadeSeconds * 44100) + 2) << delay;
    EXPECT_NEAR(out.back(), 4000 * 0.5f * settings.headroom, 1);

    mixer.setMuted(true);
    mixFor(mixer, 0.1, &out);
    EXPECT_EQ(out.back(), 0);
    EXPECT_TRUE(mixer.playing(3));
}

// ---- the SDL_mixer backend, on SDL's dummy audio driver ----

// A mono 16-bit PCM WAV of a square wave.
void writeWav(const std::string& path, int sampleRate, int samples) {
    std::string bytes;
    const auto put = [&](std::uint32_t v, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
    };
    const std::uint32_t dataBytes = static_cast<std::uint32_t>(samples) * 2;
    bytes += "RIFF";
    put(36 + dataBytes, 4);
    bytes += "WAVEfmt ";
    put(16, 4);                                          // fmt chunk size
    put(1, 2);                                           // PCM
    put(1, 2);                                           // channels
    put(static_cast<std::uint32_t>(sampleRate), 4);      // samples per second
    put(static_cast<std::uint32_t>(sampleRate) * 2, 4);  // bytes per second
    put(2, 2);                                           // bytes per frame
    put(16, 2);                                          // bits per sample
    bytes += "data";
    put(dataBytes, 4);
    for (int i = 0; i < samples; ++i) put((i / 50) % 2 ? 0x2000u : 0xe000u, 2);
    std::ofstream(path, std::ios::binary) << bytes;
}

class MixerAudioTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }

    void SetUp() override {
        char pattern[] = "/tmp/quorvel-audio-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        writeWav(dir_ + "/long.wav", 22050, 22050 * 5);  // 5 s: outlasts every test
        writeWav(dir_ + "/blip.wav", 22050, 100);        // about 5 ms
        std::ofstream(dir_ + "/broken.wav") << "RIFF but nothing a decoder could use";
        audio_ = std::make_unique<MixerAudio>([dir = dir_](const std::string& path) {
            const std::string file = dir + "/" + fs::path(path).filename().string();
            return fs::exists(file) ? file : std::string();
        });
        if (!audio_->hasDevice()) GTEST_SKIP() << "SDL's dummy audio driver is not available";
    }
    void TearDown() override {
        audio_.reset();
        fs::remove_all(dir_);
    }

    std::string dir_;
    std::unique_ptr<MixerAudio> audio_;
};

TEST_F(MixerAudioTest, StopHaltsOnlyTheSoundItNames) {
    MixerAudio& audio = *audio_;
    audio.preload("SOUNDS/long.wav");
    const int loop = audio.play("SOUNDS/long.wav", true, 0.8f);
    const int shot = audio.play("SOUNDS/long.wav", false, 1.0f);
    EXPECT_GT(loop, 0);
    EXPECT_GT(shot, loop);
    EXPECT_TRUE(audio.isPlaying(loop));
    EXPECT_TRUE(audio.isPlaying(shot));

    audio.stop(loop);
    EXPECT_FALSE(audio.isPlaying(loop));
    EXPECT_TRUE(audio.isPlaying(shot));

    // The next sound takes the freed channel; the old id must not reach it.
    const int next = audio.play("SOUNDS/long.wav", true, 0.5f);
    EXPECT_GT(next, shot);
    for (int stale : {loop, 0, -3, next + 1000}) audio.stop(stale);
    EXPECT_TRUE(audio.isPlaying(next));
    EXPECT_TRUE(audio.isPlaying(shot));
    EXPECT_EQ(audio.problemsReported(), 0);
}

TEST_F(MixerAudioTest, AFinishedIdDoesNotReachTheNextSound) {
    MixerAudio& audio = *audio_;
    const int blip = audio.play("SOUNDS/blip.wav", false, 1.0f);
    // The dummy driver mixes in real time; a few milliseconds of sound end well inside this.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (audio.isPlaying(blip) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_FALSE(audio.isPlaying(blip));

    const int music = audio.play("SOUNDS/long.wav", true, 1.0f);
    audio.stop(blip);
    EXPECT_TRUE(audio.isPlaying(music));
}

TEST_F(MixerAudioTest, ManySoundsAtOnceEachGetAChannel) {
    std::vector<int> ids;
    for (int i = 0; i < 70; ++i) ids.push_back(audio_->play("SOUNDS/long.wav", true, 0.1f));
    for (int id : ids) EXPECT_TRUE(audio_->isPlaying(id)) << id;
    for (int id : ids) audio_->stop(id);
    for (int id : ids) EXPECT_FALSE(audio_->isPlaying(id)) << id;
}

TEST_F(MixerAudioTest, MissingAndBrokenFilesAreReportedOnceAndStillGetIds) {
    engine::testing::LogRecorder log;
    std::vector<int> ids;
    audio_->preload("SOUNDS/missing.mp3");
    for (int i = 0; i < 2; ++i) {
        ids.push_back(audio_->play("SOUNDS/missing.mp3", false, 1.0f));
        ids.push_back(audio_->play("SOUNDS/broken.wav", true, 1.0f));
    }
    ids.push_back(audio_->play("SOUNDS/long.wav", false, 1.0f));
    EXPECT_EQ(audio_->problemsReported(), 2);  // waits for the decoding
    const std::string printed = log.text();

    for (size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(ids[i], ids[0] + static_cast<int>(i));
        EXPECT_EQ(audio_->isPlaying(ids[i]), i + 1 == ids.size()) << i;
    }
    EXPECT_EQ(audio_->problemsReported(), 2) << printed;
    for (const std::string path : {"SOUNDS/missing.mp3", "SOUNDS/broken.wav"}) {
        const size_t first = printed.find(path);
        EXPECT_NE(first, std::string::npos) << printed;
        EXPECT_EQ(printed.find(path, first + 1), std::string::npos) << printed;
    }
}

TEST_F(MixerAudioTest, MutedPlaysStillRunAndASecondEngineIsSilent) {
    audio_->setMuted(true);
    const int music = audio_->play("SOUNDS/long.wav", true, 1.0f);
    EXPECT_TRUE(audio_->isPlaying(music));  // so that it is heard once unmuted
    audio_->setMuted(false);
    EXPECT_TRUE(audio_->isPlaying(music));

    engine::testing::LogRecorder log;
    {
        MixerAudio second([](const std::string&) { return std::string(); });
        EXPECT_FALSE(second.hasDevice());
        EXPECT_GT(second.play("SOUNDS/long.wav", true, 1.0f), 0);
    }
    EXPECT_EQ(log.count("second audio engine"), 1) << log.text();
    EXPECT_TRUE(audio_->isPlaying(music));  // the first keeps its channels
}

}  // namespace

// The splash preloads every sound of the game before its first frame; decoding them then would
// take the processor from that frame. They wait until it has been shown, or until a play needs one.
TEST_F(MixerAudioTest, DecodingAheadWaitsForTheFirstFrameOrAPlay) {
    for (const char* path : {"SOUNDS/long.wav", "SOUNDS/blip.wav", "SOUNDS/broken.wav"})
        audio_->preload(path);
    // However long the first frame takes.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(audio_->soundsWaiting(), 3);
    engine::testing::LogRecorder log;
    audio_->frameShown();
    EXPECT_EQ(audio_->problemsReported(), 1);  // waits for the decoding: broken.wav
    EXPECT_EQ(log.count("SOUNDS/broken.wav"), 1) << log.text();
    EXPECT_EQ(audio_->soundsWaiting(), 0);

    // A second engine, whose first play comes before any frame.
    audio_.reset();
    MixerAudio audio(
        [dir = dir_](const std::string& path) { return dir + "/" + fs::path(path).filename().string(); });
    audio.preload("SOUNDS/long.wav");
    audio.preload("SOUNDS/blip.wav");
    EXPECT_TRUE(audio.isPlaying(audio.play("SOUNDS/blip.wav", true, 1.0f)));
    EXPECT_EQ(audio.problemsReported(), 0);
    EXPECT_EQ(audio.soundsWaiting(), 0);
}

// Preloads are decoded in the background: a play straight after its preload (with many others
// still queued) plays at once, and an engine closed while sounds are still being decoded goes
// cleanly (the sanitizer build checks nothing leaks or is touched after it is freed).
TEST_F(MixerAudioTest, PreloadsDecodeInTheBackgroundPlayWhenAskedAndCloseCleanly) {
    const int count = 24;
    auto path = [](int i) { return "SOUNDS/s" + std::to_string(i) + ".wav"; };
    for (int i = 0; i < count; ++i) writeWav(dir_ + "/s" + std::to_string(i) + ".wav", 44100, 44100 * 3);
    for (int round = 0; round < 2; ++round)
        for (int i = 0; i < count; ++i) audio_->preload(path(i));
    const int middle = audio_->play(path(count / 2), false, 1.0f);
    EXPECT_TRUE(audio_->isPlaying(middle));
    audio_.reset();
}

// ---- the game's own sounds, decoded by the real backend and mixed through the recording one ----

namespace {

// A busy late run at 60 frames a second: rapid fire (every 0.1 s), a burst of eight coins over
// four frames every second, pickups, hits and explosions, over the music and the rotor. A cue
// plays `copies` times in each frame n with from <= n % every < from + span (once at `from`
// when every is 0).
struct Cue {
    const char* path;
    bool loop;
    float volume;
    int every, from, span, copies;
};
const Cue kStorm[] = {
    {"SOUNDS/zombies_horde.mp3", true, 1.0f, 0, 0, 1, 1},
    {"SOUNDS/fan.mp3", true, 0.5f, 0, 0, 1, 1},
    {"SOUNDS/bullet_fire.mp3", false, 1.0f, 6, 0, 1, 1},
    {"SOUNDS/coin.mp3", false, 1.0f, 60, 0, 4, 2},
    {"SOUNDS/pick.mp3", false, 1.0f, 45, 10, 1, 1},
    {"SOUNDS/explode.mp3", false, 1.0f, 90, 30, 1, 1},
    {"SOUNDS/carnage.mp3", false, 1.0f, 90, 30, 1, 1},
    {"SOUNDS/missile_launch.mp3", false, 1.0f, 120, 50, 1, 1},
    {"SOUNDS/bullet_receive.mp3", false, 1.0f, 75, 20, 1, 1},
};

// The worst moment there can be, twice a second: every effect of the game starting in the same
// frame, over the music and the rotor.
const Cue kEverythingAtOnce[] = {
    {"SOUNDS/zombies_horde.mp3", true, 1.0f, 0, 0, 1, 1},
    {"SOUNDS/fan.mp3", true, 0.5f, 0, 0, 1, 1},
    {"SOUNDS/bullet_fire.mp3", false, 1.0f, 30, 0, 1, 1},
    {"SOUNDS/bullet_receive.mp3", false, 1.0f, 30, 0, 1, 1},
    {"SOUNDS/carnage.mp3", false, 1.0f, 30, 0, 1, 1},
    {"SOUNDS/change_weapon.mp3", false, 1.0f, 30, 0, 1, 1},
    {"SOUNDS/coin.mp3", false, 1.0f, 30, 0, 1, 1},
    {"SOUNDS/explode.mp3", false, 1.0f, 30, 0, 1, 1},
    {"SOUNDS/frict.mp3", false, 1.0f, 30, 0, 1, 1},
    {"SOUNDS/missile_launch.mp3", false, 1.0f, 30, 0, 1, 1},
    {"SOUNDS/new_high_score.mp3", false, 1.0f, 30, 0, 1, 1},
    {"SOUNDS/notice.mp3", false, 1.0f, 30, 0, 1, 1},
    {"SOUNDS/pick.mp3", false, 1.0f, 30, 0, 1, 1},
    {"SOUNDS/punishment.mp3", false, 1.0f, 30, 0, 1, 1},
    {"SOUNDS/purchased.mp3", false, 1.0f, 30, 0, 1, 1},
    {"SOUNDS/select_heli.mp3", false, 1.0f, 30, 0, 1, 1},
    {"SOUNDS/select_off.mp3", false, 1.0f, 30, 0, 1, 1},
    {"SOUNDS/select_on.mp3", false, 1.0f, 30, 0, 1, 1},
};

struct Heard {
    long clipped = 0;  // samples at full scale
    double rmsDb = -200;
};

Heard listen(const std::vector<std::int16_t>& pcm) {
    Heard h;
    double sum = 0;
    for (std::int16_t s : pcm) {
        if (s >= 32767 || s <= -32767) ++h.clipped;
        sum += static_cast<double>(s) * s;
    }
    if (sum > 0) h.rmsDb = 10 * std::log10(sum / static_cast<double>(pcm.size()) / (32768.0 * 32768.0));
    return h;
}

class GameSoundsMixTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_AUDIODRIVER", "dummy", 1); }
    void SetUp() override {
        decoder_ = std::make_unique<MixerAudio>([](const std::string& path) {
            return std::string(ENGINE_SOURCE_ASSETS_DIR "/GRAPHICS/") + path;
        });
        if (!decoder_->hasDevice()) GTEST_SKIP() << "SDL's dummy audio driver is not available";
    }

    // What the player hears of `seconds` of the cues, mixed with `settings`.
    Heard play(const std::vector<Cue>& cues, double seconds, const MixSettings& settings,
               engine::MixStats* limiter = nullptr) {
        RecordingAudio audio;
        double now = 0;
        audio.mixWith([this](const std::string& path) { return decoder_->samples(path); },
                      [&now] { return now; }, settings);
        const int frames = static_cast<int>(seconds * 60);
        for (int n = 0; n < frames; ++n, now = n / 60.0)
            for (const Cue& c : cues) {
                const bool due =
                    c.every ? n % c.every >= c.from && n % c.every < c.from + c.span : n == c.from;
                for (int i = 0; due && i < c.copies; ++i) audio.play(c.path, c.loop, c.volume);
            }
        const Heard heard = listen(audio.mixed());
        if (limiter)
            *limiter = {audio.mixer()->limiter().framesLimited(), audio.mixer()->limiter().lowestGain()};
        return heard;
    }

    std::unique_ptr<MixerAudio> decoder_;
};

}  // namespace

TEST_F(GameSoundsMixTest, EveryEffectAtOnceNeverClipsThanksToTheLimiter) {
    const std::vector<Cue> pile(std::begin(kEverythingAtOnce), std::end(kEverythingAtOnce));
    MixSettings unlimited = decoder_->mixSettings();
    unlimited.limit = false;
    engine::MixStats limiter;
    // Headroom and the copy cap are not enough for this; the limiter is.
    EXPECT_GT(play(pile, 5, unlimited).clipped, 100);
    EXPECT_EQ(play(pile, 5, decoder_->mixSettings(), &limiter).clipped, 0);
    EXPECT_LT(limiter.lowestGain, 1.0f);
}

TEST_F(GameSoundsMixTest, AStormOfEffectsNeverClipsAndKeepsTheMusicAndEffectsLevels) {
    constexpr double kSeconds = 10;
    const std::vector<Cue> storm(std::begin(kStorm), std::end(kStorm));
    const std::vector<Cue> music(storm.begin(), storm.begin() + 1);
    // The mix as it was: every copy at full level, no limiter.
    MixSettings plain = decoder_->mixSettings();
    plain.headroom = 1;
    plain.maxCopies = 1000;
    plain.mergeSeconds = 0;
    plain.limit = false;

    const Heard plainStorm = play(storm, kSeconds, plain);
    const Heard plainMusic = play(music, kSeconds, plain);
    engine::MixStats limiter;
    const Heard stormHeard = play(storm, kSeconds, decoder_->mixSettings(), &limiter);
    const Heard musicHeard = play(music, kSeconds, decoder_->mixSettings());

    // The storm is one: without the mix's care it clips.
    EXPECT_GT(plainStorm.clipped, 10000);
    EXPECT_EQ(plainMusic.clipped, 0);
    EXPECT_EQ(stormHeard.clipped, 0);
    EXPECT_EQ(musicHeard.clipped, 0);
    // The headroom does most of the work: the limiter holds down the odd peak, briefly and by
    // little, rather than pumping the whole storm.
    EXPECT_LT(limiter.framesLimited, 0.1 * kSeconds * decoder_->mixSettings().sampleRate);
    EXPECT_GT(limiter.lowestGain, 0.7f);  // -3 dB
    // The music alone is the headroom quieter, and the storm stands about as far above the music
    // as it did: within 2.5 dB, the most of which is the burst of eight coins no longer piling up
    // into one sound 18 dB louder than a coin.
    EXPECT_NEAR(musicHeard.rmsDb - plainMusic.rmsDb, 20 * std::log10(MixSettings{}.headroom), 0.1);
    EXPECT_NEAR(stormHeard.rmsDb - musicHeard.rmsDb, plainStorm.rmsDb - plainMusic.rmsDb, 2.5)
        << "plain: storm " << plainStorm.rmsDb << " dBFS, music " << plainMusic.rmsDb
        << " dBFS; mixed: storm " << stormHeard.rmsDb << ", music " << musicHeard.rmsDb;
}
