#include "engine/BrowserShell.h"

#include <SDL.h>
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdint>

#include "engine/Audio.h"
#include "engine/BrowserStore.h"
#include "engine/Director.h"
#include "engine/Events.h"
#include "engine/FrameClock.h"
#include "engine/KeyValueStore.h"
#include "engine/Log.h"
#include "engine/Renderer.h"
#include "engine/SdlInput.h"
#include "engine/SdlSession.h"

// clang-format off
EM_JS(void, shell_page_problem, (const char* what), {
    if (Module["shellProblem"]) Module["shellProblem"](UTF8ToString(what));
});
EM_JS(void, shell_page_started, (int softwareDrawing, int storage), {
    if (Module["shellStarted"]) Module["shellStarted"](!!softwareDrawing, !!storage);
});
// The canvas's exact size in device pixels as the page measures it (web/index.html). SDL sizes
// the canvas at its CSS size times the pixel ratio rounded down, which at a ratio like 2.625 is
// a pixel short and resampled onto the screen. Returns 0 where the page cannot tell.
EM_JS(int, shell_exact_canvas_size, (int* width, int* height), {
    var pixels = Module["shellCanvasPixels"] && Module["shellCanvasPixels"]();
    if (!pixels || !(pixels[0] > 0 && pixels[1] > 0)) return 0;
    HEAP32[width >> 2] = pixels[0];
    HEAP32[height >> 2] = pixels[1];
    return 1;
});
EM_JS(void, shell_page_ended, (), {
    if (Module["shellEnded"]) Module["shellEnded"]();
});
// An engine message (a missing picture, a save that failed): the page shows it where it keeps
// such notes; without a page, the console has it.
EM_JS(void, shell_page_log, (const char* text), {
    var message = UTF8ToString(text);
    if (Module["shellLog"]) Module["shellLog"](message); else console.warn(message);
});
// clang-format on

namespace engine {

namespace {

constexpr const char* kStoreFolder = "/saved";
// An app may act on its pause key a few frames after it is let go (a game captures its run
// first); a hidden page has no animation frames, so the shell steps these itself.
constexpr double kPauseStepSeconds = 1.0 / 60;
constexpr int kPauseFrames = 15;

// Everything the page keeps between animation frames: main returns right after the first one is
// requested, so nothing here may live on its stack.
struct Host {
    SdlSession sdl{true, true};
    SDL_Window* window = nullptr;
    std::unique_ptr<Renderer> renderer;
    std::unique_ptr<KeyValueStore> store;
    std::unique_ptr<MixerAudio> audio;
    std::unique_ptr<Director> director;
    std::unique_ptr<Application> app;
    int width = 0, height = 0;  // the canvas's pixel size at launch: the frame size
    std::unique_ptr<SdlInput> input;
    FrameClock clock;  // the browser paces the frames; this only says how far each one advances
    bool background = false;
    bool stopped = false;               // the game ended, or another tab took over: no frame runs again
    KeyCode pauseKey = KeyCode::Other;  // the app's (AppInfo::pauseKey)
    bool releasePause = false;          // the pause key is pressed in this frame and released in the next
    unsigned frames = 0;
    // The wall clock as the game reads it, taken from the frame's own clock reading: one call into
    // the browser per frame, however often the game asks.
    double epochMs = 0;  // the wall clock's milliseconds at emscripten_get_now() == 0
    std::int64_t wallSeconds = 0;
    void readClock(double nowMs) { wallSeconds = static_cast<std::int64_t>((epochMs + nowMs) / 1000.0); }
    double stepMs = 0;    // the last frame's update and draw submission
    double updateMs = 0;  // its update alone
};

Host* gHost = nullptr;

void stop(Host& h) {
    h.stopped = true;
    emscripten_cancel_main_loop();
}

void frame(void* arg) {
    Host& h = *static_cast<Host*>(arg);
    if (h.stopped) return;
    const double now = emscripten_get_now();
    h.readClock(now);
    // The page's handlers put touches, keys and window events on SDL's queue as they happen; only
    // game controllers are polled. SDL_PollEvent would pump (and time-stamp a marker event) once
    // per event: one pump a frame, and only while a controller is open, then one drain.
    if (h.input->polled()) SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) h.input->handle(e);
    // Advanced, then drawn, as one step would do: timed apart for the benchmark.
    h.director->step(h.clock.beginFrame(now / 1000.0), false);
    if (h.releasePause) {
        h.releasePause = false;
        h.director->queueKeyReleased(h.pauseKey);
    }
    const double advanced = emscripten_get_now();
    if (h.director->hasEnded()) {
        // A page cannot close its tab: it says the game is over and leaves through its history.
        browser::persistStoreChanges(true);
        stop(h);
        shell_page_ended();
    } else if (h.director->isAnimating()) {
        h.director->drawFrame();
    }
    // The frame's commits go to the browser's storage off the frame, once it is drawn.
    browser::persistStoreChanges();
    h.updateMs = advanced - now;
    h.stepMs = emscripten_get_now() - now;
    ++h.frames;
}

}  // namespace

