// The game loaded again inside a living app, where the audio engine and its loops live on.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "engine/KeyValueStore.h"
#include "tests/game/GameFixture.h"

namespace {
// Looped sounds started and never stopped, by path.
std::map<std::string, int> loopsPlaying(const engine::testing::Device& device) {
    std::map<int, std::string> playing;
    for (const auto& e : device.audio()) {
        if (e.kind == engine::testing::AudioEvent::Play && e.loop) playing[e.id] = e.path;
        if (e.kind == engine::testing::AudioEvent::Stop) playing.erase(e.id);
    }
    std::map<std::string, int> byPath;
    for (const auto& [id, path] : playing) ++byPath[path];
    return byPath;
}
}  // namespace

TEST(Relaunch, TheLastLaunchsMusicAndRotorStopAndOneOfEachPlaysOnTheNewMenu) {
    auto device = gametest::makeDevice(gametest::headless());
    gametest::launchToMenu(*device);
    const std::map<std::string, int> one{{"SOUNDS/fan.mp3", 1}, {"SOUNDS/zombies_horde.mp3", 1}};
    ASSERT_EQ(loopsPlaying(*device), one);
    for (int launch = 0; launch < 2; ++launch) {
        device->relaunch();
        device->advance(gametest::kToGameScene + 0.2);
        ASSERT_NE(gametest::gameScene(*device), nullptr);
        EXPECT_EQ(loopsPlaying(*device), one) << "after relaunch " << launch + 1;
    }
}
