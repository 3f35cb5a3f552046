// Recorded launches play back exactly: a device run and its replay show the same frames, the
// committed recordings still end as they did, an edited recording parts at the frame it changes,
// and damaged or foreign files are refused without anything being written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/GameApp.h"
#include "engine/DesktopReplay.h"
#include "engine/DesktopShell.h"
#include "engine/Renderer.h"
#include "engine/Replay.h"
#include "game/Helicopter.h"
#include "game/StoreKeys.h"
#include "scenes/GameOverScene.h"
#include "tests/support/Autopilot.h"
#include "tests/support/GameFixture.h"
#include "tests/support/ReplayScenarios.h"

namespace fs = std::filesystem;
using engine::testing::Device;

namespace {

// Passed on as a function and not as an object, so that the recording device, the replaying device
// and the shell each build a game of their own.
std::unique_ptr<engine::Application> makeGame() { return std::make_unique<GameApp>(); }

// A fresh folder that is deleted with all it holds when the object goes. Declare it before
// whatever writes into it, so that it is destroyed last.
struct TempDir {
    fs::path path;
    TempDir() {
        // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer
        // to a literal.
        char pattern[] = "/tmp/quorvel-replay-test-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~TempDir() {
        // With an error code remove_all reports a failure there; without one it could throw out of
        // a destructor.
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
};

std::string committed(const std::string& name) {
    return std::string(QUORVEL_SOURCE_DIR) + "/tests/replays/" + name;
}

// The committed recordings were made where glibc's sines and cosines run their FMA code (ours and
// the CI's machines); a processor without it computes other bits, and a recording of ours parts
// there. On such a machine the tests play a recording of the same scenario made here instead.
bool recordedOnAMachineLikeThis() { return __builtin_cpu_supports("fma") && __builtin_cpu_supports("avx2"); }

// Gives the path of a recording that should match on this machine: the committed file, or one made
// here on first use and reused by later calls with the same name.
std::string recording(const std::string& name) {
    if (recordedOnAMachineLikeThis()) return committed(name + engine::kReplayExtension);
    static const TempDir folder;  // gone when the tests end
    const std::string path = folder.file(name + engine::kReplayExtension);
    if (!fs::exists(path))
        for (const auto& s : gametest::replayScenarios())
            if (s.name == name) gametest::recordScenario(s, path);
    return path;
}

// Reads in binary so that the bytes come back unchanged. A file that cannot be opened reads as an
// empty string.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void writeFile(const std::string& path, const std::string& bytes) {
    // The temporary stream closes at the end of this statement, so the bytes can be read back as
    // soon as the function returns. Truncating lets one path serve several cases.
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Keeps the full hash of every frame (and of its pixels, when drawn) and passes everything on.
class FrameHashes : public engine::FrameObserver {
public:
    // The director is given one observer here, so this takes that place and calls `next` itself.
    // When a launch is being recorded, `next` must be its recorder, or the recording would miss
    // the frames from here on.
    FrameHashes(Device& device, engine::FrameObserver* next) : device_(device), next_(next) {
        device.director().setFrameObserver(this);
    }
    // Puts `next` back, which needs the device to be alive still: declare this after the device.
    ~FrameHashes() override { device_.director().setFrameObserver(next_); }
    void inputQueued(Input kind, int id, engine::Point2 at, engine::KeyCode key) override {
        if (next_) next_->inputQueued(kind, id, at, key);
    }
    void frameBegan(double seconds, std::int64_t second) override {
        if (next_) next_->frameBegan(seconds, second);
    }
    void frameEnded() override {
        // The recorder ends its frame first, then the hash is taken from the same finished frame.
        if (next_) next_->frameEnded();
        std::uint64_t h = engine::frameHash(device_.director());
        if (engine::Renderer* r = device_.renderer()) {
            int w = 0, hgt = 0;
            const std::vector<std::uint8_t> px = r->readPixels(w, hgt);
            // Takes the pixels eight bytes at a time. Adding to i, instead of subtracting 8 from
            // the unsigned size, keeps an empty buffer from wrapping round; a tail shorter than
            // eight bytes is not hashed.
            for (std::size_t i = 0; i + 8 <= px.size(); i += 8) {
                std::uint64_t word;
                // Copied because a byte buffer may not be read through a pointer to a 64-bit
                // integer.
                std::memcpy(&word, &px[i], 8);
                // Multiplying after each xor makes the order of the words count, so the same
                // pixels in other places give another hash.
                h = (h ^ word) * 0x100000001B3ull;
            }
        }
        hashes.push_back(h);
    }
    std::vector<std::uint64_t> hashes;

private:
    Device& device_;
    engine::FrameObserver* next_;
};

// Each frame carries its own duration, so the length is their sum and not the frame count divided
// by a fixed rate.
double lengthOf(const engine::Replay& r) {
    double s = 0;
    for (const auto& f : r.frames) s += f.seconds;
    return s;
}

// runDesktop with these arguments; what it printed goes to `out`.
int runShell(std::vector<std::string> args, std::string* out = nullptr, std::string* err = nullptr) {
    // The program name goes in before any pointer is taken: inserting may move the strings, and
    // argv points into them.
    args.insert(args.begin(), "quorvel");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const int status =
        engine::runDesktop(static_cast<int>(argv.size()), argv.data(), GameApp::info(), makeGame);
    // Both captures are ended even when the caller wants neither text, since googletest allows
    // only one capture of each stream at a time and the next call starts new ones.
    const std::string o = testing::internal::GetCapturedStdout(), e = testing::internal::GetCapturedStderr();
    if (out) *out = o;
    if (err) *err = e;
    return status;
}

}  // namespace

TEST(Replay, ADeviceRunAndItsReplayShowTheSameEveryFrame) {
    struct Case {
        const char* name;
        bool render;
        int width, height;
        std::function<void(Device&)> play;
    };
    const Case cases[] = {
        {"a new player's lessons and a minute of the autopilot", false, 1920, 1080,
         [](Device& d) {
             d.advance(gametest::kToGameScene + 0.2);
             gametest::Autopilot pilot(d);
             ASSERT_TRUE(pilot.tapPlay());
             pilot.play(60);
             pilot.release();
             d.frames(2);
         }},
        {"drawn frames: a pause, a key, a gamepad, the background and a relaunch", true, 640, 360,
         [](Device& d) {
             d.advance(gametest::kToGameScene + 0.2);
             gametest::Autopilot pilot(d);
             ASSERT_TRUE(pilot.tapPlay());
             pilot.play(2);
             pilot.release();
             d.backKey();
             d.advance(0.5);
             d.key(engine::KeyCode::Space);
             d.advance(3.5);
             d.gamepad().button(engine::GamepadButton::A, true);
             d.frames(20);
             d.gamepad().axis(engine::GamepadAxis::RightTrigger, 0.9f);
             d.frames(20);
             d.gamepad().axis(engine::GamepadAxis::RightTrigger, 0);
             d.gamepad().button(engine::GamepadButton::A, false);
             d.enterBackground();
             d.advance(1);
             d.enterForeground();
             d.advance(0.5);
             d.relaunch();
             d.advance(2.5);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("run.qrp");
        std::vector<std::uint64_t> recorded;
        {
            // The device lives only in this block. Its destructor completes the file with the end
            // state, so the recording must not be read before the block closes.
            engine::testing::DeviceOptions o = gametest::headless(c.width, c.height);
            o.render = c.render;
            o.recordPath = path;
            o.appVersion = GameApp::info().version;
            o.wallClockStart = 1700000777;
            // A fixed start for the wall clock, which the header must carry so that a replay
            // begins at the same second.
            Device device(o, makeGame);
            // Set before the launch, because the header saves the store as the launch found it.
            // The replaying device gets its 77 coins from there and from nowhere else in this
            // test.
            device.store().setInt(keys::kTotalCoins, 77);
            device.launch();
            // Installed before the first frame is played: the frame count in the recording's end
            // must equal the number of hashes kept here.
            FrameHashes hashes(device, device.recorder());
            c.play(device);
            // Copied out while the observer exists. At the end of the block it is destroyed before
            // the device, which hands the director back to the recorder in time for the device's
            // own end.
            recorded = hashes.hashes;
        }
        const engine::ReplayLoad load = engine::readReplay(path, GameApp::info().version);
        ASSERT_TRUE(load.replay) << load.error;
        const engine::Replay& r = *load.replay;
        EXPECT_EQ(r.header.width, c.width);
        EXPECT_EQ(r.header.startSecond, 1700000777);
        ASSERT_EQ(r.header.saved.size(), 1u) << "the store the launch started from";
        EXPECT_EQ(r.header.saved[0].key, keys::kTotalCoins);
        ASSERT_TRUE(r.end);
        ASSERT_EQ(r.end->frames, static_cast<std::int64_t>(recorded.size()));

        auto device = Device::forReplay(r.header, makeGame, c.render);
        engine::ReplayPlayer player(r, *device);
        std::vector<std::uint64_t> replayed;
        {
            // This device is not recording, so there is no observer to pass on to or to put back.
            FrameHashes hashes(*device, nullptr);
            player.playToEnd(true);
            replayed = hashes.hashes;
        }
        // The lengths are compared first because the loop below indexes both lists by the length
        // of one.
        ASSERT_EQ(replayed.size(), recorded.size());
        for (std::size_t i = 0; i < recorded.size(); ++i)
            ASSERT_EQ(replayed[i], recorded[i]) << "frame " << i + 1 << " of " << recorded.size();
        EXPECT_TRUE(player.verdict().matches) << player.verdict().explanation;
        EXPECT_EQ(device->store().getInt(keys::kTotalCoins), 77);

        // What a frame shows is the same without drawing: a desktop's recording checks headless.
        auto headless = Device::forReplay(r.header, makeGame, false);
        // The same recording is played on a second device, since the first has already been played
        // to its end.
        engine::ReplayPlayer check(r, *headless);
        check.playToEnd();
        EXPECT_TRUE(check.verdict().matches) << check.verdict().explanation;
    }
}

class CommittedReplay : public testing::TestWithParam<std::string> {};

TEST_P(CommittedReplay, PlaysFrameByFrameAsRecordedAndEndsAsItsEndFileSays) {
    const std::string name = GetParam();
    const engine::ReplayLoad load = engine::readReplay(recording(name), GameApp::info().version);
    ASSERT_TRUE(load.replay) << load.error;
    const engine::Replay& r = *load.replay;
    ASSERT_TRUE(r.end);
    auto device = Device::forReplay(r.header, makeGame);
    engine::ReplayPlayer player(r, *device);
    player.playToEnd();
    const engine::ReplayPlayer::Verdict v = player.verdict();
    // This holds on every machine, because the recording played was made with matching arithmetic.
    // Only the comparison with the committed end file below depends on the processor.
    EXPECT_TRUE(v.matches)
        << name << ": " << v.explanation
        << "\n(a change that moves this on purpose records the replays again: make replays)";
    // Skipping leaves the test here, but a failure already noted above still fails it.
    if (!recordedOnAMachineLikeThis()) GTEST_SKIP() << "the committed end states hold where sines use FMA";
    // The end file is compared as exact text, so the newlines at its end, which the description
    // lacks, are dropped first.
    std::string expected = readFile(committed(name + ".end"));
    while (!expected.empty() && expected.back() == '\n') expected.pop_back();
    EXPECT_EQ(engine::describeEnd(player.endState(), lengthOf(r)), expected);
}

INSTANTIATE_TEST_SUITE_P(Replay, CommittedReplay,
                         testing::Values("model1-wreck", "model5-zombified", "pause-relaunch-back"));

TEST(Replay, TheCommittedRunsAreWhatTheirNamesSay) {
    auto play = [](const std::string& name, const std::function<void(Device&)>& eachFrame) {
        const engine::ReplayLoad load = engine::readReplay(recording(name), GameApp::info().version);
        // An EXPECT, because ASSERT returns nothing and this lambda returns a replay. On failure
        // the callers get an empty one, and their own expectations fail without touching a missing
        // recording.
        EXPECT_TRUE(load.replay) << load.error;
        if (!load.replay) return engine::Replay{};
        auto device = Device::forReplay(load.replay->header, makeGame);
        engine::ReplayPlayer player(*load.replay, *device);
        while (player.playFrame(false)) eachFrame(*device);
        return *load.replay;
    };
    // The first model flown to its wreck: the run ends on the game over.
    bool wrecked = false;
    // The flag stays set once the scene has been seen, so it does not matter whether the game over
    // is still there in the last frame.
    play("model1-wreck", [&](Device& d) { wrecked = wrecked || d.findNode<GameOverScene>(); });
    EXPECT_TRUE(wrecked);
    // The fifth model meets the zombified helicopters and shoots at them.
    int selected = -1;
    bool metZombified = false;
    play("model5-zombified", [&](Device& d) {
        GameScene* gs = gametest::gameScene(d);
        // Frames without a game scene or before the run has started are passed over, so the model
        // noted is one that was really flown.
        if (!gs || !gs->isGameStarted) return;
        // The index starts at 0, so the fifth model is 4.
        selected = gs->helicopter.currentSelected;
        for (int z = 0; z < Helicopter::kZombifiedHelis; ++z)
            metZombified =
                metZombified || gs->helicopter.stats[Helicopter::kModels + z].HP < Helicopter::kZombifiedHP;
    });
    EXPECT_EQ(selected, 4);
    EXPECT_TRUE(metZombified);
    // A pause, bursts of the back key, a trip to the background and a relaunch.
    const engine::Replay pause = play("pause-relaunch-back", [](Device&) {});
    int relaunches = 0, backs = 0, trips = 0;
    for (const auto& f : pause.frames)
        for (const auto& in : f.input) {
            // Each comparison adds 1 when true and 0 otherwise. For the back key only the release
            // is counted, so a press and its release make one.
            relaunches += in.kind == engine::ReplayInput::Kind::Relaunch;
            trips += in.kind == engine::ReplayInput::Kind::Background;
            backs += in.kind == engine::ReplayInput::Kind::KeyReleased && in.key == engine::KeyCode::Back;
        }
    EXPECT_EQ(relaunches, 1);
    EXPECT_EQ(trips, 1);
    EXPECT_GE(backs, 15);
}

TEST(Replay, ACheckOfTheCommittedReplaysPassesAndAnEditedEventPartsAtItsFrame) {
    TempDir dir;
    std::string out;
    // The exit status tells the outcomes apart: 0 when the replay matches, 1 when it parts from
    // the recording, 2 when the file or the arguments are refused.
    EXPECT_EQ(runShell({"--replay", recording("model1-wreck"), "--check"}, &out), 0) << out;
    EXPECT_NE(out.find("matches the recording"), std::string::npos) << out;
    EXPECT_NE(out.find(std::string(keys::kCurrentScore) + "="), std::string::npos) << out;

    engine::ReplayLoad load = engine::readReplay(recording("model1-wreck"), GameApp::info().version);
    ASSERT_TRUE(load.replay);
    engine::Replay edited = *load.replay;
    // A press of the climbing finger, a minute into the run, moved to the other half of the screen
    // (where it fires instead).
    std::size_t at = 0;
    // Starts 3600 frames in, a minute at 60 frames a second. Since no match can lie at index 0,
    // `at` can also serve as the sign that nothing has been found yet.
    for (std::size_t i = 60 * 60; i < edited.frames.size() && !at; ++i)
        for (auto& in : edited.frames[i].input)
            if (in.kind == engine::ReplayInput::Kind::TouchBegan && in.touchId == 101) {
                in.location.x = static_cast<float>(edited.header.width) - 10;
                at = i;
                break;
            }
    ASSERT_NE(at, 0u);
    const std::string path = dir.file("edited.qrp");
    // Only the touch has been changed. The frames keep the checks of the original run, and the
    // replay parts from those.
    ASSERT_TRUE(engine::writeReplay(path, edited));
    EXPECT_EQ(runShell({"--replay", path, "--check"}, &out), 1) << out;
    // The edited press reaches the game in frame at + 1 and shows in it; a frame's own check is a
    // byte, so one in 256 edits shows a frame or two later.
    const std::string parts = "parts from the recording at frame ";
    const std::size_t where = out.find(parts);
    ASSERT_NE(where, std::string::npos) << out;
    // atol stops at the first character that is not a digit, so the rest of the message does no
    // harm. Frames are named from 1: an edit at index 3700 is expected at frame 3701.
    const long named = std::atol(out.c_str() + where + parts.size());
    EXPECT_GE(named, static_cast<long>(at + 1)) << out;
    EXPECT_LE(named, static_cast<long>(at + 3)) << out;
    EXPECT_EQ(named, static_cast<long>(at + 1)) << out;
}

TEST(Replay, DamagedAndForeignFilesAreRefusedWithStatusTwoAndNothingWritten) {
    TempDir dir;
    const std::string data = dir.file("data");
    fs::create_directories(data);
    const char* oldXdg = std::getenv("XDG_DATA_HOME");
    // Copied, because setenv may invalidate the pointer that getenv returned. After this the
    // pointer only tells whether the variable was set.
    const std::string savedXdg = oldXdg ? oldXdg : "";
    setenv("XDG_DATA_HOME", data.c_str(), 1);

    const std::string good = readFile(recording("pause-relaunch-back"));
    // Parsed, changed and encoded again, so the file is whole in every other respect and its
    // version is the sole ground for refusing it.
    engine::Replay older = *engine::parseReplay(good, "x", GameApp::info().version).replay;
    older.header.gameVersion = "0.9.0";
    std::string flipped = good;
    // Flipping a bit changes the byte whatever it was, which writing a fixed value would not
    // guarantee.
    flipped[good.size() / 2] ^= 0x20;
    std::string otherFormat = good;
    // The refusal has to name the format read from this byte, not report the file as damaged.
    otherFormat[4] = 2;
    struct Case {
        const char* name;
        std::string bytes;
        int status;
        const char* says;
    };
    const Case cases[] = {
        {"not a replay", "my best score was 9000\n", 2, "is not a replay file"},
        {"another format", otherFormat, 2, "format 2"},
        {"another version of the game", engine::encodeReplay(older), 2, "recorded by version 0.9.0"},
        {"a byte changed", flipped, 2, "is damaged"},
        {"cut inside its header", good.substr(0, 12), 2, "is damaged"},
        // A recording cut short (the game was killed) plays up to where it stops.
        {"cut in the middle", good.substr(0, good.size() / 2), 0, "stops without an end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.file("case.qrp");
        writeFile(path, c.bytes);
        std::string out, err;
        EXPECT_EQ(runShell({"--replay", path, "--check"}, &out, &err), c.status) << out << err;
        // Refusals and check results may go to different streams, so the words are looked for in
        // both together.
        EXPECT_NE((out + err).find(c.says), std::string::npos) << out << err;
        EXPECT_EQ(readFile(path), c.bytes) << "the file is left as it was";
    }
    std::string err;
    // runShell overwrites `err` on each call, so every search below sees only the latest run's
    // message.
    EXPECT_EQ(runShell({"--replay", dir.file("missing.qrp"), "--check"}, nullptr, &err), 2);
    EXPECT_NE(err.find("cannot read"), std::string::npos) << err;
    EXPECT_EQ(runShell({"--check"}, nullptr, &err), 2) << "a check of nothing";
    EXPECT_NE(err.find("--check goes with --replay"), std::string::npos) << err;
    EXPECT_EQ(runShell({"--replay", recording("model1-wreck"), "--record", dir.file("r.qrp")}, nullptr, &err),
              2);
    EXPECT_FALSE(fs::exists(dir.file("r.qrp")));
    // This covers every run above, the recording that was cut short and played among them.
    EXPECT_TRUE(fs::is_empty(data)) << "a replay writes no store and records nothing";
    // The variable belongs to the whole process, so later tests would see the change. One that was
    // unset is removed again, because an empty value is not the same as none.
    if (oldXdg) {
        setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
    } else {
        unsetenv("XDG_DATA_HOME");
    }
}

TEST(Replay, ALaunchThatDiesLeavesARecordingThatPlaysUpToItsLastFrame) {
    TempDir dir;
    const std::string path = dir.file("killed.qrp");
    constexpr int kFrames = 1000;
    // The launch dies in a process of its own, so the test survives to read what it left behind.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        engine::testing::DeviceOptions o = gametest::headless();
        o.recordPath = path;
        o.appVersion = GameApp::info().version;
        Device device(o, makeGame);
        gametest::skipLessons(device);
        device.launch();
        device.advance(gametest::kToGameScene + 0.2);
        gametest::Autopilot pilot(device);
        pilot.tapPlay();
        // Begins at the number of frames already run, so that the total comes to 1000: at 5
        // seconds 300 are done and 700 remain.
        for (int i = static_cast<int>(device.time() * 60); i < kFrames; ++i) pilot.frame();
        // It also skips the child's copy of `dir`, whose destructor would delete the recording
        // before the parent could read it.
        _exit(0);  // no destructor, no end state: as a crash leaves it
    }
    int status = 0;
    // Waits for the child to finish, so that the file is no longer growing when it is read.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    const engine::ReplayLoad load = engine::readReplay(path, GameApp::info().version);
    ASSERT_TRUE(load.replay) << load.error;
    // No end state, yet all the frames are there: they must reach the file as they are played and
    // not when the device closes.
    EXPECT_FALSE(load.replay->end);
    EXPECT_EQ(load.replay->frames.size(), static_cast<std::size_t>(kFrames));
    auto device = Device::forReplay(load.replay->header, makeGame);
    engine::ReplayPlayer player(*load.replay, *device);
    player.playToEnd();
    EXPECT_EQ(player.framesPlayed(), kFrames);
    // With no end to compare, the verdict rests on the checks kept with the frames.
    EXPECT_TRUE(player.verdict().matches) << player.verdict().explanation;
}

TEST(Replay, TheDesktopKeepsTheLastTwentyRecordings) {
    TempDir dir;
    const std::string folder = engine::recordingsFolder(dir.file("progress.db"));
    EXPECT_EQ(fs::path(folder), dir.path / "replays");
    fs::create_directories(folder);
    // The seconds are padded to two digits so that the order of the names is the order of time: 09
    // comes before 10.
    for (int i = 0; i < 25; ++i)
        writeFile(folder + "/20260101-0000" + (i < 10 ? "0" : "") + std::to_string(i) + ".qrp", "x");
    writeFile(folder + "/notes.txt", "kept");
    // Makes room by deleting the oldest recordings and returns the path for the new one without
    // creating it.
    const std::string next = engine::startRecordingIn(folder, engine::kRecordingsKept);
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(folder)) left.push_back(e.path().filename().string());
    // A directory is listed in no particular order. Once sorted, the names that start with a digit
    // come before the notes.
    std::sort(left.begin(), left.end());
    ASSERT_EQ(left.size(), 20u) << "19 recordings and the notes; the new one makes 20";
    // 25 recordings less the 19 kept makes six deleted, 000000 to 000005.
    EXPECT_EQ(left.front(), "20260101-000006.qrp");
    EXPECT_EQ(left.back(), "notes.txt");
    EXPECT_EQ(fs::path(next).parent_path(), fs::path(folder));
    // The new name has to sort after the newest one there, or a later clean-up by name would take
    // it for an old recording.
    EXPECT_GT(fs::path(next).filename().string(), "20260101-000024.qrp");
    EXPECT_FALSE(fs::exists(next));
}

TEST(Replay, ALaunchThatCannotBeRecordedSaysSoOnceAndPlaysOn) {
    engine::testing::DeviceOptions o = gametest::headless();
    // Folders cannot be created under /proc, even by root, so opening this path fails whoever runs
    // the test.
    o.recordPath = "/proc/no-such-folder/run.qrp";
    o.appVersion = GameApp::info().version;
    Device device(o, makeGame);
    gametest::launchToMenu(device);
    // The recorder exists even though it could not open its file; ok() is what tells the two cases
    // apart.
    ASSERT_NE(device.recorder(), nullptr);
    EXPECT_FALSE(device.recorder()->ok());
    // Exactly one, although many frames have passed by now: the failure is not logged again for
    // each of them.
    EXPECT_EQ(device.log().count("cannot record this launch into /proc/no-such-folder/run.qrp"), 1)
        << device.log().text();
    EXPECT_NE(gametest::gameScene(device), nullptr) << "the game reached its menu";
}
