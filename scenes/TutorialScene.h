// One lesson at the start of a run, pushed over a frozen snapshot of the game scene.
// Lessons: 1 "TAP TO FLY", 2 "TAP TO SHOOT" (a pulsing finger on the half to hold), 3 and 4
// "CONSIDER!" (a small looping demonstration: shoot zombies, not victims; pick victims up, keep
// away from zombies). A lesson can be left after 1 s (lessons 1, 2), 3 s (3) or 4 s (4), by
// lifting a touch anywhere or by the back key; "START TIME" then moves forward by its length.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/Layer.h"
#include "game/Tool.h"
#include "ui/GUI.h"

namespace engine {
class DrawNode;
class KeyboardListener;
class Label;
class RenderTexture;
class Scene;
class Sprite;
class TouchOneByOneListener;
enum class KeyCode;
}  // namespace engine

class TutorialScene : public engine::Layer {
public:
    // A plain scene holding lesson `lesson` (1..4) over `snapshot` (the run's render texture,
    // centred on the visible area). Push the result over the game scene; it pops itself.
    static std::unique_ptr<engine::Scene> createScene(engine::Director& director,
                                                      std::unique_ptr<engine::RenderTexture> snapshot,
                                                      int lesson);
    explicit TutorialScene(engine::Director& director);
    // Builds the lesson. Call once, with the layer already in its scene. Always true.
    bool init(std::unique_ptr<engine::RenderTexture> snapshot, int lesson);

    // The demonstration of lessons 3 and 4, and its removal.
    void generateVisualTut();
    void removeVisualTut();
    void touching();
    // Closes the lesson: moves "START TIME", takes the lesson down and pops the scene.
    void popGameScene();

    // Timer targets.
    void actionFinger(float);
    void actionLabel(float);
    void passNotice(float);
    void passAction(float);
    void set_isTouchable(float);

    void onBackKey(engine::KeyCode key);
    // Removes both listeners and leaves, when the lesson may be left.
    void leave();

    engine::TouchOneByOneListener* touchListener = nullptr;
    engine::KeyboardListener* keyListener = nullptr;
    engine::DrawNode* dimming = nullptr;
    engine::DrawNode* bullet = nullptr;  // lesson 3
    engine::Label* promptLabel = nullptr;
    engine::Label* keyHint = nullptr;  // lessons 1 and 2 on a desktop: the keys that do the same
    engine::Label* okLabel = nullptr;
    engine::Sprite* finger = nullptr;
    engine::Sprite* heliBody = nullptr;  // lessons 3 and 4; the fans are its children
    engine::Sprite* heliMainFan = nullptr;
    engine::Sprite* heliTailFan[2] = {};
    engine::Sprite* victim = nullptr;
    engine::Sprite* zombie = nullptr;
    engine::Sprite* rightIcon = nullptr;
    engine::Sprite* wrongIcon = nullptr;
    Tool tool;
    GUI gui;
    bool isTouchable = false;
    bool isVictimShown = true;
    std::int64_t createdAt = 0;                      // wall-clock seconds
    int tutorialTag = 0;                             // the lesson, 1..4
    engine::RenderTexture* screenShot_ts = nullptr;  // the snapshot node, once added
};
