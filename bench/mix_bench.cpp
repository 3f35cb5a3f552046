// How loud the real mix gets: the game's own sounds played through the SDL_mixer backend on SDL's
// disk audio driver, which writes exactly what would go to the speakers into a file. Two runs: the
// music alone (as on the title screen), then a storm (music, rotor, rapid fire, coin bursts,
// explosions and pickups, as in a busy late run). For each: samples at 0 dBFS, the most clipped
// frames within any half second, the peak and the RMS level. Plays in real time (about 20 s).
//
//   mix_bench [--seconds S]     (the storm's length; the music alone runs 8 s)
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "engine/Audio.h"

namespace {

constexpr int kRate = 44100;
constexpr double kFrameSeconds = 1.0 / 60;

struct Levels {
    engine::MixStats limiter;
    double seconds = 0;
    long clippedSamples = 0;
    long worstHalfSecond = 0;  // clipped frames
    double peakDb = -200, rmsDb = -200;
};

Levels measure(const std::string& file) {
    // The driver writes the device's format as it is: interleaved 16-bit stereo.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    std::vector<std::int16_t> s(static_cast<std::size_t>(in.tellg()) / 2);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(s.data()), static_cast<std::streamsize>(s.size() * 2));
    Levels l;
    const std::size_t frames = s.size() / 2;
    std::vector<int> clippedFrame(frames, 0);
    double sum = 0;
    int peak = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const int v = std::abs(static_cast<int>(s[i]));
        peak = std::max(peak, v);
        sum += static_cast<double>(s[i]) * s[i];
        if (v >= 32767) {
            ++l.clippedSamples;
            clippedFrame[i / 2] = 1;
        }
    }
    long window = 0;
    for (std::size_t f = 0; f < frames; ++f) {
        window += clippedFrame[f];
        if (f >= kRate / 2) window -= clippedFrame[f - kRate / 2];
        l.worstHalfSecond = std::max(l.worstHalfSecond, window);
    }
    if (peak > 0) l.peakDb = 20 * std::log10(peak / 32768.0);
    if (sum > 0) l.rmsDb = 10 * std::log10(sum / static_cast<double>(s.size()) / (32768.0 * 32768.0));
    return l;
}

// One run of `seconds`, calling `frame(n)` once every 1/60 s of real time, written to `file`.
template <class Frame>
Levels run(const std::string& file, double seconds, Frame frame) {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    engine::MixStats stats;
    {
        engine::MixerAudio audio([](const std::string& path) {
            return std::string(ENGINE_SOURCE_ASSETS_DIR "/GRAPHICS/") + path;
        });
        if (!audio.hasDevice()) {
            std::printf("no disk audio device\n");
            std::exit(1);
        }
        for (const char* p : {"SOUNDS/zombies_horde.mp3", "SOUNDS/fan.mp3", "SOUNDS/bullet_fire.mp3",
                              "SOUNDS/coin.mp3", "SOUNDS/explode.mp3", "SOUNDS/carnage.mp3",
                              "SOUNDS/pick.mp3", "SOUNDS/bullet_receive.mp3", "SOUNDS/missile_launch.mp3"})
            audio.preload(p);
        audio.problemsReported();  // waits for the decoding, so the run starts on time
        const auto start = std::chrono::steady_clock::now();
        const int frames = static_cast<int>(seconds / kFrameSeconds);
        for (int n = 0; n < frames; ++n) {
            frame(audio, n);
            std::this_thread::sleep_until(start + std::chrono::duration<double>((n + 1) * kFrameSeconds));
        }
        stats = audio.mixStats();
    }
    Levels l = measure(file);
    l.limiter = stats;
    l.seconds = seconds;
    return l;
}

void print(const char* what, const Levels& l) {
    std::printf(
        "%-12s clipped samples %7ld, worst half second %5ld clipped frames, peak %6.1f dBFS, RMS %6.1f "
        "dBFS\n",
        what, l.clippedSamples, l.worstHalfSecond, l.peakDb, l.rmsDb);
    std::printf("%-12s limiter: turned down %.1f %% of the time, by at most %.1f dB\n", "",
                100.0 * l.limiter.framesLimited / (l.seconds * kRate),
                -20 * std::log10(l.limiter.lowestGain));
}

}  // namespace

int main(int argc, char** argv) {
    double stormSeconds = 12;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--seconds")) stormSeconds = std::atof(argv[i + 1]);
    const std::string dir =
        (std::filesystem::temp_directory_path() / ("quorvel-mix-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);

    const Levels music = run(dir + "/music.raw", 8, [](engine::AudioEngine& a, int n) {
        if (n == 0) a.play("SOUNDS/zombies_horde.mp3", true, 1.0f);
    });
    // Frame counts at 60 frames a second: fire every 6 frames (the game's 0.1 s), a burst of eight
    // coins over four frames every second, pickups, hits and explosions in between.
    const Levels storm = run(dir + "/storm.raw", stormSeconds, [](engine::AudioEngine& a, int n) {
        if (n == 0) {
            a.play("SOUNDS/zombies_horde.mp3", true, 1.0f);
            a.play("SOUNDS/fan.mp3", true, 0.5f);
        }
        if (n % 6 == 0) a.play("SOUNDS/bullet_fire.mp3", false, 1.0f);
        if (n % 60 < 4)
            for (int c = 0; c < 2; ++c) a.play("SOUNDS/coin.mp3", false, 1.0f);
        if (n % 45 == 10) a.play("SOUNDS/pick.mp3", false, 1.0f);
        if (n % 90 == 30) {
            a.play("SOUNDS/explode.mp3", false, 1.0f);
            a.play("SOUNDS/carnage.mp3", false, 1.0f);
        }
        if (n % 120 == 50) a.play("SOUNDS/missile_launch.mp3", false, 1.0f);
        if (n % 75 == 20) a.play("SOUNDS/bullet_receive.mp3", false, 1.0f);
    });
    std::filesystem::remove_all(dir);
    print("music alone", music);
    print("storm", storm);
    std::printf("storm RMS minus music RMS: %.1f dB\n", storm.rmsDb - music.rmsDb);
    return 0;
}
