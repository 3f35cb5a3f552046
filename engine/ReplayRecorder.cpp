// Recording a launch as it plays, frame by frame.
#include "engine/Replay.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/ReplayCodec.h"

namespace engine {

using namespace replaycodec;

// Captures the state a playback has to start from, so it must be taken before the launch changes
// the store or the clock moves on.
ReplayHeader replayHeaderFor(Director& director, std::int64_t ticksPerSecond,
                             const std::string& gameVersion) {
    ReplayHeader h;
    h.gameVersion = gameVersion;
    h.width = static_cast<int>(director.getFrameSize().width);
    h.height = static_cast<int>(director.getFrameSize().height);
    h.keyboardIsPrimary = director.isKeyboardPrimary();
    h.ticksPerSecond = ticksPerSecond;
    h.startSecond = director.wallClockSeconds();
    h.saved = director.store().entries();
    return h;
}

// Encoded bytes gather in e until write() puts them into the file. A null file means that
// recording never started or is over, and the calls that record then do nothing.
struct ReplayRecorder::Impl {
    Director& director;
    ReplayHeader header;
    std::string path;
    std::FILE* file = nullptr;
    Encoder e;
    std::int64_t ticks = 0, second = 0;
    std::int64_t frames = 0, written = 0;
    std::uint32_t sealCrc = 0;  // of what was written since the last seal
    std::uint64_t lastHash = 0;
    bool finished = false;

