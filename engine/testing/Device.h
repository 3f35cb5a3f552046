// The headless test device: the real engine, drawing with SDL's software renderer into an
// offscreen surface (or not drawing at all), the recording audio backend, a store in a fresh
// temporary file and a virtual clock of exactly 1/60 s per frame. The same inputs give the same
// frames.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Application.h"
#include "engine/Director.h"
#include "engine/Gamepad.h"
#include "engine/KeyValueStore.h"
#include "engine/Keyboard.h"
#include "engine/Node.h"
#include "engine/Replay.h"
#include "engine/Scene.h"
#include "engine/SdlSession.h"
#include "engine/testing/LogRecorder.h"
#include "engine/testing/RecordingAudio.h"

namespace engine {
class Renderer;
}

namespace engine::testing {

struct DeviceOptions {
    int width = 1920, height = 1080;           // frame size in pixels
    std::string storePath;                     // empty: a fresh temporary store, deleted afterwards
    std::int64_t wallClockStart = 1700000000;  // wall-clock seconds at launch
    bool render = true;                        // false: frames are not drawn (faster)
    bool keyboardIsPrimary = false;            // true: a desktop, whose main input is a keyboard
    // An SDL_Window* to draw into with its own (accelerated) renderer instead of offscreen; for
    // benchmarks. The caller keeps the window open while the device lives.
    void* window = nullptr;
    // Records the launch into this replay file (engine/Replay.h); the file's end state is written
    // when the device is destroyed or finishRecording() is called.
    std::string recordPath;
    std::string appVersion;  // the game version a recording names
    // True: after each frame the device waits for the store's background sync (see
    // KeyValueStore::durable()), as a disk a thousand times faster than the device's frames would
    // be. False: frames run on while the sync is under way, as they would on a slow disk.
    bool waitForDisk = true;
};

struct NodeInfo {       // one node of the running scene, world coordinates
    std::string type;   // "sprite", "label", "shape", "layer", "render texture", "node"
    std::string image;  // sprite image path as the game asked for it
    std::string text;   // label text
    float x, y;         // world position of the anchor
    float width,
        height;      // content size times the world scale; for shape nodes, the box around what they draw
    float rotation;  // world rotation, degrees clockwise
    bool visible;    // the node and all its ancestors are visible
    int opacity;
    int r, g, b;
    int z;
    int tag;
    int bodyMask;  // collision bitmask of the node's physics body in the world, -1 if none
    Node* node;    // the node itself, valid until the next frame
};

class Device : public ReplayHost {
public:
    Device(DeviceOptions options, std::function<std::unique_ptr<Application>()> makeApp);
    ~Device() override;
    // A device made for playing `header`'s recording: its frame size, keyboard, wall clock and a
    // fresh store seeded with the saved values, launched. Play it with a ReplayPlayer.
    static std::unique_ptr<Device> forReplay(const ReplayHeader& header,
                                             std::function<std::unique_ptr<Application>()> makeApp,
                                             bool render = false, void* window = nullptr);
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    void launch();  // create the app and run its launch
    // Runs the launch of a second app instance in the same process, as when the native part is
    // loaded again inside a living app (the view already exists).
    void relaunch();
    void advance(double seconds);  // whole frames of 1/60 s covering `seconds`
    void frames(int n);
    void touchBegin(int id, float x, float y);  // delivered at the next frame
    void touchMove(int id, float x, float y);
    void touchEnd(int id, float x, float y);
    void tap(float x, float y);  // begin, one frame, end, one frame
    void backKey();              // back key released, delivered at the next frame
    void keyPress(KeyCode key);  // delivered at the next frame
    void keyRelease(KeyCode key);
    void key(KeyCode key);  // press, one frame, release, one frame
    // A game controller, as a host turns its buttons and axes into keys.
    Gamepad& gamepad() { return *gamepad_; }
    // A keyboard as a host with a window has it: keys held through it are cancelled, not
    // released, when the window loses the focus (loseFocus), and their late releases are ignored.
    // (keyPress and keyRelease above go to the director directly.)
    Keyboard& keyboard() { return *keyboard_; }
    void loseFocus() { keyboard_->focusLost(); }
    void enterBackground();
    void enterForeground();
    // With a renderer, frames are drawn unless this is turned off (a benchmark reaching a late
    // moment fast); the game runs the same either way.
    void setDrawing(bool on) { drawing_ = on; }
    Renderer* renderer() { return renderer_.get(); }

