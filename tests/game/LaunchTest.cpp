/*
 * Launches the app on a headless device and follows it from the first frame to the game scene. The
 * tests move time on with advance or frames, so each check falls on a known frame: the splash
 * holds for 2 s, the title runs for another 2 s, and each hands over through a 0.25 s cross-fade.
 * The store, the recorded audio and the director are read through the device, and every test makes
 * its own. Values standing for an earlier session are written before launch, because the launch
 * replaces them.
 */
#include <gtest/gtest.h>

#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "scenes/SplashScene.h"
#include "scenes/TitleScene.h"
#include "tests/support/GameFixture.h"

using engine::testing::AudioEvent;

TEST(Launch, ScaleRateTable) {
    struct Case {
        float w, h, rate;
    };
    // The table's rate from the sum of the sides, capped at height / 1440 so that the play area
    // fits the screen's height: 19.5:9 phones, 21:9 monitors and 5:3 phones are capped, a portrait
    // frame of a capped screen is not.
    const Case cases[] = {
        {1920, 1080, 0.75f},         {2560, 1440, 1.0f},  {1280, 720, 0.5f},
        {1080, 1920, 0.75f},         {2000, 1500, 0.75f}, {1500, 1000, 0.5f},
        {2340, 1080, 0.75f},         {2048, 1536, 1.0f},  {1280, 800, 0.5f},
        {2532, 1170, 0.8125f},       {1170, 2532, 1.0f},  {2560, 1080, 0.75f},
        {2796, 1290, 1290 / 1440.f}, {800, 480, 1 / 3.f}, {1000, 500, 500 / 1440.f},
        {3000, 501, 501 / 1440.f},
    };
    // Turning a screen changes its rate although the sum of its sides stays the same: 2532 x 1170
    // is capped at 1170 / 1440 = 0.8125, while for 1170 x 2532 the cap would be above 1, so the
    // table's 1.0 stands.
    for (const Case& c : cases) {
        EXPECT_EQ(GameApp::scaleRateFor(c.w, c.h), c.rate) << c.w << "x" << c.h;
        auto device = gametest::makeDevice(gametest::headless(int(c.w), int(c.h)));
        device->store().setFloat("SCALE RATE", 9.0f);  // an earlier launch on another screen
        device->launch();
        EXPECT_EQ(device->store().getFloat("SCALE RATE"), c.rate) << c.w << "x" << c.h;
        EXPECT_EQ(device->director().getDesignResolution(), (engine::Size2{c.w, c.h}));
        EXPECT_EQ(device->director().assets().getSearchPaths(), std::vector<std::string>{"GRAPHICS"});
    }
}

TEST(Launch, RelaunchWithAViewMakesNoSecondView) {
    auto device = gametest::makeDevice(gametest::headless());
    device->launch();
    EXPECT_EQ(device->director().viewsCreated(), 1);
    EXPECT_EQ(device->director().getView()->name, "Quorvel");
    device->relaunch();
    EXPECT_EQ(device->director().viewsCreated(), 1);
    // A relaunch keeps the view but begins again with the splash, which is the first child of the
    // running scene.
    EXPECT_NE(dynamic_cast<SplashScene*>(device->runningScene()->getChildren().front().get()), nullptr);
}

TEST(Launch, BackgroundStopsAndForegroundRestartsTheFrames) {
    auto device = gametest::makeDevice(gametest::headless());
    device->launch();
    device->advance(1.0);
    device->enterBackground();
    EXPECT_FALSE(device->director().isAnimating());
    device->advance(5.0);  // the splash would long be over
    EXPECT_NE(device->findNode<SplashScene>(), nullptr);
    size_t sounds = device->audio().size();
    device->enterForeground();
    EXPECT_EQ(device->audio().size(), sounds);  // nothing is paused or resumed
    // The splash needs 2 s of running frames. The 1.0 s before the background and this 1.1 s make
    // 2.1 s; the 5 s in between do not count.
    device->advance(1.1);
    EXPECT_EQ(device->findNode<SplashScene>(), nullptr);
}