    explicit Impl(Director& d) : director(d) {}
    // Writes what is pending and keeps the running check of it.
    void write() {
        if (!file || e.out.empty()) return;
        std::fwrite(e.out.data(), 1, e.out.size(), file);
        // Flushing hands the bytes to the system, so they outlive a crash of the game.
        std::fflush(file);
        written += static_cast<std::int64_t>(e.out.size());
        e.out.clear();
    }
    // Only moves the check forward over the piece; putting its bytes into e is left to the caller.
    void append(const Encoder& piece) { sealCrc = crc32(sealCrc, piece.out.data(), piece.out.size()); }
    // Everything pending goes through here so that the seal's check covers it.
    void add(Encoder& piece) {
        append(piece);
        e.out += piece.out;
    }
    void lifecycle(ReplayInput::Kind kind) {
        if (!file || finished) return;
        Encoder piece;
        encodeInput(piece, ReplayInput{.kind = kind});
        add(piece);
    }
    // The order is fixed by what the check covers: the seal's tag and hash are counted in, then
    // the check itself is added uncounted. That is why the bytes go to e directly and not through
    // add(), which would count them twice. The next stretch starts again from 0.
    void seal() {
        Encoder s;
        s.byte(kSeal);
        s.fixed(static_cast<std::uint32_t>(lastHash), 4);
        append(s);
        s.fixed(sealCrc, 4);
        e.out += s.out;
        sealCrc = 0;
    }
};

ReplayRecorder::ReplayRecorder(const std::string& path, ReplayHeader header, Director& director)
    : impl_(std::make_unique<Impl>(director)) {
    impl_->header = std::move(header);
    impl_->path = path;
    impl_->second = impl_->header.startSecond;
    // Comes before the file is opened, so the random numbers start the same even when recording
    // fails.
    startReplayLaunch();
    std::error_code ec;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    // A failure here is not reported on its own: the fopen() below then fails and logs the reason.
    if (!parent.empty()) std::filesystem::create_directories(parent, ec);
    impl_->file = std::fopen(path.c_str(), "wb");
    if (!impl_->file) {
        logFormatted("cannot record this launch into %s (%s); playing without a replay", path.c_str(),
                     std::strerror(errno));
        return;
    }
    // The header bypasses add(), so the first seal's check starts with what follows it. It is
    // written at once, so even a launch that never reaches a frame leaves its starting state.
    encodeHeader(impl_->e, impl_->header);
    impl_->write();
}

// Without finish() the file closes with no end record, which the player's verdict tells as a
// recording that stops.
ReplayRecorder::~ReplayRecorder() {
    if (impl_->file) std::fclose(impl_->file);
}

// Also false once finish() has closed the file, not only when it could not be opened.
bool ReplayRecorder::ok() const { return impl_->file != nullptr; }
const std::string& ReplayRecorder::path() const { return impl_->path; }
std::int64_t ReplayRecorder::frames() const { return impl_->frames; }
std::int64_t ReplayRecorder::bytesWritten() const { return impl_->written; }

// The bytes wait in e until the next frameBegan() writes them, which puts the input ahead of the
// frame that start opens.
void ReplayRecorder::inputQueued(Input kind, int touchId, Point2 location, KeyCode key) {
    if (!impl_->file || impl_->finished) return;
    ReplayInput in{};
    switch (kind) {
        case Input::TouchBegan:
            in.kind = ReplayInput::Kind::TouchBegan;
            break;
        case Input::TouchMoved:
            in.kind = ReplayInput::Kind::TouchMoved;
            break;
        case Input::TouchEnded:
            in.kind = ReplayInput::Kind::TouchEnded;
            break;
        case Input::KeyPressed:
            in.kind = ReplayInput::Kind::KeyPressed;
            break;
        case Input::KeyReleased:
            in.kind = ReplayInput::Kind::KeyReleased;
            break;
        case Input::KeyCancelled:
            in.kind = ReplayInput::Kind::KeyCancelled;
            break;
    }
    in.touchId = touchId;
    in.location = location;
    in.key = key;
    Encoder piece;
    encodeInput(piece, in);
    impl_->add(piece);
}

void ReplayRecorder::background() { impl_->lifecycle(ReplayInput::Kind::Background); }
void ReplayRecorder::foreground() { impl_->lifecycle(ReplayInput::Kind::Foreground); }
void ReplayRecorder::relaunch() { impl_->lifecycle(ReplayInput::Kind::Relaunch); }

void ReplayRecorder::frameBegan(double seconds, std::int64_t wallClockSecond) {
    if (!impl_->file || impl_->finished) return;
    Encoder piece;
    encodeFrameStart(piece, seconds, wallClockSecond, impl_->header.ticksPerSecond, impl_->ticks,
                     impl_->second);
    impl_->add(piece);
    // Written before the frame runs: a frame that crashes is in the file, input and all.
    impl_->write();
}

// Must follow the frame's drawing state being settled, since the hash is taken from the scene as
// it is now. One byte goes out per frame; the whole hash is kept for the seal and the end. Both
// wait in memory until the next frameBegan() or finish().
void ReplayRecorder::frameEnded() {
    if (!impl_->file || impl_->finished) return;
    ++impl_->frames;
    impl_->lastHash = frameHash(impl_->director);
    Encoder piece;
    piece.byte(static_cast<std::uint8_t>(impl_->lastHash));
    impl_->add(piece);
    // Comes after the frame's hash byte is added, so the seal covers the frame it closes.
    if (impl_->frames % kFramesPerSeal == 0) impl_->seal();
}

void ReplayRecorder::finish() {
    if (!impl_->file || impl_->finished) return;
    ReplayEnd end;
    end.frames = impl_->frames;
    // A launch that ended before its first frame has no last hash, so the scene is hashed here, as
    // the player does.
    end.hash = impl_->frames > 0 ? impl_->lastHash : frameHash(impl_->director);
    end.saved = impl_->director.store().entries();
    Encoder piece;
    encodeEnd(piece, end);
    piece.entries(end.saved);
    impl_->add(piece);
    Encoder check;
    // Closes the stretch since the last seal. Like a seal's check, it goes past add() because it
    // cannot cover itself.
    check.fixed(impl_->sealCrc, 4);
    impl_->e.out += check.out;
    impl_->write();
    impl_->finished = true;
    std::fclose(impl_->file);
    // Cleared so that the destructor does not close the file a second time.
    impl_->file = nullptr;
}

}  // namespace engine
