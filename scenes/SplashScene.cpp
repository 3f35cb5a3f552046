/*
 * Prepares audio and settings before anything else is shown, then hands over to the title by a
 * timer. init does the loading, resets the two switches in the store and places the logo;
 * goToTitleScene starts the music and cross-fades. The store is the director's, so what is written
 * here is there for the scenes that follow.
 */
#include "scenes/SplashScene.h"

#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Scene.h"
#include "engine/Sprite.h"
#include "game/StoreKeys.h"
#include "scenes/TitleScene.h"

// The size is fixed at 18 in the class. With fewer entries the rest would be null pointers, which
// init would pass to preload; with more, the code would not compile.
const char* const SplashScene::kSounds[18] = {
    "SOUNDS/zombies_horde.mp3",  "SOUNDS/bullet_fire.mp3",
    "SOUNDS/bullet_receive.mp3", "SOUNDS/carnage.mp3",
    "SOUNDS/change_weapon.mp3",  "SOUNDS/coin.mp3",
    "SOUNDS/explode.mp3",        "SOUNDS/fan.mp3",
    "SOUNDS/frict.mp3",          "SOUNDS/missile_launch.mp3",
    "SOUNDS/new_high_score.mp3", "SOUNDS/notice.mp3",
    "SOUNDS/pick.mp3",           "SOUNDS/punishment.mp3",
    "SOUNDS/purchased.mp3",      "SOUNDS/select_heli.mp3",
    "SOUNDS/select_off.mp3",     "SOUNDS/select_on.mp3",
};

std::unique_ptr<engine::Scene> SplashScene::createScene(engine::Director& director) {
    auto scene = engine::Scene::create(director);
    auto layer = std::make_unique<SplashScene>(director);
    // A layer that cannot be set up is left out: the scene still runs, empty, on black.
    if (layer->init()) scene->addChild(std::move(layer));
    return scene;
}

SplashScene::SplashScene(engine::Director& director)
    : engine::LayerColor(director),
      visibleSize(director.getVisibleSize()),
      visibleOrigin(director.getVisibleOrigin()),
      store(director.store()) {}

bool SplashScene::init() {
    if (!initWithColor({255, 255, 255, 255})) return false;
    for (const char* sound : kSounds) director_.audio().preload(sound);
    // Music and sound are on at every launch, whatever the last session left.
    {
        // The inner braces end the batch right after the second switch, so the two writes form one
        // unit and the logo setup stays outside it.
        engine::KeyValueStore::Batch settings(store);
        store.setInt(keys::kMusicOn, 1);
        store.flush();
        store.setInt(keys::kSoundOn, 1);
        store.flush();
    }
    auto logo = engine::Sprite::create(director_, "BACKGROUND/developer_logo.png");
    // The logo is sized by the stored scale rate: at a rate of 0.5 an image of 400 by 200 is shown
    // at 200 by 100.
    logo->setContentSize(logo->getContentSize() * store.getFloat(keys::kScaleRate));
    logo->setPosition(visibleOrigin.x + visibleSize.width / 2, visibleOrigin.y + visibleSize.height / 2);
    addChild(std::move(logo));
    scheduleOnce(&SplashScene::goToTitleScene, 2.0f);
    return true;
}

void SplashScene::goToTitleScene(float) {
    // The id returned by play is stored because this layer is about to be replaced, and later code
    // needs it to reach the music already playing.
    store.setInt(keys::kMusicId, director_.audio().play("SOUNDS/zombies_horde.mp3", true, 1.0f));
    store.flush();
    director_.replaceSceneWithCrossFade(TitleScene::createScene(director_), 0.25);
}