TEST(Launch, SplashPreloadsSwitchesSoundOnAndStartsTheMusicAtTwoSeconds) {
    auto device = gametest::makeDevice(gametest::headless());
    device->store().setInt("MUSIC ON", 0);  // turned off in the last session
    device->store().setInt("SOUND ON", 0);
    device->launch();
    EXPECT_TRUE(device->store().getBool("MUSIC ON"));
    EXPECT_TRUE(device->store().getBool("SOUND ON"));
    const auto& audio = device->audio();
    // The loop below indexes the events up to 17, so a wrong count has to end the test here.
    ASSERT_EQ(audio.size(), 18u);
    for (size_t i = 0; i < 18; ++i) {
        EXPECT_EQ(audio[i].kind, AudioEvent::Preload);
        EXPECT_EQ(audio[i].path, SplashScene::kSounds[i]);
    }
    EXPECT_EQ(audio.front().path, "SOUNDS/zombies_horde.mp3");
    EXPECT_EQ(audio.back().path, "SOUNDS/select_on.mp3");
    auto* logo = device->findNode<engine::Sprite>();
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->getImagePath(), "BACKGROUND/developer_logo.png");
    EXPECT_EQ(logo->getPosition(), (engine::Point2{960, 540}));

    // One frame short of 2 s there are still just the preloads; the next frame adds exactly one
    // event, the music.
    device->advance(2.0 - gametest::kFrame);
    EXPECT_EQ(device->audio().size(), 18u);
    device->frames(1);
    ASSERT_EQ(device->audio().size(), 19u);
    const AudioEvent& music = device->audio().back();
    EXPECT_EQ(music.kind, AudioEvent::Play);
    EXPECT_EQ(music.path, "SOUNDS/zombies_horde.mp3");
    EXPECT_TRUE(music.loop);
    EXPECT_EQ(music.volume, 1.0f);
    // The store keeps the id of the playing music, which has to be the id of this very Play event.
    EXPECT_EQ(device->store().getInt("ID BG MUSIC"), music.id);
    // The title arrives through a 0.25 s cross-fade and is the running scene during it.
    EXPECT_TRUE(device->director().isInTransition());
    EXPECT_NE(device->findNode<TitleScene>(), nullptr);
}

TEST(Launch, TitleCaptionWobblesInAndTheGameSceneFollows) {
    auto device = gametest::makeDevice(gametest::headless());
    device->launch();
    device->advance(2.0);
    auto* caption = device->findNode<engine::Label>();
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->getString(), "QUORVEL");
    EXPECT_EQ(caption->getScaleX(), 0);
    // At rate 0.75 the layout unit is 120 * 0.75 = 90, so the font is two units high, 180, and the
    // box 13 by 7 units.
    EXPECT_EQ(caption->getSystemFontSize(), 2 * 120 * 0.75f);
    EXPECT_EQ(caption->getContentSize(), (engine::Size2{13 * 90, 7 * 90}));
    device->frames(45);  // 0.75 s: two turns and two scalings done
    EXPECT_NEAR(caption->getRotation(), 0, 1e-3);
    EXPECT_NEAR(caption->getScaleX(), 0.0f, 1e-4);
    EXPECT_NEAR(caption->getScaleY(), 0.75f, 1e-4);
    device->frames(22);  // just short of the third quarter
    EXPECT_GT(caption->getRotation(), 20);
    EXPECT_GT(caption->getScaleX(), 1.0f);
    device->frames(23);  // 1.5 s
    EXPECT_NEAR(caption->getRotation(), 0, 1e-3);
    EXPECT_NEAR(caption->getScaleX(), 1, 1e-4);
    EXPECT_NEAR(caption->getScaleY(), 1, 1e-4);
    device->advance(0.5);  // 2 s after the title began
    EXPECT_NE(gametest::gameScene(*device), nullptr);
    EXPECT_TRUE(device->director().isInTransition());
    device->advance(0.25);
    EXPECT_FALSE(device->director().isInTransition());
    // One scene left means that the game scene replaced the title instead of being stacked on it.
    EXPECT_EQ(device->director().sceneCount(), 1);
}
