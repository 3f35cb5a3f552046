/*
 * Names the files of recorded launches and plays a recording back, in a window or as a check
 * without one. runDesktopReplay reads the recording, starts the game afresh inside a
 * ShellReplayHost and lets a ReplayPlayer step it through that host; report then prints the
 * verdict and turns it into the exit status. In a window, a loop paces the frames by the real
 * clock and answers the keys. The host draws into the window, so it has to be gone before the
 * window is destroyed.
 */
#include "engine/DesktopReplay.h"

#include <SDL.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <vector>

#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/Replay.h"
#include "engine/SdlSession.h"

namespace fs = std::filesystem;

namespace engine {

// A store path without a folder, such as "progress.db", gives "./replays"; "/a/progress.db" gives
// "/a/replays".
std::string recordingsFolder(const std::string& storePath) {
    const fs::path parent = fs::path(storePath).parent_path();
    return ((parent.empty() ? fs::path(".") : parent) / "replays").string();
}

// Only chooses the name; the file is not created here. Failures to make the folder or delete a
// file are passed over, and a name is returned all the same.
std::string startRecordingIn(const std::string& folder, int keep) {
    std::error_code ec;
    fs::create_directories(folder, ec);
    std::vector<fs::path> kept;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        if (entry.is_regular_file(ec) && entry.path().extension() == kReplayExtension)
            kept.push_back(entry.path());
    // The names are local dates and times, so they sort from the oldest.
    std::sort(kept.begin(), kept.end());
    // Leaves room for the new file: with 20 recordings and `keep` 20, one is deleted and 19 stay.
    // `keep` is added on the left rather than subtracted from the size, because the unsigned
    // difference would wrap when there are fewer recordings than `keep`.
    for (std::size_t i = 0; i + static_cast<std::size_t>(keep) <= kept.size(); ++i) fs::remove(kept[i], ec);

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    fs::path path = fs::path(folder) / (std::string(stamp) + kReplayExtension);
    // A launch within the same second as another gets "-2" after the stamp, then "-3", so no
    // existing recording is taken over.
    for (int n = 2; fs::exists(path, ec); ++n)
        path = fs::path(folder) / (std::string(stamp) + "-" + std::to_string(n) + kReplayExtension);
    return path.string();
}

namespace {

// Plays without a sound: ids as a real backend hands them out, since the game keeps them.
class SilentAudio final : public AudioEngine {
public:
    void preload(const std::string&) override {}
    int play(const std::string&, bool, float) override { return nextId_++; }
    void stop(int) override {}

private:
    // Counts up from 1, so no two sounds of a playback share an id.
    int nextId_ = 1;
};

// A launch played from a recording: its frame size and keyboard, its wall clock, and a store of
// its own in a temporary folder seeded with the values it started from (the player's store is
// never opened). With a window it draws into it and plays the sounds; without, neither.
class ShellReplayHost final : public ReplayHost {
public:
    ShellReplayHost(const ReplayHeader& header, const AppInfo& app,
                    const std::function<std::unique_ptr<Application>()>& makeApp, SDL_Window* window,
                    bool mute)
        : makeApp_(makeApp), second_(header.startSecond) {
        // mkdtemp writes the folder's name over the X's, so this must be a writable array. If it
        // fails, tempDir_ stays empty and the destructor has no folder to remove.
        char pattern[] = "/tmp/replay-store-XXXXXX";
        if (const char* dir = mkdtemp(pattern)) tempDir_ = dir;
        store_ =
            std::make_unique<KeyValueStore>(tempDir_.empty() ? std::string() : tempDir_ + "/progress.db");
        // Seeded before launch() below, so that the game finds the recorded values when it starts.
        seedStore(*store_, header.saved);
        if (window) {
            renderer_ = Renderer::createForWindow(window, header.width, header.height, true);
            // The mixer is made before the director it needs for finding files, so the lambda
            // looks director_ up at each call and gives an empty path until there is one.
            auto mixer = std::make_unique<MixerAudio>([this](const std::string& path) {
                return director_ ? director_->assets().resolve(path) : "";
            });
            mixer->setMuted(mute);
            audio_ = std::move(mixer);
        } else {
            audio_ = std::make_unique<SilentAudio>();
        }
        DirectorConfig config;
        config.frameSize = {static_cast<float>(header.width), static_cast<float>(header.height)};
        // The director gets plain pointers to the store, the audio and the renderer; this host
        // owns them and must keep them alive longer than the director.
        config.store = store_.get();
        config.audio = audio_.get();
        config.renderer = renderer_.get();
        config.assetsRoot = defaultAssetsRoot(app);
        // The game's wall clock is the recorded second, which replayFrame moves on, and not the
        // time of the playback.
        config.wallClock = [this] { return second_; };
        config.keyboardIsPrimary = header.keyboardIsPrimary;
        director_ = std::make_unique<Director>(std::move(config));
        startReplayLaunch();
        launch();
    }
    // The order matters: the applications go before the director they were launched with, the
    // director before the objects it points to, and the folder last, once the store in it is
    // closed.
    ~ShellReplayHost() override {
        apps_.clear();
        director_.reset();
        audio_.reset();
        renderer_.reset();
        store_.reset();
        std::error_code ec;
        if (!tempDir_.empty()) std::filesystem::remove_all(tempDir_, ec);
    }
    bool launched() const { return launched_; }

