// What the player hears of a run: the game's own sounds, decoded by the real backend, mixed by the
// recording device exactly as the real backend mixes them, against the device's clock.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/Audio.h"
#include "tests/support/Autopilot.h"
#include "tests/support/GameFixture.h"

namespace {

struct Heard {
    long clipped = 0;  // samples at full scale
    double rmsDb = -200;
};

Heard listen(const std::vector<std::int16_t>& pcm, std::size_t from = 0) {
    Heard h;
    double sum = 0;
    for (std::size_t i = from; i < pcm.size(); ++i) {
        if (pcm[i] >= 32767 || pcm[i] <= -32767) ++h.clipped;
        sum += static_cast<double>(pcm[i]) * pcm[i];
    }
    if (sum > 0)
        h.rmsDb = 10 * std::log10(sum / static_cast<double>(pcm.size() - from) / (32768.0 * 32768.0));
    return h;
}

// A run flown by the autopilot for `seconds`, heard with `settings`; `menu` gets five seconds of
// the main menu (the music and the rotor) and the result is the run's.
Heard hearRun(engine::MixerAudio& decoder, const engine::MixSettings& settings, double seconds, Heard* menu) {
    auto device = gametest::makeDevice(gametest::headless());
    gametest::skipLessons(*device);
    engine::testing::RecordingAudio& audio = device->recordingAudio();
    audio.mixWith([&decoder](const std::string& path) { return decoder.samples(path); },
                  [&device] { return device->time(); }, settings);
    gametest::launchToMenu(*device);
    const std::size_t menuFrom = audio.mixed().size();
    device->advance(5);
    const std::size_t runFrom = audio.mixed().size();
    *menu = listen(std::vector<std::int16_t>(audio.mixed().begin() + static_cast<std::ptrdiff_t>(menuFrom),
                                             audio.mixed().end()));
    gametest::Autopilot pilot(*device);
    EXPECT_TRUE(pilot.tapPlay());
    pilot.play(seconds);
    return listen(audio.mixed(), runFrom);
}

}  // namespace

TEST(MixTest, ARunNeverClipsAndStandsAsFarAboveTheMenuAsItDid) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::MixerAudio decoder(
        [](const std::string& path) { return std::string(ENGINE_SOURCE_ASSETS_DIR "/GRAPHICS/") + path; });
    if (!decoder.hasDevice()) GTEST_SKIP() << "SDL's dummy audio driver is not available";
    // The mix as it was: every copy at full level, no limiter.
    engine::MixSettings plain = decoder.mixSettings();
    plain.headroom = 1;
    plain.maxCopies = 1000;
    plain.mergeSeconds = 0;
    plain.limit = false;

    constexpr double kSeconds = 60;
    Heard plainMenu, menu;
    const Heard plainRun = hearRun(decoder, plain, kSeconds, &plainMenu);
    const Heard run = hearRun(decoder, decoder.mixSettings(), kSeconds, &menu);
    std::printf(
        "the run as it was: %ld clipped samples, %.1f dBFS RMS, the menu %.1f dBFS; now: %ld, %.1f, "
        "%.1f\n",
        plainRun.clipped, plainRun.rmsDb, plainMenu.rmsDb, run.clipped, run.rmsDb, menu.rmsDb);
    EXPECT_GT(plainRun.clipped, 0);  // the run is a busy one
    EXPECT_EQ(run.clipped, 0);
    EXPECT_NEAR(run.rmsDb - menu.rmsDb, plainRun.rmsDb - plainMenu.rmsDb, 1.5);
}