int runBrowser(const AppInfo& app, const std::function<std::unique_ptr<Application>()>& makeApp) {
    // The page lives as long as the process: the sink is never handed back.
    setLogSink([id = app.id](const std::string& message) { shell_page_log((id + ": " + message).c_str()); });
    auto host = std::make_unique<Host>();
    Host& h = *host;
    h.pauseKey = app.pauseKey;
    if (!h.sdl.ok()) {
        shell_page_problem(("The game could not start its display: " + std::string(SDL_GetError())).c_str());
        return 1;
    }
    // The page sizes the canvas with CSS; SDL then keeps its pixels at the CSS size times the
    // device's pixel ratio, also after resizes.
    h.window = SDL_CreateWindow(app.name.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 1280, 720,
                                SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!h.window) {
        shell_page_problem(("The game could not open its canvas: " + std::string(SDL_GetError())).c_str());
        return 1;
    }
    const bool exact = shell_exact_canvas_size(&h.width, &h.height) != 0;
    if (!exact) SDL_GetWindowSizeInPixels(h.window, &h.width, &h.height);
    h.renderer = Renderer::createForWindow(h.window, h.width, h.height, true);
    if (!h.renderer) {
        shell_page_problem(
            "This browser can draw neither with WebGL nor in software, so the game cannot start.");
        return 1;
    }
    if (exact) {
        // After the renderer, which makes the canvas anew; its picture is then fitted again.
        emscripten_set_canvas_element_size("#canvas", h.width, h.height);
        SDL_RenderSetLogicalSize(SDL_GetRenderer(h.window), h.width, h.height);
    }
    SDL_RendererInfo info{};
    const bool software = SDL_GetRendererInfo(SDL_GetRenderer(h.window), &info) == 0 &&
                          (info.flags & SDL_RENDERER_SOFTWARE) != 0;

    const bool storage = browser::installStoreMirror(kStoreFolder);
    h.store = std::make_unique<KeyValueStore>(std::string(kStoreFolder) + "/progress.db",
                                              KeyValueStore::Options{.exclusive = true});
    h.audio = std::make_unique<MixerAudio>([&h](const std::string& path) {
        return h.director ? h.director->assets().resolve(path) : std::string();
    });
    DirectorConfig config;
    config.frameSize = {static_cast<float>(h.width), static_cast<float>(h.height)};
    config.store = h.store.get();
    config.audio = h.audio.get();
    config.renderer = h.renderer.get();
    h.epochMs = emscripten_date_now() - emscripten_get_now();
    h.readClock(emscripten_get_now());
    config.wallClock = [&h] { return h.wallSeconds; };
    config.onViewCreated = [&h](const std::string& name) { SDL_SetWindowTitle(h.window, name.c_str()); };
    h.director = std::make_unique<Director>(std::move(config));
    h.app = makeApp();
    if (!h.app || !h.app->applicationDidFinishLaunching(*h.director)) {
        shell_page_problem("The game could not start.");
        return 1;
    }
    // Browsers report game controllers (the Gamepad API) once a button is pressed.
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
        logFormatted("no game controllers: %s", SDL_GetError());
    h.input = std::make_unique<SdlInput>(*h.director,
                                         Size2{static_cast<float>(h.width), static_cast<float>(h.height)});
    shell_page_started(software ? 1 : 0, storage ? 1 : 0);
    gHost = host.release();
    // The browser calls the frame at its display rate; main returns to it at once.
    emscripten_set_main_loop_arg(frame, gHost, 0, 0);
    return 0;
}

}  // namespace engine

