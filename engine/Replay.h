// Recording a launch and playing it back exactly. The game is a function of what enters the engine
// from the host: each frame's length, the wall-clock second it reads, the input queued before it
// and the app's trips to the background; and of the saved values the launch starts from. A replay
// file holds exactly those, and a hash of what each frame shows so that a playback can tell the
// first frame at which it parts from the recording. The format is in docs/engine.md.
//
// A file covers one launch, from the app's launch until it ends (or the process dies: the file is
// written frame by frame, and a file cut short plays up to its last whole frame).
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Director.h"
#include "engine/KeyValueStore.h"

namespace engine {

inline constexpr int kReplayFormatVersion = 1;
inline constexpr const char* kReplayExtension = ".qrp";

struct ReplayHeader {
    std::string gameVersion;    // the game build that recorded it; another build refuses the file
    int width = 0, height = 0;  // the frame size in pixels
    bool keyboardIsPrimary = false;
    // Frame lengths are whole ticks of 1 / ticksPerSecond (a frame that is not is kept as it is,
    // in 8 bytes): a microsecond for the desktop, 1/60 s for the test device.
    std::int64_t ticksPerSecond = 1000000;
    std::int64_t startSecond = 0;             // the wall clock at launch
    std::vector<KeyValueStore::Entry> saved;  // the saved progress at launch
};

// What the host did between two frames.
struct ReplayInput {
    enum class Kind : std::uint8_t {
        TouchBegan = 1,
        TouchMoved,
        TouchEnded,
        KeyPressed,
        KeyReleased,
        Background,  // the app was sent to the background (applicationDidEnterBackground)
        Foreground,
        Relaunch,      // the app was launched again inside the living process
        KeyCancelled,  // the key's device went away while it was held
    };
    Kind kind{};
    int touchId = 0;
    Point2 location{};
    KeyCode key = KeyCode::Other;
    bool operator==(const ReplayInput&) const = default;
};

struct ReplayFrame {
    std::vector<ReplayInput> input;         // queued (or done) before the frame, in order
    double seconds = 0;                     // its length
    std::int64_t second = 0;                // the wall clock it reads
    std::uint8_t hash = 0;                  // the low byte of frameHash() once it had run
    bool hashed = true;                     // false: the process stopped during this frame (the file's last)
    std::optional<std::uint32_t> sealHash;  // the low 32 bits, on every 60th frame
};

struct ReplayEnd {
    std::int64_t frames = 0;
    std::uint64_t hash = 0;  // frameHash() after the last frame
    std::vector<KeyValueStore::Entry> saved;
    bool operator==(const ReplayEnd&) const;
};

struct Replay {
    ReplayHeader header;
    std::vector<ReplayFrame> frames;
    std::vector<ReplayInput> trailing;  // after the last frame
    std::optional<ReplayEnd> end;       // none: the recording stopped before the launch ended
};

// A file read. On failure `replay` is empty and `error` says why in one line; `foreign` tells a
// file of another format or game version from a damaged one.
struct ReplayLoad {
    std::optional<Replay> replay;
    std::string error;
    bool foreign = false;
};
// `gameVersion` is the version of the game playing it: a recording of another is refused.
ReplayLoad readReplay(const std::string& path, const std::string& gameVersion);
ReplayLoad parseReplay(std::string_view bytes, const std::string& name, const std::string& gameVersion);
// The whole file at once (for tools and edited copies); false if it cannot be written.
bool writeReplay(const std::string& path, const Replay& replay);
std::string encodeReplay(const Replay& replay);

// A hash of what the running scene shows: every visible node's kind, transform, size, colour,
// opacity, picture and text, in draw order. The same on every platform and renderer (no pixels).
std::uint64_t frameHash(Director& director);

// The header a recording of `director`'s launch starts with: the game's version, the director's
// frame size, its wall clock and the store's values now.
ReplayHeader replayHeaderFor(Director& director, std::int64_t ticksPerSecond, const std::string& gameVersion);

// Records the launch of the director it observes. A frame's record, with the input queued before
// it, is written when the frame begins (so a frame that crashes is in the file), its hash when the
// next one begins; the end state only by finish(). A recorder that could not open its file says
// so once (engine::log) and records nothing: the game plays on.
class ReplayRecorder final : public FrameObserver {
public:
    // Creates the missing folders of `path` and replaces any file there. Call right before the
    // app's launch: the C library's generator is put back where a fresh process has it, so that
    // a launch plays the same in any process.
    ReplayRecorder(const std::string& path, ReplayHeader header, Director& director);
    ~ReplayRecorder() override;
    ReplayRecorder(const ReplayRecorder&) = delete;
    ReplayRecorder& operator=(const ReplayRecorder&) = delete;
    bool ok() const;
    const std::string& path() const;

    // What reaches the app without passing through the director.
    void background();
    void foreground();
    void relaunch();
    // The launch has ended: writes the end state (frames, last frame's hash, saved values) and
    // closes the file. Nothing is recorded after it.
    void finish();

    void inputQueued(Input kind, int touchId, Point2 location, KeyCode key) override;
    void frameBegan(double seconds, std::int64_t wallClockSecond) override;
    void frameEnded() override;

    std::int64_t frames() const;
    std::int64_t bytesWritten() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// What a replay drives: a director with an app launched on it.
class ReplayHost {
public:
    virtual ~ReplayHost() = default;
    virtual Director& replayDirector() = 0;
    // One frame of `seconds` in which the wall clock reads `second`.
    virtual void replayFrame(double seconds, std::int64_t second, bool draw) = 0;
    virtual void replayBackground() = 0;
    virtual void replayForeground() = 0;
    virtual void replayRelaunch() = 0;
};

// Plays a replay's frames into a host (already launched from the replay's header, see
// startReplayLaunch) and compares every frame with the recording.
class ReplayPlayer {
public:
    ReplayPlayer(const Replay& replay, ReplayHost& host);
    // Plays the next frame (the input before it, then the frame); false when there is none left
    // or the app has ended.
    bool playFrame(bool draw = true);
    // Plays everything left, including the input after the last frame.
    void playToEnd(bool draw = false);
    bool finished() const;
    std::int64_t framesPlayed() const { return played_; }
    // The first frame (counted from 1) whose picture differs from the recording's, if any.
    std::optional<std::int64_t> firstDifference() const { return firstDifference_; }
    std::uint64_t lastHash() const { return lastHash_; }
    // What the playback has come to: frames played, the last frame's hash, the saved values.
    ReplayEnd endState();

    struct Verdict {
        bool matches = false;
        std::optional<std::int64_t> partsAt;  // the frame where they part
        std::string explanation;              // one line
    };
    // After playToEnd: whether the playback ended as the recording did.
    Verdict verdict();

private:
    void deliver(const ReplayInput& input);
    const Replay& replay_;
    ReplayHost& host_;
    std::size_t next_ = 0;
    std::int64_t played_ = 0;
    bool trailingDone_ = false;
    std::optional<std::int64_t> firstDifference_;
    std::uint64_t lastHash_ = 0;
};

// Before the launch of a playback: the same generator state as the recording's launch.
void startReplayLaunch();
// The saved values of a header, set into a (fresh) store.
void seedStore(KeyValueStore& store, const std::vector<KeyValueStore::Entry>& saved);
// One line per end state: "frames 10800 (3:00.00), picture 1a2b..., saved: KEY=value ...".
std::string describeEnd(const ReplayEnd& end, double seconds);

}  // namespace engine
