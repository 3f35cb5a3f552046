/*
 * Checks the helper that plays sounds, tests touches and builds labels and flip-books, using the
 * device's recorded audio events and the nodes' own state. One-shot effects depend on the sound
 * setting, while loops store the id they were started with so that a later call can stop them.
 * Flip-books are built first and animated second: building hangs the frames under the first one,
 * and animating then moves, tints and shows them in turn.
 */
#include <gtest/gtest.h>

#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "game/Tool.h"
#include "tests/support/GameFixture.h"

using engine::testing::AudioEvent;

TEST(Tool, SoundEffectsFollowTheSoundSetting) {
    auto device = gametest::makeDevice(gametest::headless());
    Tool tool(device->director());
    tool.playSFX("coin", 1.0f);  // "SOUND ON" never written: silence
    EXPECT_TRUE(device->audio().empty());
    device->store().setInt("SOUND ON", 1);
    struct Case {
        const char* name;
        const char* file;
    };
    const Case cases[] = {{"coin", "SOUNDS/coin.mp3"},
                          {"select on", "SOUNDS/select_on.mp3"},
                          {"bullet receive", "SOUNDS/bullet_receive.mp3"},
                          {"new high score", "SOUNDS/new_high_score.mp3"},
                          {"fan", "SOUNDS/fan.mp3"}};
    for (const Case& c : cases) {
        tool.playSFX(c.name, 1.0f);
        // The list must not be empty before back() is called on it, hence a check that ends the
        // test.
        ASSERT_FALSE(device->audio().empty());
        EXPECT_EQ(device->audio().back().path, c.file);
        EXPECT_FALSE(device->audio().back().loop);
    }
    size_t before = device->audio().size();
    // An unknown name leaves no event at all, even with sound on.
    tool.playSFX("no such sound", 1.0f);
    EXPECT_EQ(device->audio().size(), before);
}

TEST(Tool, LoopsRememberTheirIdsAndStopThem) {
    auto device = gametest::makeDevice(gametest::headless());
    Tool tool(device->director());
    tool.playFanSound(true);
    // Kept as a copy, because the events that follow make another one the last. Nothing here
    // writes "SOUND ON", and the loops are still expected to start.
    const AudioEvent fan = device->audio().back();
    EXPECT_EQ(fan.path, "SOUNDS/fan.mp3");
    EXPECT_TRUE(fan.loop);
    EXPECT_EQ(fan.volume, 0.5f);
    EXPECT_EQ(device->store().getInt("ID FAN SOUND"), fan.id);
    tool.playBGMusic(true);
    EXPECT_EQ(device->store().getInt("ID BG MUSIC"), device->audio().back().id);
    // The music was started after the fan, so stopping whichever loop is newest would silence the
    // wrong one. The stored id picks the fan and the music plays on.
    tool.playFanSound(false);
    EXPECT_EQ(device->audio().back().kind, AudioEvent::Stop);
    EXPECT_EQ(device->audio().back().id, fan.id);
    EXPECT_FALSE(device->recordingAudio().isPlaying("SOUNDS/fan.mp3"));
    EXPECT_TRUE(device->recordingAudio().isPlaying("SOUNDS/zombies_horde.mp3"));
}

TEST(Tool, TouchHitTestIsInclusiveAndNeedsBothEndsOnRelease) {
    engine::Node node;
    node.setContentSize({100, 50});
    node.setPosition({200, 100});
    node.setScale(3);  // not applied
    auto device = gametest::makeDevice(gametest::headless());
    Tool tool(device->director());
    struct Case {
        char phase;
        engine::Point2 began, ended;
        bool hit;
    };
    // The box reaches from 150 to 250 across and from 75 to 125 up, edges included: (250, 125)
    // hits and 250.5 misses. Phase 'b' looks at the start only, 'e' needs start and end inside,
    // and another phase is never a hit.
    const Case cases[] = {
        {'b', {200, 100}, {0, 0}, true},      {'b', {250, 125}, {0, 0}, true},
        {'b', {250.5f, 100}, {0, 0}, false},  {'e', {150, 75}, {250, 125}, true},
        {'e', {200, 100}, {251, 100}, false}, {'e', {300, 100}, {200, 100}, false},
        {'x', {200, 100}, {200, 100}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tool.isAtTouchPos(&node, c.phase, c.began, c.ended), c.hit)
            << c.phase << " " << c.began.x << "," << c.began.y << " -> " << c.ended.x;
}

TEST(Tool, LabelsAndFlipBooks) {
    auto device = gametest::makeDevice(gametest::headless(1280, 720));
    // The launch has to come first: the labels and frames are sized by its scale rate, and the
    // running scene serves as their parent.
    device->launch();  // scale rate 0.5
    Tool tool(device->director());
    // Size 0 asks for the default, 60 at this scale, while a given size is taken as it is.
    EXPECT_EQ(tool.myLabel("x", 0)->getSystemFontSize(), 60);
    EXPECT_EQ(tool.myLabel("x", 33)->getSystemFontSize(), 33);

    engine::Node* parent = device->runningScene();
    engine::Sprite* frames[8] = {};
    tool.mySpriteFrames(frames, 8, "ITEMS/coin_%d.png", 5, parent);
    ASSERT_NE(frames[7], nullptr);
    EXPECT_EQ(frames[0]->getParent(), parent);
    EXPECT_EQ(frames[0]->getLocalZOrder(), 5);
    // Later frames are children of the first, so placing frame 0 moves the whole book.
    EXPECT_EQ(frames[3]->getParent(), frames[0]);
    // A new book waits off the screen: half a width to the left (-640) and a full height above the
    // top (1440).
    EXPECT_EQ(frames[0]->getPosition(), (engine::Point2{-640, 1440}));
    engine::Size2 full = engine::Sprite::create(device->director(), "ITEMS/coin_1.png")->getContentSize();
    EXPECT_EQ(frames[0]->getContentSize(), full * 0.5f);

    tool.mySpriteAnimation(frames, 8, 0.05f, {300, 200}, true, {255, 0, 0});
    EXPECT_EQ(frames[0]->getPosition(), (engine::Point2{300, 200}));
    EXPECT_EQ(frames[5]->getColor(), (engine::Rgb{255, 0, 0}));
    // Frame i shows from i * 0.05 s to (i + 1) * 0.05 s: three 1/60 s frames per picture.
    for (int k = 1; k < 24; ++k) {
        device->frames(1);
        // Integer division names the visible picture: updates 3 to 5 show picture 1, and update 23
        // shows picture 7.
        for (int i = 0; i < 8; ++i) EXPECT_EQ(frames[i]->getOpacity(), i == k / 3 ? 255 : 0) << "frame " << k;
    }
    device->frames(1);
    // Update 24 is 0.4 s, the end of the eighth picture, and the book leaves nothing showing.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(frames[i]->getOpacity(), 0);
}
