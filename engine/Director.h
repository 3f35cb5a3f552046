// The director: the scene stack, the frame, the view, assets, and the services scenes use
// (store, audio, input dispatch, fonts). One per running application; everything that needs it is
// handed a reference, there is no global instance.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/Assets.h"
#include "engine/Events.h"
#include "engine/Fonts.h"
#include "engine/Math.h"

namespace engine {

class AudioEngine;
class KeyValueStore;
class Node;
class PhysicsBody;
class Renderer;
class Scene;
class Texture;

// Sees what the host feeds the engine: every input event as it is queued, and every frame as it
// begins (its length and the wall-clock second it reads) and once it has run. A replay recorder
// (engine/Replay.h) is one.
class FrameObserver {
public:
    enum class Input { TouchBegan, TouchMoved, TouchEnded, KeyPressed, KeyReleased, KeyCancelled };
    virtual ~FrameObserver() = default;
    virtual void inputQueued(Input kind, int touchId, Point2 location, KeyCode key) = 0;
    virtual void frameBegan(double seconds, std::int64_t wallClockSecond) = 0;
    virtual void frameEnded() = 0;
};

enum class ResolutionPolicy { NoBorder, ShowAll, ExactFit };

// The window (or offscreen surface) the game draws in.
struct View {
    std::string name;
    Size2 frameSize;
};

struct DirectorConfig {
    Size2 frameSize{1280, 720};
    KeyValueStore* store = nullptr;           // required
    AudioEngine* audio = nullptr;             // required
    Renderer* renderer = nullptr;             // null: nothing is drawn (render textures capture nothing)
    std::string assetsRoot;                   // empty: the source tree's (see Assets)
    std::function<std::int64_t()> wallClock;  // seconds since the epoch; default: the system clock
    std::function<void(const std::string&)> onViewCreated;  // e.g. to title the window
    bool keyboardIsPrimary = false;  // the player's main input is a keyboard (a desktop), not touch
};

class Director {
public:
    explicit Director(DirectorConfig config);
    ~Director();
    Director(const Director&) = delete;
    Director& operator=(const Director&) = delete;

    // ---- display ----
    View* getView() { return view_.get(); }
    View* createView(const std::string& name);  // the view has the host's frame size
    int viewsCreated() const { return viewsCreated_; }
    Size2 getFrameSize() const { return frameSize_; }
    void setDesignResolution(Size2 size, ResolutionPolicy policy);
    Size2 getDesignResolution() const { return designSize_; }
    Size2 getVisibleSize() const { return designSize_; }
    Point2 getVisibleOrigin() const { return {0, 0}; }

    // ---- scenes ----
    // Runs `scene` as the only scene: every scene left by an earlier launch goes with the stack.
    void runWithScene(std::unique_ptr<Scene> scene);
    void replaceScene(std::unique_ptr<Scene> scene);
    void replaceSceneWithFade(std::unique_ptr<Scene> scene, double seconds);  // through black
    void replaceSceneWithCrossFade(std::unique_ptr<Scene> scene, double seconds);
    // Replaces the whole stack: the scenes under the running one are released and the running one
    // hands over to `scene` through a fade to black (plainly when seconds <= 0).
    void replaceAllScenesWithFade(std::unique_ptr<Scene> scene, double seconds);
    void pushScene(std::unique_ptr<Scene> scene);
    void popScene();
    void end() { ended_ = true; }
    bool hasEnded() const { return ended_; }
    // The top of the stack; during a transition, the incoming scene.
    Scene* getRunningScene() const;
    bool isInTransition() const { return transition_ != nullptr; }
    int sceneCount() const { return static_cast<int>(stack_.size()); }

    // Background / foreground: while stopped nothing advances and nothing is drawn.
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }

    // ---- services ----
    KeyValueStore& store() { return *store_; }
    AudioEngine& audio() { return *audio_; }
    EventDispatcher& events() { return events_; }
    Fonts& fonts() { return fonts_; }
    Assets& assets() { return assets_; }
    Renderer* renderer() { return renderer_; }
    // The wall-clock second read when the current frame began (between frames, the last frame's;
    // before the first, the one read when the director was made), so that everything in a frame
    // sees one second and a replay can feed the recorded seconds back frame by frame.
    std::int64_t wallClockSeconds() const { return wallClockSecond_; }
    // Null to stop observing. The observer must outlive its use.
    void setFrameObserver(FrameObserver* observer) { observer_ = observer; }

