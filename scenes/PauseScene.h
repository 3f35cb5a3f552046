// The scene pushed over a paused run: the frozen snapshot of the run, the "paused" notice with
// resume, quit (after a confirmation), music and sound, and the 3-2-1 countdown back to the run.
#pragma once

#include <memory>
#include <string>

#include "engine/Layer.h"
#include "game/Tool.h"
#include "ui/ButtonPress.h"
#include "ui/GUI.h"

namespace engine {
class KeyboardListener;
class RenderTexture;
class Scene;
class TouchOneByOneListener;
struct Touch;
enum class KeyCode;
}  // namespace engine
class KeyFocus;

class PauseScene : public engine::Layer {
public:
    // A plain scene holding a pause layer over `snapshot` (the run's render texture, centred on the
    // visible area). Push the result over the game scene; it pops itself after the countdown.
    static std::unique_ptr<engine::Scene> createScene(engine::Director& director,
                                                      std::unique_ptr<engine::RenderTexture> snapshot);
    explicit PauseScene(engine::Director& director);
    // Listeners, the "paused" notice and the snapshot; touches are taken 0.1 s later. Call once,
    // with the layer already in its scene. False only when the plain layer cannot be set up.
    bool init(std::unique_ptr<engine::RenderTexture> snapshot);

    void touching();
    void onKeyReleasing();
    // Closes notice `from` now, opens `to` after delaySeconds; touches wait as long.
    void gui_noticeBoardChange(const std::string& from, const std::string& to, float delaySeconds);
    // Drops the input and runs the 2.25 s countdown; the scene pops 2.3 s after the call.
    void prepareToPopGameScene();

    // Handlers.
    bool onTouchBegan(const engine::Touch& touch);
    void onTouchEnded(const engine::Touch& touch);
    // A touch taken back (a key whose device went away): the pushed button comes up silently.
    void onTouchCancelled();
    void onBackKey(engine::KeyCode key);

    // Timer targets.
    void gui_showNoticeBoard(float);
    void set_isTouchable(float);
    // Moves "START TIME" forward by the pause's length, restarts the rotor loop, pops the scene.
    void popGameScene(float);

    engine::TouchOneByOneListener* touchListener = nullptr;
    engine::KeyboardListener* keyListener = nullptr;
    KeyFocus* keyFocus = nullptr;
    Tool tool;
    GUI gui;
    std::string pendingNotice;
    std::int64_t pauseStart = 0;  // wall-clock seconds when the pause began
    bool isTouchable = false;
    bool leaving = false;
    // A second finger spoils the first one's press: its lift can no longer hit a button.
    ButtonPress press{ButtonPress::SecondFinger::SpoilsIt};
    engine::RenderTexture* screenShot_ps = nullptr;  // the snapshot node, once added
};