    Director& replayDirector() override { return *director_; }
    void replayFrame(double seconds, std::int64_t second, bool draw) override {
        // Set before the step, so that the game reads this frame's second during it.
        second_ = second;
        director_->step(seconds, draw);
    }
    // Only the newest instance is told, here and on the way back, since a relaunch adds to apps_
    // and removes nothing.
    void replayBackground() override { apps_.back()->applicationDidEnterBackground(*director_); }
    void replayForeground() override { apps_.back()->applicationWillEnterForeground(*director_); }
    // The earlier instance lives on, as the native part of a living app does when loaded again.
    void replayRelaunch() override { launch(); }

private:
    // Used for the first start and for each relaunch, so launched_ tells of the latest one. The
    // test for null comes first because makeApp_ may return nothing.
    void launch() {
        apps_.push_back(makeApp_());
        launched_ = apps_.back() && apps_.back()->applicationDidFinishLaunching(*director_);
    }

    std::function<std::unique_ptr<Application>()> makeApp_;
    std::int64_t second_;
    std::string tempDir_;
    std::unique_ptr<KeyValueStore> store_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<AudioEngine> audio_;
    std::unique_ptr<Director> director_;
    // The newest is last; earlier ones are kept until the destructor.
    std::vector<std::unique_ptr<Application>> apps_;
    bool launched_ = false;
};

// The counter's zero point is arbitrary, so only the difference between two readings has a
// meaning.
double secondsNow() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

// Adds up the recorded lengths of the first `frames` frames, stopping at the end of the recording
// if `frames` is larger.
double secondsOf(const Replay& replay, std::int64_t frames) {
    double seconds = 0;
    for (std::int64_t i = 0; i < frames && i < static_cast<std::int64_t>(replay.frames.size()); ++i)
        seconds += replay.frames[static_cast<std::size_t>(i)].seconds;
    return seconds;
}

// Fractions are dropped and minutes do not turn into hours: 125.9 gives "2:05" and 3725 gives
// "62:05".
std::string clockText(double seconds) {
    const int whole = static_cast<int>(seconds);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d:%02d", whole / 60, whole % 60);
    return buf;
}

// Prints how the playback ended and how that compares with the recording; the exit status.
int report(const std::string& path, const Replay& replay, ReplayPlayer& player) {
    const ReplayPlayer::Verdict verdict = player.verdict();
    std::printf("%s: %s\n", path.c_str(),
                describeEnd(player.endState(), secondsOf(replay, player.framesPlayed())).c_str());
    std::printf("%s: %s\n", path.c_str(), verdict.explanation.c_str());
    std::fflush(stdout);
    return verdict.matches ? 0 : 1;
}

// SDL gives null when no video driver is running, which counts here as not invisible.
bool isInvisibleVideoDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

}  // namespace

int runDesktopReplay(const ShellOptions& options, const AppInfo& app,
                     const std::function<std::unique_ptr<Application>()>& makeApp) {
    const std::string& title = app.name;
    const ReplayLoad load = readReplay(options.replayPath, app.version);
    if (!load.replay) {
        log(load.error);
        return 2;
    }
    const Replay& replay = *load.replay;
    if (options.check) {
        // No window, no sound and no waiting between frames.
        SdlSession sdl(false, false);
        // Without a window the host makes no renderer and uses SilentAudio, so the mute argument
        // has no effect here.
        ShellReplayHost host(replay.header, app, makeApp, nullptr, true);
        if (!host.launched()) {
            log("the game could not start");
            return 1;
        }
        ReplayPlayer player(replay, host);
        player.playToEnd(false);
        return report(options.replayPath, replay, player);
    }

    // An invisible driver is refused only when SDL fell back on it; a user who sets
    // SDL_VIDEODRIVER=dummy gets it. A variable set to nothing counts as unset.
    const char* askedDriver = std::getenv("SDL_VIDEODRIVER");
    SdlSession sdl(true, false);
    if (!sdl.ok() ||
        (!(askedDriver && *askedDriver) && isInvisibleVideoDriver(SDL_GetCurrentVideoDriver()))) {
        log("no display could be opened to show the replay (--check plays it without one)");
        return 1;
    }
    // Opened at the recording's frame size, and hidden until the game has been launched.
    SDL_Window* window = SDL_CreateWindow(
        title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, replay.header.width,
        replay.header.height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        logFormatted("cannot open a window: %s", SDL_GetError());
        return 1;
    }
    // Stays 0 if the window is closed before the recording ends.
    int status = 0;
    bool quit = false;
    {
        ShellReplayHost host(replay.header, app, makeApp, window, options.mute);
        if (!host.launched()) {
            log("the game could not start");
            status = 1;
            quit = true;
        }
        SDL_ShowWindow(window);
        ReplayPlayer player(replay, host);
        const double total = secondsOf(replay, static_cast<std::int64_t>(replay.frames.size()));
        // `due` follows the real clock times the speed, `played` follows the frames already run;
        // the loop below lets the second catch up with the first.
        double speed = 1, due = 0, played = 0;  // seconds of the recording due and played
        bool paused = false, reported = quit;
        double last = secondsNow();
        std::string shownTitle;
        while (!quit) {
            SDL_Event e;
            while (SDL_PollEvent(&e)) {
                if (e.type == SDL_QUIT) quit = true;
                if (e.type != SDL_KEYDOWN || e.key.repeat) continue;
                switch (e.key.keysym.sym) {
                    case SDLK_ESCAPE:
                        quit = true;
                        break;
                    case SDLK_p:
                    case SDLK_SPACE:
                        paused = !paused;
                        break;
                    case SDLK_f:
                        // Goes 1, 2, 4, 8 and back to 1.
                        speed = speed >= 8 ? 1 : speed * 2;
                        break;
                    default:
                        break;
                }
            }
            const double now = secondsNow();
            if (!paused) due += (now - last) * speed;
            // Moved on during a pause too, otherwise the whole pause would become due at once on
            // resuming.
            last = now;
            // A machine too slow for the speed asked falls behind rather than piling frames up.
            due = std::min(due, played + 0.25 * speed);
            // Runs each frame that fits in the time due. With played 1.000, due 1.020 and frames
            // of 0.016, one runs; the next would end at 1.032 and waits.
            while (!player.finished()) {
                const double next = replay.frames[static_cast<std::size_t>(player.framesPlayed())].seconds;
                if (played + next > due) break;
                player.playFrame(false);
                played += next;
            }
            // `reported` makes this happen once. The loop goes on afterwards, so the last picture
            // stays up until the user quits.
            if (player.finished() && !reported) {
                player.playToEnd(false);
                status = report(options.replayPath, replay, player);
                reported = true;
            }
            // Drawn once a turn, however many frames ran in it, and also while paused or ended, so
            // the window keeps its picture.
            host.replayDirector().drawFrame();
            std::string shown = title + " replay " + clockText(played) + " of " + clockText(total);
            if (speed > 1) shown += " x" + std::to_string(static_cast<int>(speed));
            if (paused) shown += " (paused)";
            if (reported) shown += " (ended)";
            // The text changes about once a second at normal speed, so comparing it spares a call
            // to SDL on most turns.
            if (shown != shownTitle) SDL_SetWindowTitle(window, (shownTitle = shown).c_str());
            // Sleeps longer when no frame is waiting to be played; the short wait keeps frames
            // close to their time.
            SDL_Delay(paused || reported ? 16 : 4);
        }
    }
    // The host ended with the block above, and its renderer with it, so nothing draws into the
    // window any more.
    SDL_DestroyWindow(window);
    // A playback closed before its end says nothing about the recording.
    return status;
}

}  // namespace engine