    // The recorder of DeviceOptions::recordPath (null before the launch or without one).
    ReplayRecorder* recorder() { return recorder_.get(); }
    // Writes the recording's end state now.
    void finishRecording();

    // ReplayHost: a frame of any length, and the wall clock then follows the replay's seconds.
    Director& replayDirector() override { return *director_; }
    void replayFrame(double seconds, std::int64_t second, bool draw) override;
    void replayBackground() override { enterBackground(); }
    void replayForeground() override { enterForeground(); }
    void replayRelaunch() override { relaunch(); }

    KeyValueStore& store();
    // What the platform layer logged since the device was made (a missing picture, a store that
    // could not save), in order.
    const LogRecorder& log() const { return *log_; }
    const std::vector<AudioEvent>& audio() const;
    RecordingAudio& recordingAudio() { return *audio_; }
    std::int64_t wallClock() const;  // wallClockStart + floor(simulated seconds)
    double time() const;             // simulated seconds since launch
    Scene* runningScene();
    bool ended() const;  // the app asked to end
    bool launched() const { return app_ != nullptr; }
    Director& director() { return *director_; }
    Application* app() { return app_.get(); }

    std::vector<NodeInfo> nodes();  // the running scene's nodes in draw order
    template <class T>
    T* findNode() {  // first node of type T in the running scene, or null
        Scene* s = runningScene();
        return s ? find<T>(s) : nullptr;
    }
    template <class T>
    std::vector<T*> findNodes() {
        std::vector<T*> out;
        if (Scene* s = runningScene()) collect<T>(s, out);
        return out;
    }
    // The box around the pixels a label's text inks, in world coordinates (its node's rotation
    // ignored); zero-sized for a node that is not a label or inks nothing.
    static Rect inkBox(const Node* node);
    bool screenshot(const std::string& pngPath);  // draw the current frame into a PNG
    // The colour of one pixel of the last drawn frame, in design coordinates (y up).
    Rgba pixel(int x, int y);

private:
    template <class T>
    static T* find(Node* n) {
        if (auto* t = dynamic_cast<T*>(n)) return t;
        for (const auto& c : n->getChildren())
            if (T* t = find<T>(c.get())) return t;
        return nullptr;
    }
    template <class T>
    static void collect(Node* n, std::vector<T*>& out) {
        if (auto* t = dynamic_cast<T*>(n)) out.push_back(t);
        for (const auto& c : n->getChildren()) collect<T>(c.get(), out);
    }

    // First, so that it records from the first message to the last.
    std::unique_ptr<LogRecorder> log_;
    DeviceOptions options_;
    std::function<std::unique_ptr<Application>()> makeApp_;
    std::unique_ptr<SdlSession> sdl_;
    std::string tempDir_;
    std::unique_ptr<KeyValueStore> store_;
    std::unique_ptr<RecordingAudio> audio_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<Director> director_;
    std::unique_ptr<Gamepad> gamepad_;
    std::unique_ptr<Keyboard> keyboard_;
    std::unique_ptr<Application> app_;
    std::vector<std::unique_ptr<Application>> retiredApps_;
    std::unique_ptr<ReplayRecorder> recorder_;
    std::int64_t frames_ = 0;
    double otherSeconds_ = 0;  // what frames of other lengths than 1/60 s added to time()
    std::optional<std::int64_t> replaySecond_;
    bool drawing_ = true;
};

}  // namespace engine::testing
