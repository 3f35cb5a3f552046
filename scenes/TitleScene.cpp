/*
 * Shows an animated caption over a gradient and moves on by itself, with no input handled. init
 * builds the label from the stored scale rate, starts its animation and sets the timer that leads
 * to goToGameScene.
 */
#include "scenes/TitleScene.h"

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Label.h"
#include "engine/Scene.h"
#include "game/StoreKeys.h"
#include "scenes/GameScene.h"

namespace a = engine::actions;

std::unique_ptr<engine::Scene> TitleScene::createScene(engine::Director& director) {
    auto scene = engine::Scene::create(director);
    auto layer = std::make_unique<TitleScene>(director);
    // A layer whose setup fails is freed here with its pointer, and the scene is returned empty.
    if (layer->init()) scene->addChild(std::move(layer));
    return scene;
}

TitleScene::TitleScene(engine::Director& director)
    : engine::LayerGradient(director),
      visibleSize(director.getVisibleSize()),
      visibleOrigin(director.getVisibleOrigin()),
      store(director.store()) {}

bool TitleScene::init() {
    if (!initWithColor({225, 180, 90, 255}, {85, 75, 130, 255}, {0, -1})) return false;
    const float rate = store.getFloat(keys::kScaleRate);
    // Font and box share this unit, so the caption keeps its proportions at any rate. At a rate of
    // 0.5 the unit is 60, giving a font size of 120 in a box of 780 by 420.
    const float unit = 120 * rate;
    auto caption = engine::Label::createWithSystemFont(director_, "QUORVEL", "", 2 * unit);
    caption->setPosition(visibleOrigin.x + visibleSize.width / 2, visibleOrigin.y + visibleSize.height / 2);
    caption->setColor({225, 180, 90});
    caption->enableOutline({85, 75, 130, 255}, 15);
    caption->setDimensions(13 * unit, 7 * unit);
    caption->setAlignment(engine::TextHAlign::Center, engine::TextVAlign::Center);
    // Starts at nothing, so the caption is not seen at full size before the growth begins.
    caption->setScale(0);
    engine::Label* label = addChild(std::move(caption));
    // A wobble while it grows: it ends upright at full size after 1.5 s.
    label->runAction(a::spawn(a::sequence(a::rotateBy(0.375, 22.5f), a::rotateBy(0.375, -22.5f),
                                          a::rotateBy(0.375, 22.5f), a::rotateBy(0.375, -22.5f)),
                              a::sequence(a::scaleTo(0.375, 0.375f), a::scaleTo(0.375, 0.0f, 0.75f),
                                          a::scaleTo(0.375, 1.125f), a::scaleTo(0.375, 1.0f))));
    // The animation takes 1.5 s, so the finished caption stands still for half a second before the
    // change.
    scheduleOnce(&TitleScene::goToGameScene, 2.0f);
    return true;
}

void TitleScene::goToGameScene(float) {
    director_.replaceSceneWithCrossFade(GameScene::createScene(director_), 0.25);
}
