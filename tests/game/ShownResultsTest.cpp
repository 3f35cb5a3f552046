// What the game-over scene shows is what is banked: shots still in flight after the wreck keep
// scoring until the scene opens, and not a point after it has read the run's results.
#include <gtest/gtest.h>

#include <string>

#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Sprite.h"
#include "scenes/GameOverScene.h"
#include "tests/support/GameFixture.h"

TEST(ShownResults, AKillInTheFrameTheGameOverOpensIsNotBankedUnshown) {
    auto device = gametest::makeDevice(gametest::headless());
    gametest::skipLessons(*device);
    device->store().setInt("TOTAL COINS", 100);
    GameScene* gs = gametest::launchToMenu(*device);
    const engine::Point2 play = gs->gui.preBtns[0].unpressed->getPosition();
    device->tap(play.x, play.y);
    // Left alone, the helicopter sinks into a building.
    for (int f = 0; f < 60 * 20 && gs->isHeliAlive; ++f) device->frames(1);
    ASSERT_FALSE(gs->isHeliAlive);

    // Every frame of the second before the game-over scene, a shot kills a zombie: a coin and 30
    // points each time, the last in the frame the scene opens.
    Helicopter& heli = gs->helicopter;
    engine::Sprite* body = heli.heliBody[heli.currentSelected];
    body->setTag(0);  // bullets
    int kills = 0;
    while (!device->findNode<GameOverScene>()) {
        ASSERT_LT(kills, 90);
        const engine::Point2 muzzle =
            body->getPosition() +
            engine::Point2{body->getContentSize().width / 4, -body->getContentSize().height / 4};
        engine::Sprite* zombie = gs->obstacles.zombies[kills % Obstacles::kZombies];
        zombie->stopAllActions();
        zombie->setPosition(muzzle);
        zombie->setVisible(true);
        zombie->setTag(1);  // one hit left
        heli.fire("heli");
        ++kills;
        device->frames(1);
    }
    ASSERT_GT(kills, 50);

    GameOverScene* go = device->findNode<GameOverScene>();
    device->advance(3.5);  // the count-ups are over
    const int shownCoins = std::stoi(go->gui.coinsValue->getString());
    const int shownScore = std::stoi(go->gui.scoreValue->getString());
    EXPECT_GE(shownCoins, kills - 1);
    for (int f = 0; f < 60 * 6 && device->findNode<GameOverScene>(); ++f) device->frames(1);
    ASSERT_EQ(device->findNode<GameOverScene>(), nullptr);
    EXPECT_EQ(device->store().getInt("TOTAL COINS"), 100 + shownCoins);
    EXPECT_EQ(device->store().getInt("TOTAL SCORE"), shownScore);
}
