// The scene pushed over a wrecked run: the frozen snapshot, the "GAME OVER" notice and the
// results sequence; it saves the run into the totals and opens a new game scene on the main menu.
#pragma once

#include <memory>

#include "engine/Layer.h"
#include "game/Tool.h"
#include "ui/ButtonPress.h"
#include "ui/GUI.h"

namespace engine {
class RenderTexture;
class Scene;
struct Touch;
enum class KeyCode;
}  // namespace engine
class KeyFocus;

class GameOverScene : public engine::Layer {
public:
    // A plain scene holding a game-over layer over `snapshot` (the run's render texture, centred
    // on the visible area). Push the result over the game scene.
    static std::unique_ptr<engine::Scene> createScene(engine::Director& director,
                                                      std::unique_ptr<engine::RenderTexture> snapshot);
    explicit GameOverScene(engine::Director& director);
    // A scene torn down before its sequence ended (a relaunch, a quit) banks what it showed.
    ~GameOverScene() override;
    // Builds the screen and starts the sequence for the stored "CURRENT COINS" and "CURRENT
    // SCORE"; the scene leaves by itself when the sequence ends and takes the back key after half
    // of it. Call once, with the layer already in its scene. Always true.
    bool init(std::unique_ptr<engine::RenderTexture> snapshot);

    // Adds the run to "TOTAL COINS", keeps the best "TOTAL SCORE" and retires the second lessons
    // after a score above 300, in one batch that survives a power cut; only the first call of a
    // scene that has shown its results banks. Called on leaving, when the app goes to the
    // background and at teardown: the results are the player's from the moment they show.
    void bankResults();
    // Banks the results and, from the next frame on, once they are on the disk, replaces the
    // running scene with a new game scene (0.25 s fade). Timer target, also called at once by
    // "home" and the back key.
    void goToMainMenuScene(float);
    void leaveOnceSaved(float);
    void set_isAvailableToLeave(float);
    void touching();
    void onKeyReleasing();

    // Handlers.
    bool onTouchBegan(const engine::Touch& touch);
    void onTouchEnded(const engine::Touch& touch);
    // A touch taken back (a key whose device went away): the pushed button comes up silently.
    void onTouchCancelled();
    void onBackKey(engine::KeyCode key);

    Tool tool;
    GUI gui;
    KeyFocus* keyFocus = nullptr;
    bool isAvailableToLeave = false;
    // A second finger spoils the first one's press: its lift can no longer hit a button.
    ButtonPress press{ButtonPress::SecondFinger::SpoilsIt};
    engine::RenderTexture* screenShot_gos = nullptr;  // the snapshot node, once added
    // Set by the first leave: the scene is left once however it is asked to.
    bool hasLeft = false;
    // Set once the results show (init) and once they are banked: the totals are added once.
    bool hasShownResults = false;
    bool hasBanked = false;
};
