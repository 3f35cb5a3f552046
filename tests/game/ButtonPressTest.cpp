// One finger presses a button at a time. On the main menu a second finger is swallowed and the
// first one's press goes on; on the game-over scene (as on the pause scene) it spoils the press.
// A lift never presses a button unless its own finger landed on it.
#include <gtest/gtest.h>

#include "engine/KeyValueStore.h"
#include "scenes/GameOverScene.h"
#include "tests/support/GameFixture.h"

TEST(ButtonPress, OnTheMenuASecondFingerIsIgnoredAndItsLiftPressesNothing) {
    auto device = gametest::makeDevice(gametest::headless());
    gametest::skipLessons(*device);
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    const engine::Point2 right = gs->gui.preBtns[2].unpressed->getPosition();  // the next model
    device->touchBegin(1, right.x, right.y);
    device->frames(1);
    device->touchBegin(2, right.x, right.y);
    device->frames(1);
    device->touchEnd(1, right.x, right.y);
    device->frames(1);
    EXPECT_EQ(device->store().getInt("CURRENT SELECTED"), 1) << "the first finger's press counts";
    device->touchEnd(2, right.x, right.y);
    device->advance(0.2);
    EXPECT_EQ(device->store().getInt("CURRENT SELECTED"), 1) << "the second finger's lift pressed nothing";
}

TEST(ButtonPress, OnTheGameOverASecondFingerSpoilsThePress) {
    auto device = gametest::makeDevice(gametest::headless());
    gametest::skipLessons(*device);
    GameScene* gs = gametest::launchToMenu(*device);
    ASSERT_NE(gs, nullptr);
    gs->goToGameOverScene(0);
    device->advance(6.0);  // the home button shows
    auto* go = device->findNode<GameOverScene>();
    ASSERT_NE(go, nullptr);
    ASSERT_FALSE(go->gui.preBtnHidden[3]);
    const engine::Point2 home = go->gui.preBtns[3].unpressed->getPosition();
    device->touchBegin(1, home.x, home.y);
    device->frames(1);
    device->touchBegin(2, 10, 10);
    device->frames(1);
    device->touchEnd(1, home.x, home.y);
    device->frames(2);
    EXPECT_EQ(device->findNode<GameOverScene>(), go) << "home was not pressed";
    EXPECT_FALSE(go->hasLeft);
}
