// The scene where the game is played, and the main menu in front of it: it owns every gameplay
// object, the physics world, the listeners and the timers, and starts a run in place.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/Layer.h"
#include "game/Helicopter.h"
#include "game/Obstacles.h"
#include "game/Seed.h"
#include "game/Tool.h"
#include "ui/ButtonPress.h"
#include "ui/GUI.h"

namespace engine {
class KeyboardListener;
class PhysicsBody;
class RenderTexture;
class Scene;
class TouchAllAtOnceListener;
class TouchOneByOneListener;
struct Touch;
enum class KeyCode;
}  // namespace engine
class KeyFocus;

class GameScene : public engine::LayerGradient {
public:
    static std::unique_ptr<engine::Scene> createScene(engine::Director& director);
    explicit GameScene(engine::Director& director);
    // Builds the main menu over the scrolling city; false only if the gradient cannot be set up.
    bool init();

    void startGame();
    // Opens the "saving" notice on the main menu when the store has a problem not told yet.
    void tellSavingTrouble();
    void setHeliStatus(int status);
    // Closes `from` and, after `delay` and once the store is durable, opens `to`; the menu takes no
    // touch in between.
    void gui_noticeBoardChange(const std::string& from, const std::string& to, float delay);
    // A snapshot of the running scene, the size of the visible area, centred on it.
    std::unique_ptr<engine::RenderTexture> getRenTex();

    // Listeners: the touch listener that fits the state (menu or run), contacts, the back key.
    void touching();
    void contacting();
    void onKeyReleasing();

    // Timer targets.
    void gui_showNoticeBoard(float);
    void set_isTouchable(float);
    void goToPauseScene(float);
    void goToGameOverScene(float);
    void obs_spawnBG(float);
    void obs_spawn(float);
    void heli_fire(float);
    void heli_punishmentMissile(float);
    void scoreAddition(float);
    void silenceRotor(float);

    // Handlers.
    bool onMenuTouchBegan(const engine::Touch& touch);
    void onMenuTouchEnded(const engine::Touch& touch);
    // A touch taken back (a key whose device went away): the pushed button comes up silently.
    void onMenuTouchCancelled();
    void onRunTouchesBegan(const std::vector<engine::Touch>& touches);
    // A cancelled finger ends what it began like a lifted one but presses nothing.
    void onRunTouchesEnded(const std::vector<engine::Touch>& touches, bool cancelled = false);
    void onBackKey(engine::KeyCode key);
    // A key held as a finger: on the menu it presses buttons, in a run it climbs, fires or pauses.
    void onKeyPressed(engine::KeyCode key);
    bool onContactBegin(engine::PhysicsBody& a, engine::PhysicsBody& b);
    void pauseRun();
    // The helicopter levels and sinks, firing stops and every finger down is forgotten: an
    // overlay is taking the screen, and the lifts it receives never come back here.
    void letGo();

    // Contacts.
    void checkingCollisionObs(engine::PhysicsBody& a, engine::PhysicsBody& b, float obstacleWidth);
    void checkingHeliWreck(int damage, engine::Point2 where);
    void checkingFiredTarget(const std::string& kind, int damage, engine::PhysicsBody& a,
                             engine::PhysicsBody& b);
    void hideCollidedInstance(const std::string& kind, engine::PhysicsBody& a, engine::PhysicsBody& b);
    void checkingZombifiedHeliWreck(int damage, engine::PhysicsBody& a, engine::PhysicsBody& b);
    void oilDrumOnContact(engine::PhysicsBody& a, engine::PhysicsBody& b);

    // Score and coins.
    void scoreAddition(int points);
    void coinCollect(engine::Point2 position);

    // Lessons at the start of a run.
    void checkingTutorialNeeds();
    void tut_tut1(float);
    void tut_tut2(float);
    void tut_tut3(float);
    void tut_tut4(float);

    // Members, in the order the scene builds them.
    engine::TouchAllAtOnceListener* runTouchListener = nullptr;
    engine::TouchOneByOneListener* menuTouchListener = nullptr;
    KeyFocus* keyFocus = nullptr;  // the menu's focus for keys
    Seed seed;
    Tool tool;
    GUI gui;
    Helicopter helicopter;
    Obstacles obstacles;
    std::string pendingNotice;
    int heliStatus[3] = {0, 0, 0};
    int heliMaxHP = 0;
    bool isGameStarted = false;
    bool isTouchable = false;
    bool isHeliControllable = true;
    bool isPunished = false;
    bool isHeliAlive = true;
    bool isResultFinal = false;  // the game-over scene has read the run's score and coins
    bool isTutorialPending = false;
    // The main menu's buttons answer one finger at a time.
    ButtonPress menuPress{ButtonPress::SecondFinger::Ignored};
    // Run touches still down that fly (true: began on the left half) or fire, by touch id.
    std::map<int, bool> heldFingers;
};
