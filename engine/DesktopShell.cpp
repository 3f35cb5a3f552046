#include "engine/DesktopShell.h"

#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/DesktopReplay.h"
#include "engine/Director.h"
#include "engine/FrameClock.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/QuietStderr.h"
#include "engine/Renderer.h"
#include "engine/Replay.h"
#include "engine/SdlInput.h"
#include "engine/SdlSession.h"

namespace engine {

namespace {
bool isInvisibleVideoDriver(const char* driver) {
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

double secondsNow() {
    return static_cast<double>(SDL_GetPerformanceCounter()) /
           static_cast<double>(SDL_GetPerformanceFrequency());
}

int refreshRateOf(SDL_Window* window) {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0) return 0;
    return mode.refresh_rate;
}

void setWindowIcon(SDL_Window* window, const std::string& file) {
    if (file.empty()) return;
    if (SDL_Surface* icon = IMG_Load(file.c_str())) {
        SDL_SetWindowIcon(window, icon);
        SDL_FreeSurface(icon);
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_LEAK_REPORTS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_LEAK_REPORTS 1
#endif
#endif

// The leak report at exit names a library only while it is loaded. The display drivers SDL loads
// (Mesa's EGL, glapi and swrast) keep a few allocations for their lifetime and are unloaded at
// quit, so their allocations would be reported against an unknown module, which no suppression
// can name; kept loaded until exit, tests/lsan.supp suppresses them by library.
void keepLibrariesForLeakReports() {
#ifdef ENGINE_LEAK_REPORTS
    std::vector<std::string> loaded;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* names) {
            if (info->dlpi_name && *info->dlpi_name)
                static_cast<std::vector<std::string>*>(names)->push_back(info->dlpi_name);
            return 0;
        },
        &loaded);
    for (const std::string& name : loaded) dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

// Why a path given with --store cannot hold a store ("" when it can): it must name a regular file,
// or nothing in a folder that files can be made in. (A device such as /dev/null would take the
// store's journal files beside it.)
std::string unusableStorePath(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0) return S_ISREG(st.st_mode) ? "" : "it is not a regular file";
    if (errno != ENOENT) return std::strerror(errno);
    // The store makes missing folders, so the nearest folder that exists must let it.
    std::string folder = path;
    do {
        const auto slash = folder.find_last_of('/');
        folder = slash == std::string::npos ? "." : slash == 0 ? "/" : folder.substr(0, slash);
    } while (::stat(folder.c_str(), &st) != 0 && errno == ENOENT && folder != "." && folder != "/");
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return folder + " is not a folder";
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return "no file can be made in " + folder;
    return "";
}
}  // namespace

int runDesktop(int argc, char** argv, const AppInfo& app,
               const std::function<std::unique_ptr<Application>()>& makeApp) {
    std::string program = argc > 0 ? argv[0] : app.id;
    if (auto slash = program.rfind('/'); slash != std::string::npos) program = program.substr(slash + 1);
    const std::string& title = app.name;
    // Put back on return, so that a host running the shell twice (a test) keeps its own sink.
    struct SinkScope {
        LogSink previous;
        ~SinkScope() { setLogSink(std::move(previous)); }
    } sinkScope{setLogSink([program](const std::string& message) {
        std::fprintf(stderr, "%s: %s\n", program.c_str(), message.c_str());
    })};
    std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::string error;
    std::optional<ShellOptions> parsed = parseShellOptions(args, error);
    if (parsed && parsed->check && parsed->replayPath.empty()) error = "--check goes with --replay PATH";
    if (parsed && !parsed->replayPath.empty() && !parsed->recordPath.empty())
        error = "a replay is not recorded: --record and --replay do not go together";
    if (!parsed || !error.empty()) {
        std::fprintf(stderr, "%s: %s\n%s", program.c_str(), error.c_str(),
                     shellUsage(program, KeyValueStore::defaultPath(app.id)).c_str());
        return 2;
    }
    const ShellOptions& opt = *parsed;
    if (opt.help) {
        std::fputs(shellUsage(program, KeyValueStore::defaultPath(app.id)).c_str(), stdout);
        return 0;
    }
    if (opt.version) {
        std::printf("%s %s\n", program.c_str(), app.version.c_str());
        return 0;
    }
    if (!opt.replayPath.empty()) return runDesktopReplay(opt, app, makeApp);

    // Before any window: a store that is refused or in use ends the program here. A path the user
    // named is never renamed aside: a typo must not move one of their files.
    const std::string storePath = opt.storePath.empty() ? KeyValueStore::defaultPath(app.id) : opt.storePath;
    if (const std::string why = opt.storePath.empty() ? "" : unusableStorePath(storePath); !why.empty()) {
        logFormatted("--store %s cannot hold saved progress (%s)", storePath.c_str(), why.c_str());
        return 2;
    }
    KeyValueStore store(storePath, {.refuseDamaged = !opt.storePath.empty(), .exclusive = true});
    if (store.state() == KeyValueStore::State::Refused) {
        log(store.recoveryMessage());
        return 2;
    }
    if (store.state() == KeyValueStore::State::InUse) {
        logFormatted("%s is already running with the store %s", title.c_str(), storePath.c_str());
        return 1;
    }

    // SDL falls back on drivers that show nothing (offscreen, dummy) when no display can be
    // reached; a game nobody can see must not run until it is killed. Those drivers are used
    // only when the user asks for one by name.
    const char* askedDriver = std::getenv("SDL_VIDEODRIVER");
    const bool driverChosen = askedDriver && *askedDriver;
    std::unique_ptr<SdlSession> sdl;
    {
        QuietStderr quiet;  // the display back ends report each one that is missing
        sdl = std::make_unique<SdlSession>(true, false);
    }
    if (!sdl->ok() || (!driverChosen && isInvisibleVideoDriver(SDL_GetCurrentVideoDriver()))) {
        logFormatted("no display could be opened (no graphical session: DISPLAY and WAYLAND_DISPLAY %s)",
                     std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY") ? "point to none that answers"
                                                                              : "are not set");
        return 1;
    }
    const bool controllers = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    int width = opt.width, height = opt.height;
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (opt.fullscreen) {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0) width = mode.w, height = mode.h;
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    }
    SDL_Window* window =
        SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, flags);
    if (!window) {
        logFormatted("cannot open a window: %s", SDL_GetError());
        return 1;
    }
    std::unique_ptr<Renderer> renderer = Renderer::createForWindow(window, width, height, true);
    if (!renderer) {
        SDL_DestroyWindow(window);
        return 1;
    }

    int status = 0;
    {
        Director* directorPtr = nullptr;
        MixerAudio audio([&directorPtr](const std::string& path) {
            return directorPtr ? directorPtr->assets().resolve(path) : std::string();
        });
        audio.setMuted(opt.mute);
        DirectorConfig config;
        config.frameSize = {static_cast<float>(width), static_cast<float>(height)};
        config.store = &store;
        config.audio = &audio;
        config.renderer = renderer.get();
        config.keyboardIsPrimary = true;
        config.assetsRoot = defaultAssetsRoot(app);
        config.onViewCreated = [window](const std::string& name) {
            SDL_SetWindowTitle(window, name.c_str());
            SDL_ShowWindow(window);
        };
        Director director(std::move(config));
        directorPtr = &director;
        if (!app.iconAsset.empty()) setWindowIcon(window, director.assets().root() + "/" + app.iconAsset);

        // Every launch is recorded from here on: its header holds the saved values it starts from.
        const std::string recordPath = opt.recordPath.empty()
                                           ? startRecordingIn(recordingsFolder(storePath), kRecordingsKept)
                                           : opt.recordPath;
        ReplayRecorder recorder(recordPath, replayHeaderFor(director, kRecordedTicksPerSecond, app.version),
                                director);
        if (recorder.ok()) director.setFrameObserver(&recorder);

        std::unique_ptr<Application> application = makeApp();
        bool background = false;
        auto toBackground = [&] {
            background = true;
            recorder.background();
            application->applicationDidEnterBackground(director);
        };
        auto toForeground = [&] {
            background = false;
            recorder.foreground();
            application->applicationWillEnterForeground(director);
        };
        if (!application || !application->applicationDidFinishLaunching(director)) {
            log("the game could not start");
            status = 1;
        } else {
            SDL_ShowWindow(window);
            SdlInput input(director, {static_cast<float>(width), static_cast<float>(height)});
            FrameClock clock(refreshRateOf(window));
            while (!director.hasEnded()) {
                SDL_Event e;
                while (SDL_PollEvent(&e)) {
                    if (input.handle(e)) continue;
                    switch (e.type) {
                        case SDL_QUIT:
                            director.end();
                            break;
                        case SDL_APP_DIDENTERBACKGROUND:
                            if (!background) toBackground();
                            break;
                        case SDL_APP_WILLENTERFOREGROUND:
                            if (background) toForeground();
                            break;
                        case SDL_WINDOWEVENT:
                            if (e.window.event == SDL_WINDOWEVENT_MINIMIZED && !background) {
                                toBackground();
                            } else if ((e.window.event == SDL_WINDOWEVENT_RESTORED ||
                                        e.window.event == SDL_WINDOWEVENT_SHOWN) &&
                                       background) {
                                toForeground();
                            } else if (e.window.event == SDL_WINDOWEVENT_DISPLAY_CHANGED) {
                                clock.setRefreshRate(refreshRateOf(window));
                            }
                            break;
                        default:
                            break;
                    }
                }
                if (!director.isAnimating()) {
                    // Stopped (minimised): nothing is drawn, so there is nothing to pace.
                    SDL_Delay(50);
                    continue;
                }
                // Whole microseconds, so that the recording holds each step exactly in a byte or two.
                director.step(std::round(clock.beginFrame(secondsNow()) * kRecordedTicksPerSecond) /
                              kRecordedTicksPerSecond);
                double sleep = clock.sleepAfterFrame(secondsNow());
                if (sleep > 0) std::this_thread::sleep_for(std::chrono::duration<double>(sleep));
            }
        }
        recorder.finish();
        director.setFrameObserver(nullptr);
        application.reset();
    }
    keepLibrariesForLeakReports();
    renderer.reset();
    SDL_DestroyWindow(window);
    if (controllers) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    return status;
}

}  // namespace engine
