// The top and bottom of the play area knock the helicopter back whatever the fingers do in the
// frames right after a knock.
#include <gtest/gtest.h>

#include "engine/KeyValueStore.h"
#include "engine/Sprite.h"
#include "tests/support/GameFixture.h"

TEST(EdgeKnock, AFingerInTheFrameAfterAKnockIsKnockedAgainNotLetThrough) {
    struct Case {
        const char* edge;
        bool climbing;  // a finger held on the left half takes it to the top; none lets it sink
    };
    const Case cases[] = {{"top", true}, {"bottom", false}};
    // A failed assertion ends its case only.
    auto play = [](const Case& c) {
        SCOPED_TRACE(c.edge);
        auto device = gametest::makeDevice(gametest::headless());
        gametest::skipLessons(*device);
        device->store().setInt("IS HELICOPTER 5 PURCHASED", 1);
        device->store().setInt("CURRENT SELECTED", 4);  // 500 HP: ten knocks
        GameScene* gs = gametest::launchToMenu(*device);
        const engine::Point2 play = gs->gui.preBtns[0].unpressed->getPosition();
        device->tap(play.x, play.y);
        gs->unschedule(&GameScene::obs_spawn);  // no buildings in the way
        const engine::Sprite* body = gs->helicopter.heliBody[gs->helicopter.currentSelected];
        const float U = 120 * gs->tool.scaleRate();
        const float top = gs->tool.visibleCenter().y + 6 * U, bottom = top - 12 * U;
        if (c.climbing) device->touchBegin(1, 100, 500);

        int knocks = 0, hp = gs->helicopter.getHP();
        for (int frame = 0; frame < 60 * 12 && gs->isHeliAlive; ++frame) {
            device->frames(1);
            if (gs->helicopter.getHP() < hp) {
                ++knocks;
                // Right after the knock: a second finger climbs again at the top; at the bottom a
                // finger touches and lifts, which sinks it again.
                device->touchBegin(2 + knocks, 100, 500);
                if (!c.climbing) device->touchEnd(2 + knocks, 100, 500);
            }
            hp = gs->helicopter.getHP();
            ASSERT_LT(body->getPositionY(), top) << "after " << knocks << " knocks";
            ASSERT_GT(body->getPositionY(), bottom) << "after " << knocks << " knocks";
        }
        EXPECT_GE(knocks, 3);
    };
    for (const Case& c : cases) play(c);
}