    // Search paths: a relative asset path is looked up under each, inside the assets root.
    void setSearchPaths(std::vector<std::string> paths) { assets_.setSearchPaths(std::move(paths)); }

    // The cached texture of a picture; a placeholder when it cannot be loaded; null when
    // nothing is drawn.
    Texture* texture(const std::string& path);

    // ---- input (queued, delivered at the start of the next frame) ----
    void queueTouchBegan(int id, Point2 location);
    void queueTouchMoved(int id, Point2 location);
    void queueTouchEnded(int id, Point2 location);
    void queueKeyPressed(KeyCode key);
    void queueKeyReleased(KeyCode key);
    // The key's device went away while it was held: a key held as a touch has that touch
    // cancelled (not ended), then the key listeners hear the cancel instead of a release.
    void queueKeyCancelled(KeyCode key);
    // From inside a key-pressed handler: the held key becomes a touch of its own (id
    // keyTouchId(key)) that begins at `location` right after the handler returns and ends at the
    // same place when the key is released, before the release reaches the key listeners. So a key
    // is a finger to the touch listeners, and a key and a finger together are two fingers.
    // Does nothing when the key is already held as a touch.
    void holdKeyAsTouch(KeyCode key, Point2 location);
    static int keyTouchId(KeyCode key) { return kKeyTouchIds + static_cast<int>(key); }
    // Whether a touch is a held key's rather than a finger's or the mouse's.
    static bool isKeyTouchId(int id) { return id >= kKeyTouchIds; }
    // Whether the host's main input is a keyboard, so the game may name keys in its hints.
    bool isKeyboardPrimary() const { return keyboardIsPrimary_; }

    // ---- the frame ----
    // One frame of `seconds`: input, actions, timers, physics (in slices of at most 1/60 s),
    // deferred destruction, drawing (when there is a renderer and `draw`).
    void step(double seconds, bool draw = true);
    // Draws the current frame again without advancing anything.
    void drawFrame();
    // Draws a node tree (with its world transforms) into the renderer's current target.
    void drawTree(Node& root);

    // Nodes and bodies detached during a frame live until its end.
    void bury(std::unique_ptr<Node> node);
    void bury(std::unique_ptr<PhysicsBody> body);

private:
    // Touch ids of held keys, far above the ids hosts give to the mouse and to fingers.
    static constexpr int kKeyTouchIds = 1 << 20;
    struct InputEvent {
        enum Kind { Began, Moved, Ended, Cancelled, Key, KeyDown, KeyCancel } kind;
        int id = 0;
        Point2 location;
        KeyCode key = KeyCode::Other;
    };
    struct Transition;
    void stepScenes(double seconds, bool draw);
    void deliverInput();
    void applyPending();
    void startTransition(std::unique_ptr<Scene> scene, double seconds, bool throughBlack);
    void drawNode(Node& node, const Affine& parentToWorld);
    void drawScenes();

    // Declared before the scenes so that it outlives them (nodes unregister their listeners).
    Assets assets_;
    Fonts fonts_;
    EventDispatcher events_;
    KeyValueStore* store_;
    AudioEngine* audio_;
    Renderer* renderer_;
    std::function<std::int64_t()> wallClock_;
    std::int64_t wallClockSecond_ = 0;
    FrameObserver* observer_ = nullptr;
    std::function<void(const std::string&)> onViewCreated_;

    std::unique_ptr<View> view_;
    int viewsCreated_ = 0;
    Size2 frameSize_;
    Size2 designSize_;

    std::map<std::string, std::unique_ptr<Texture>> textures_;
    std::unique_ptr<Texture> placeholder_;

    std::vector<InputEvent> input_;
    std::map<int, Point2> touchStarts_;
    std::vector<InputEvent> injected_;      // touches of keys pressed during this delivery
    std::map<KeyCode, Point2> keyTouches_;  // keys held as touches, and where
    bool keyboardIsPrimary_ = false;

    std::vector<std::function<void()>> pending_;  // scene changes asked for during a frame
    bool inFrame_ = false;
    std::vector<std::unique_ptr<Node>> graveyard_;
    std::vector<std::unique_ptr<PhysicsBody>> bodyGraveyard_;
    std::vector<std::unique_ptr<Scene>> stack_;
    std::unique_ptr<Transition> transition_;
    bool animating_ = true;
    bool ended_ = false;
};

}  // namespace engine