// Called by the page when it is hidden (another tab, the phone's home button, leaving the page)
// and shown again. The app's pause key (AppInfo::pauseKey) is pressed first, as a player would
// press it, so a game's pause scene waits on return and the time away counts for nothing.
extern "C" EMSCRIPTEN_KEEPALIVE void shell_set_hidden(int hidden) {
    using namespace engine;
    if (!gHost || gHost->stopped) return;
    Host& h = *gHost;
    h.readClock(emscripten_get_now());
    if (hidden && !h.background) {
        if (h.pauseKey != KeyCode::Other) h.director->queueKeyPressed(h.pauseKey);
        h.director->step(kPauseStepSeconds, false);
        if (h.pauseKey != KeyCode::Other) h.director->queueKeyReleased(h.pauseKey);
        h.releasePause = false;
        for (int i = 0; i < kPauseFrames && !h.director->hasEnded(); ++i)
            h.director->step(kPauseStepSeconds, false);
        h.background = true;
        h.app->applicationDidEnterBackground(*h.director);
        // A page being put away may be ended without another task.
        browser::persistStoreChanges(true);
        emscripten_pause_main_loop();
    } else if (!hidden && h.background) {
        h.background = false;
        h.app->applicationWillEnterForeground(*h.director);
        h.clock = FrameClock();  // the time away is not played
        emscripten_resume_main_loop();
    }
}

// The phone's back key (the page's history entry was left): the game's back key.
extern "C" EMSCRIPTEN_KEEPALIVE void shell_back_key() {
    if (engine::gHost && !engine::gHost->stopped)
        engine::gHost->director->queueKeyReleased(engine::KeyCode::Back);
}

// The page covers the game (a phone turned upright): the app's pause key is pressed in the next
// frame and released in the one after.
extern "C" EMSCRIPTEN_KEEPALIVE void shell_pause_run() {
    using namespace engine;
    if (!gHost || gHost->stopped || gHost->background) return;
    if (gHost->pauseKey == KeyCode::Other) return;
    gHost->director->queueKeyPressed(gHost->pauseKey);
    gHost->releasePause = true;
}

// Another tab has taken over the game: this one stops for good and writes nothing more.
extern "C" EMSCRIPTEN_KEEPALIVE void shell_stop() {
    using namespace engine;
    if (!gHost || gHost->stopped) return;
    browser::persistStoreChanges(true);
    browser::stopStoreMirror();
    stop(*gHost);
}

// Frames run since launch; the page's tests and benchmark read it.
extern "C" EMSCRIPTEN_KEEPALIVE unsigned shell_frames() { return engine::gHost ? engine::gHost->frames : 0; }

// The CPU time of the last frame's update and draw submission, in milliseconds, for the benchmark.
extern "C" EMSCRIPTEN_KEEPALIVE double shell_last_frame_ms() {
    return engine::gHost ? engine::gHost->stepMs : 0;
}
// Its update alone (input, actions, timers, physics), without the drawing.
extern "C" EMSCRIPTEN_KEEPALIVE double shell_last_update_ms() {
    return engine::gHost ? engine::gHost->updateMs : 0;
}

// The saved progress, for the page's tests and benchmark: they start from a given state and check
// what was stored, as the desktop tests do through the test device's store.
extern "C" EMSCRIPTEN_KEEPALIVE int shell_stored_int(const char* key) {
    return engine::gHost ? engine::gHost->store->getInt(key) : 0;
}
extern "C" EMSCRIPTEN_KEEPALIVE void shell_store_int(const char* key, int value) {
    if (engine::gHost) engine::gHost->store->setInt(key, value);
}
