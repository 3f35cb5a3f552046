#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "engine/Audio.h"
#include "engine/testing/RecordingAudio.h"

namespace fs = std::filesystem;
using engine::MixerAudio;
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
    ::testing::internal::CaptureStderr();
    std::vector<int> ids;
    audio_->preload("SOUNDS/missing.mp3");
    for (int i = 0; i < 2; ++i) {
        ids.push_back(audio_->play("SOUNDS/missing.mp3", false, 1.0f));
        ids.push_back(audio_->play("SOUNDS/broken.wav", true, 1.0f));
    }
    ids.push_back(audio_->play("SOUNDS/long.wav", false, 1.0f));

    const std::string printed = ::testing::internal::GetCapturedStderr();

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

    ::testing::internal::CaptureStderr();
    {
        MixerAudio second([](const std::string&) { return std::string(); });
        EXPECT_FALSE(second.hasDevice());
        EXPECT_GT(second.play("SOUNDS/long.wav", true, 1.0f), 0);
    }
    const std::string printed = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(printed.find("second audio engine"), std::string::npos) << printed;
    EXPECT_TRUE(audio_->isPlaying(music));  // the first keeps its channels
}

}  // namespace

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
