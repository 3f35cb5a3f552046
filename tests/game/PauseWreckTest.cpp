// A pause asked for around the frame in which the helicopter is wrecked: in every order of the
// two the player can leave the pause scene, the game-over scene follows and the run is banked.
#include <gtest/gtest.h>

#include <set>

#include "engine/KeyValueStore.h"
#include "engine/Sprite.h"
#include "scenes/GameOverScene.h"
#include "scenes/PauseScene.h"
#include "tests/support/GameFixture.h"

namespace {
constexpr const char* kFan = "SOUNDS/fan.mp3";
constexpr int kEnoughFrames = 60 * 60;

// Rotor loops started and never stopped.
int rotorsPlaying(const engine::testing::Device& device) {
    std::set<int> playing;
    for (const auto& e : device.audio()) {
        if (e.kind == engine::testing::AudioEvent::Play && e.loop && e.path == kFan) playing.insert(e.id);
        if (e.kind == engine::testing::AudioEvent::Stop) playing.erase(e.id);
    }
    return static_cast<int>(playing.size());
}

// A run on model 0 left alone from "play": it sinks into the side of the third building, the
// same frame every time.
struct WreckRun {
    std::unique_ptr<engine::testing::Device> device = gametest::makeDevice(gametest::headless());
    GameScene* gs = nullptr;

    WreckRun() {
        gametest::skipLessons(*device);
        device->store().setInt("TOTAL COINS", 25);
        gs = gametest::launchToMenu(*device);
        engine::Point2 play = gs->gui.preBtns[0].unpressed->getPosition();
        device->tap(play.x, play.y);
    }
    PauseScene* pause() { return device->findNode<PauseScene>(); }
    GameOverScene* gameOver() { return device->findNode<GameOverScene>(); }
    // Frames until `done` holds, at most `limit`; -1 if it never does.
    template <class F>
    int framesUntil(F done, int limit = kEnoughFrames) {
        for (int n = 0; n < limit; ++n) {
            if (done()) return n;
            device->frames(1);
        }
        return done() ? limit : -1;
    }
};
}  // namespace

TEST(PauseAndWreck, InEveryOrderThePauseCanBeLeftAndTheGameOverFollows) {
    // Where the two fall when each comes alone.
    int wreckFrame = 0, pauseDelay = 0;
    {
        WreckRun probe;
        wreckFrame = probe.framesUntil([&] { return !probe.gs->isHeliAlive; });
        ASSERT_GT(wreckFrame, 60);
    }
    {
        WreckRun probe;
        probe.device->backKey();
        pauseDelay = probe.framesUntil([&] { return probe.pause() != nullptr; });
        ASSERT_GT(pauseDelay, 0);
    }

    // Frames from the wreck's frame to the one in which the pause scene would be pushed (negative:
    // the pause comes first). A pause still on its way at the wreck is dropped; from pauseDelay on
    // the back key itself comes after the wreck and does nothing.
    const int offsets[] = {-30, -3, -2, -1, 0, 1, 2, 3, 5, pauseDelay - 1, pauseDelay, pauseDelay + 1, 20};
    // A failed assertion ends its case only.
    auto play = [&](int offset) {
        SCOPED_TRACE(testing::Message() << "pause pushed " << offset << " frames after the wreck's frame");
        WreckRun run;
        run.device->frames(wreckFrame - pauseDelay + offset);
        run.device->backKey();
        const bool pauseExpected = offset <= 0;

        // The player resumes as soon as the pause scene takes touches.
        const int toPause =
            run.framesUntil([&] { return run.pause() != nullptr || run.gameOver() != nullptr; });
        ASSERT_GE(toPause, 0);
        PauseScene* ps = run.pause();
        EXPECT_EQ(ps != nullptr, pauseExpected);
        if (ps) {
            EXPECT_EQ(run.gs->isHeliAlive, offset < 0)
                << "a pause pushed first freezes the run before the wreck";
            run.device->advance(0.2);
            engine::Point2 resume = ps->gui.boards[ps->gui.btns[0].face].pos;
            run.device->tap(resume.x, resume.y);
            ASSERT_TRUE(ps->leaving) << "the pause scene still hears touches";
            ASSERT_GE(run.framesUntil([&] { return run.pause() == nullptr; }, 180), 0);
        }

        // The game-over scene follows within the second after the wreck, then the main menu.
        ASSERT_GE(run.framesUntil([&] { return run.gameOver() != nullptr; }, 60 * 5), 0);
        EXPECT_FALSE(run.gs->isHeliAlive);
        const int coins = run.device->store().getInt("CURRENT COINS");
        ASSERT_GE(run.framesUntil([&] { return run.gameOver() == nullptr; }, 60 * 9), 0);
        run.device->advance(0.5);
        GameScene* menu = gametest::gameScene(*run.device);
        ASSERT_NE(menu, nullptr);
        EXPECT_NE(menu, run.gs);
        EXPECT_EQ(menu->gui.screen, "main menu");
        EXPECT_EQ(run.device->store().getInt("TOTAL COINS"), 25 + coins);
        EXPECT_EQ(rotorsPlaying(*run.device), 1) << "only the menu's helicopter turns its rotor";
    };
    for (int offset : offsets) play(offset);
}
