// Time from launching the program to its first drawn frame: the game started as the desktop shell
// starts it (window, renderer, store, audio, director, the first scene, one frame drawn and
// presented) against SDL alone opening the same window, renderer and audio device and presenting
// the same first picture. Each launch is a fresh process (this program run again), so neither profits
// from the other's warm state; medians of interleaved launches. The time is taken when the first
// frame has been presented (the launched program reports the moment through a pipe), not when
// the process is gone: how long its threads take to wind down is not start-up.
//
//   startup_bench [--launches N]       (needs a display for the window: run under xvfb-run)
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/GameApp.h"
#include "engine/Audio.h"
#include "engine/Director.h"
#include "engine/KeyValueStore.h"
#include "engine/Renderer.h"
#include "engine/SdlSession.h"

extern char** environ;

namespace {

constexpr int kWidth = 1280, kHeight = 720;

// Tells the launching program the moment of the first present (steady_clock is the system-wide
// monotonic clock, the same in both processes), then leaves at once.
[[noreturn]] void presented() {
    const long long ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count();
    std::printf("%lld\n", ns);
    std::fflush(stdout);
    _exit(0);
}

// SDL alone drawing the game's first picture (the studio mark on white, at the scale the game
// gives it on this frame size).
int raw() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) return 1;
    IMG_Init(IMG_INIT_PNG);
    SDL_Window* w =
        SDL_CreateWindow("raw", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight, 0);
    if (!w) return 1;
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    SDL_Renderer* r = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!r) return 1;
    SDL_RenderSetLogicalSize(r, kWidth, kHeight);
    Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024);
    SDL_Surface* logo = IMG_Load(ENGINE_SOURCE_ASSETS_DIR "/GRAPHICS/BACKGROUND/developer_logo.png");
    if (!logo) return 1;
    SDL_Texture* t = SDL_CreateTextureFromSurface(r, logo);
    const float scale = GameApp::scaleRateFor(kWidth, kHeight);
    SDL_FRect dst{(kWidth - logo->w * scale) / 2, (kHeight - logo->h * scale) / 2, logo->w * scale,
                  logo->h * scale};
    SDL_FreeSurface(logo);
    SDL_SetRenderDrawColor(r, 255, 255, 255, 255);
    SDL_RenderClear(r);
    SDL_RenderCopyF(r, t, nullptr, &dst);
    SDL_RenderPresent(r);
    presented();
}

int game(const std::string& storePath) {
    // With STARTUP_PHASES set, where the time goes (milliseconds from the start of main).
    const bool phases = std::getenv("STARTUP_PHASES") != nullptr;
    const auto t0 = std::chrono::steady_clock::now();
    auto mark = [&](const char* what) {
        if (phases)
            std::fprintf(
                stderr, "%8.1f ms  %s\n",
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count(),
                what);
    };
    engine::SdlSession sdl(true, true);
    mark("SDL");
    if (!sdl.ok()) return 1;
    SDL_Window* window =
        SDL_CreateWindow("Quorvel", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                         SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) return 1;
    mark("window");
    auto renderer = engine::Renderer::createForWindow(window, kWidth, kHeight, false);
    if (!renderer) return 1;
    mark("renderer");
    engine::KeyValueStore store(storePath);
    mark("store");
    engine::Director* directorPtr = nullptr;
    engine::MixerAudio audio([&directorPtr](const std::string& path) {
        return directorPtr ? directorPtr->assets().resolve(path) : std::string();
    });
    mark("audio");
    engine::DirectorConfig config;
    config.frameSize = {static_cast<float>(kWidth), static_cast<float>(kHeight)};
    config.store = &store;
    config.audio = &audio;
    config.renderer = renderer.get();
    config.onViewCreated = [window](const std::string&) { SDL_ShowWindow(window); };
    engine::Director director(std::move(config));
    directorPtr = &director;
    mark("director");
    GameApp app;
    if (!app.applicationDidFinishLaunching(director)) return 1;
    mark("launch");
    SDL_ShowWindow(window);
    director.step(0);
    mark("first frame");
    // The moment the first frame is shown: what the player waits for. The rest (closing down)
    // is not start-up.
    presented();
}

double launch(const char* self, const char* mode, const std::string& store) {
    std::vector<char*> args{const_cast<char*>(self), const_cast<char*>(mode),
                            const_cast<char*>(store.c_str()), nullptr};
    int fds[2];
    if (pipe(fds) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    const auto t0 = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self, &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (spawned != 0) {
        close(fds[0]);
        return -1;
    }
    std::string said;
    char buffer[64];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        said.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || said.empty()) return -1;
    // The last line: anything the program printed before it is not the moment.
    const size_t last = said.find_last_of('\n', said.size() - 2);
    const long long ns = std::atoll(said.c_str() + (last == std::string::npos ? 0 : last + 1));
    const std::chrono::steady_clock::time_point shown{std::chrono::nanoseconds(ns)};
    return std::chrono::duration<double, std::milli>(shown - t0).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && !std::strcmp(argv[1], "--raw")) return raw();
    if (argc >= 3 && !std::strcmp(argv[1], "--game")) return game(argv[2]);
    int launches = 11;
    for (int i = 1; i + 1 < argc; ++i)
        if (!std::strcmp(argv[i], "--launches")) launches = std::atoi(argv[i + 1]);
    std::string dir =
        (std::filesystem::temp_directory_path() / ("quorvel-startup-" + std::to_string(getpid()))).string();
    std::filesystem::create_directories(dir);
    const std::string store = dir + "/progress.db";
    const char* self = "/proc/self/exe";
    std::string exe = std::filesystem::read_symlink(self).string();
    std::vector<double> rawMs, gameMs;
    launch(exe.c_str(), "--game", store);  // the store exists from here on, as on a player's machine
    for (int i = 0; i < launches; ++i) {
        rawMs.push_back(launch(exe.c_str(), "--raw", store));
        gameMs.push_back(launch(exe.c_str(), "--game", store));
    }
    std::filesystem::remove_all(dir);
    if (std::count(rawMs.begin(), rawMs.end(), -1.0) || std::count(gameMs.begin(), gameMs.end(), -1.0)) {
        std::printf("a launch failed (is a display available?)\n");
        return 1;
    }
    double r = median(rawMs), g = median(gameMs);
    std::printf("launch to first frame, medians of %d: SDL alone %.1f ms, the game %.1f ms, ratio %.2f\n",
                launches, r, g, g / r);
    return 0;
}
