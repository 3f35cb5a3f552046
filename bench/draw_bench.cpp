// The heaviest frame of a late run, side by side: (a) the engine drawing it, (a0) the engine drawing
// it the way it did before shape pictures were kept and circles took their segments from their
// size (every shape node uncached, every circle with the segments the game asks for), (b) SDL
// replaying the calls the engine made for it, (c) SDL drawing the same picture in the fewest calls
// (every draw as geometry, consecutive draws of one texture and one blend mode merged, opaque ones
// unblended). On the software renderer always; on a window's accelerated renderer (GL) when a
// display is present. Run under `xvfb-run -s "-screen 0 1920x1080x24"` with LP_NUM_THREADS=1 for
// Mesa's llvmpipe on one thread.
//
//   draw_bench [--frame N] [--rounds R] [--software-only]
//
// --frame picks the frame of the late run (counted from the first touch) instead of searching the
// last ten seconds for the one with the most calls drawn the earlier way (a0).
//
// Instructions per frame of (a0) and (a), steady where wall time is not on a shared machine:
//
//   valgrind --tool=callgrind --instr-atstart=no draw_bench --software-only --frame N
//
// prints them from callgrind's dumps (callgrind.out.<pid>.<n> in the working directory).
#include <SDL.h>
#include <unistd.h>
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#else  // without valgrind's headers (Debian's valgrind package) there are no instruction counts
#define RUNNING_ON_VALGRIND 0
#define CALLGRIND_DUMP_STATS_AT(name)
#define CALLGRIND_START_INSTRUMENTATION
#define CALLGRIND_STOP_INSTRUMENTATION
#endif

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/DrawLog.h"
#include "engine/DrawNode.h"
#include "engine/Renderer.h"
#include "engine/Sprite.h"
#include "tests/support/GameFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kTouches = 160;
constexpr int kHeldFrames = 18, kReleasedFrames = 27;  // 0.3 s and 0.45 s
constexpr int kRunFrames = kTouches * (kHeldFrames + kReleasedFrames);
constexpr int kSearchFrames = 600;

// A late run (two minutes in, every pattern open, firing), played frame by frame up to and
// including frame `until`; `after` is called before each frame with its number.
std::unique_ptr<engine::testing::Device> lateRun(
    void* window, int until, const std::function<void(engine::testing::Device&, int)>& after) {
    engine::testing::DeviceOptions o;
    o.width = kWidth;
    o.height = kHeight;
    o.window = window;
    auto d = gametest::makeDevice(o);
    d->setDrawing(false);
    gametest::startToughRun(*d);
    int frame = 0;
    for (int i = 0; i < kTouches; ++i) {
        for (int held : {1, 0}) {
            if (held) d->touchBegin(1, 100, 500);
            for (int f = 0; f < (held ? kHeldFrames : kReleasedFrames); ++f) {
                after(*d, frame);
                d->frames(1);
                if (frame == until) return d;
                ++frame;
            }
            if (held) d->touchEnd(1, 100, 500);
        }
    }
    return d;
}

// Draws the shape nodes of the running scene the earlier way (pictures of the nodes the game
// caches dropped, circles with every segment asked for) or the way the game asks for.
class ShapePath {
public:
    void use(engine::testing::Device& d, bool earlier) {
        for (engine::DrawNode* n : d.findNodes<engine::DrawNode>()) {
            if (n->isCached()) cachedByGame_.insert(n);
            n->setCached(!earlier && cachedByGame_.count(n));
            n->setCurveTolerance(earlier ? 0 : engine::DrawNode::kCurveTolerance);
        }
        engine::DrawProbe::setCopyCache(*d.renderer(), !earlier);
    }

private:
    std::set<engine::DrawNode*> cachedByGame_;  // valid while the frame stands still
};

// Instructions counted by callgrind between the last dump and this one (0 when not run under it).
long long callgrindDump(const char* name) {
    if (!RUNNING_ON_VALGRIND) return 0;
    static int part = 0;
    CALLGRIND_DUMP_STATS_AT(name);
    std::ifstream in("callgrind.out." + std::to_string(::getpid()) + "." + std::to_string(++part));
    for (std::string line; std::getline(in, line);)
        if (line.rfind("summary:", 0) == 0 || line.rfind("totals:", 0) == 0)
            return std::stoll(line.substr(line.find(':') + 1));
    return -1;
}

struct Batch {
    SDL_Texture* texture;
    bool blend;
    std::vector<SDL_Vertex> vertices;
};

// The picture of `log` in the fewest calls that keep its order.
std::vector<Batch> fewest(const engine::DrawLog& log, Uint32& clearColor, bool& cleared) {
    std::vector<Batch> out;
    auto batchFor = [&](SDL_Texture* t, bool blend) -> std::vector<SDL_Vertex>& {
        if (out.empty() || out.back().texture != t || out.back().blend != blend)
            out.push_back({t, blend, {}});
        return out.back().vertices;
    };
    auto quad = [](std::vector<SDL_Vertex>& v, float x, float y, float w, float h, SDL_Color c, float u0,
                   float v0, float u1, float v1) {
        SDL_Vertex a{{x, y}, c, {u0, v0}}, b{{x + w, y}, c, {u1, v0}}, cc{{x + w, y + h}, c, {u1, v1}},
            d{{x, y + h}, c, {u0, v1}};
        for (const SDL_Vertex& p : {a, b, cc, a, cc, d}) v.push_back(p);
    };
    for (const engine::DrawCall& call : log.calls) {
        SDL_Color c{call.color.r, call.color.g, call.color.b, call.color.a};
        auto* t = static_cast<SDL_Texture*>(call.texture);
        switch (call.kind) {
            case engine::DrawCall::Clear:
                clearColor = (Uint32(c.r) << 24) | (Uint32(c.g) << 16) | (Uint32(c.b) << 8) | c.a;
                cleared = true;
                break;
            case engine::DrawCall::Copy: {
                float u0 = call.flip & 1 ? 1.f : 0.f, v0 = call.flip & 2 ? 1.f : 0.f;
                quad(batchFor(t, !call.opaque), call.x, call.y, call.w, call.h, c, u0, v0, 1 - u0, 1 - v0);
                break;
            }
            case engine::DrawCall::Fill:
                if (call.vertexCount == 0)
                    quad(batchFor(nullptr, !call.opaque), call.x, call.y, call.w, call.h, c, 0, 0, 0, 0);
                for (int i = 0; i + 1 < call.vertexCount; i += 2) {
                    const engine::DrawVertex& p = log.vertices[static_cast<size_t>(call.firstVertex + i)];
                    const engine::DrawVertex& q = log.vertices[static_cast<size_t>(call.firstVertex + i + 1)];
                    quad(batchFor(nullptr, !call.opaque), p.x, p.y, q.x - p.x, q.y - p.y, c, 0, 0, 0, 0);
                }
                break;
            case engine::DrawCall::Geometry: {
                auto& v = batchFor(t, !call.opaque);
                auto vertex = [&](int i) {
                    const engine::DrawVertex& p = log.vertices[static_cast<size_t>(call.firstVertex + i)];
                    return SDL_Vertex{{p.x, p.y}, {p.color.r, p.color.g, p.color.b, p.color.a}, {p.u, p.v}};
                };
                if (call.indexCount)
                    for (int i = 0; i < call.indexCount; ++i)
                        v.push_back(vertex(log.indices[call.firstIndex + i]));
                else
                    for (int i = 0; i < call.vertexCount; ++i) v.push_back(vertex(i));
                break;
            }
            case engine::DrawCall::Target:
                out.push_back({nullptr, true, {}});  // captures are not merged across
                break;
        }
    }
    std::erase_if(out, [](const Batch& b) { return b.vertices.empty(); });
    return out;
}

// Textures as the engine left them: blended, so that the engine's own draws find what they expect.
void restore(const engine::DrawLog& log) {
    for (const engine::DrawCall& call : log.calls)
        if (call.texture && call.kind != engine::DrawCall::Target)
            SDL_SetTextureBlendMode(static_cast<SDL_Texture*>(call.texture), SDL_BLENDMODE_BLEND);
}

void replay(SDL_Renderer* r, const engine::DrawLog& log) {
    for (const engine::DrawCall& call : log.calls) {
        auto* t = static_cast<SDL_Texture*>(call.texture);
        SDL_BlendMode mode = call.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
        switch (call.kind) {
            case engine::DrawCall::Clear:
                SDL_SetRenderDrawColor(r, call.color.r, call.color.g, call.color.b, call.color.a);
                SDL_RenderClear(r);
                break;
            case engine::DrawCall::Copy: {
                SDL_SetTextureBlendMode(t, mode);
                SDL_SetTextureColorMod(t, call.color.r, call.color.g, call.color.b);
                SDL_SetTextureAlphaMod(t, call.color.a);
                SDL_FRect dst{call.x, call.y, call.w, call.h};
                SDL_RenderCopyExF(r, t, nullptr, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(call.flip));
                break;
            }
            case engine::DrawCall::Fill: {
                SDL_SetRenderDrawBlendMode(r, mode);
                SDL_SetRenderDrawColor(r, call.color.r, call.color.g, call.color.b, call.color.a);
                if (call.vertexCount == 0) {
                    SDL_FRect rect{call.x, call.y, call.w, call.h};
                    SDL_RenderFillRectF(r, &rect);
                    break;
                }
                std::vector<SDL_FRect> rects;  // the benchmark's own cost, not SDL's: kept small
                for (int i = 0; i + 1 < call.vertexCount; i += 2) {
                    const engine::DrawVertex& p = log.vertices[static_cast<size_t>(call.firstVertex + i)];
                    const engine::DrawVertex& q = log.vertices[static_cast<size_t>(call.firstVertex + i + 1)];
                    rects.push_back({p.x, p.y, q.x - p.x, q.y - p.y});
                }
                SDL_RenderFillRectsF(r, rects.data(), static_cast<int>(rects.size()));
                break;
            }
            case engine::DrawCall::Geometry:
                if (t) {
                    SDL_SetTextureBlendMode(t, mode);
                } else {
                    SDL_SetRenderDrawBlendMode(r, mode);
                }
                SDL_RenderGeometry(r, t, reinterpret_cast<const SDL_Vertex*>(&log.vertices[call.firstVertex]),
                                   call.vertexCount,
                                   call.indexCount ? &log.indices[call.firstIndex] : nullptr,
                                   call.indexCount);
                break;
            case engine::DrawCall::Target:
                SDL_SetRenderTarget(r, t);
                break;
        }
    }
    restore(log);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
}

void drawFewest(SDL_Renderer* r, const std::vector<Batch>& batches, Uint32 clear, bool cleared,
                const engine::DrawLog& log) {
    if (cleared) {  // the engine leaves out a clear that its first draw would paint over
        SDL_SetRenderDrawColor(r, clear >> 24, (clear >> 16) & 255, (clear >> 8) & 255, clear & 255);
        SDL_RenderClear(r);
    }
    for (const Batch& b : batches) {
        SDL_BlendMode mode = b.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE;
        if (b.texture) {
            SDL_SetTextureBlendMode(b.texture, mode);
        } else {
            SDL_SetRenderDrawBlendMode(r, mode);
        }
        SDL_RenderGeometry(r, b.texture, b.vertices.data(), static_cast<int>(b.vertices.size()), nullptr, 0);
    }
    restore(log);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void describe(const engine::DrawLog& log) {
    std::map<std::string, int> kinds;
    int triangles = 0;
    for (const engine::DrawCall& c : log.calls) {
        switch (c.kind) {
            case engine::DrawCall::Copy:
                ++kinds["copies"];
                break;
            case engine::DrawCall::Fill:
                ++kinds["fills"];
                break;
            case engine::DrawCall::Geometry:
                ++kinds[c.texture ? "textured geometry" : "solid geometry"];
                if (!c.texture) triangles += (c.indexCount ? c.indexCount : c.vertexCount) / 3;
                break;
            default:
                break;
        }
    }
    int draws = 0;
    for (auto& [k, n] : kinds) draws += n;
    std::printf("  %d draw calls:", draws);
    for (auto& [k, n] : kinds) std::printf(" %d %s,", n, k.c_str());
    std::printf(" %d solid triangles\n", triangles);
}

int drawCalls(const engine::DrawLog& log) {
    return static_cast<int>(std::count_if(log.calls.begin(), log.calls.end(), [](const engine::DrawCall& c) {
        return c.kind != engine::DrawCall::Clear && c.kind != engine::DrawCall::Target;
    }));
}

void bench(const char* name, void* window, int frame, int rounds) {
    // The search: the frame with the most calls among the last ten seconds.
    if (frame < 0) {
        engine::DrawLog log;
        int best = -1;
        ShapePath path;
        // Each frame as it stood after the step before, drawn the earlier way (shape nodes made
        // during a step would otherwise be drawn once the game's way).
        lateRun(window, kRunFrames - 1, [&](engine::testing::Device& dev, int f) {
            if (f <= kRunFrames - kSearchFrames) return;
            path.use(dev, true);
            log.clear();
            engine::DrawProbe::observe(*dev.renderer(), &log);
            dev.director().drawFrame();
            engine::DrawProbe::observe(*dev.renderer(), nullptr);
            if (int n = drawCalls(log); n > best) {
                best = n;
                frame = f - 1;
            }
        });
    }
    auto d = lateRun(window, frame, [](engine::testing::Device&, int) {});
    SDL_Renderer* r = static_cast<SDL_Renderer*>(engine::DrawProbe::sdlRenderer(*d->renderer()));
    engine::DrawLog log, earlierLog;
    {
        ShapePath logged;
        logged.use(*d, true);
        d->director().drawFrame();  // loads what the frame needs
        engine::DrawProbe::observe(*d->renderer(), &earlierLog);
        d->director().drawFrame();
        engine::DrawProbe::observe(*d->renderer(), nullptr);
        logged.use(*d, false);
        d->director().drawFrame();  // makes the pictures
        engine::DrawProbe::observe(*d->renderer(), &log);
        d->director().drawFrame();
        engine::DrawProbe::observe(*d->renderer(), nullptr);
    }
    Uint32 clear = 0;
    bool cleared = false;
    std::vector<Batch> batches = fewest(log, clear, cleared);

    std::printf("%s %dx%d, frame %d of the late run (%zu nodes)\n", name, kWidth, kHeight, frame,
                d->nodes().size());
    std::printf("  earlier:");
    describe(earlierLog);
    std::printf("  now:    ");
    describe(log);
    if (std::getenv("DRAW_BENCH_DUMP")) {
        int n = 0;
        for (const engine::DrawCall& c : log.calls) {
            if (n++ > 4000) break;
            std::printf("    kind %d tex %p blend %d n %d", c.kind, c.texture, c.blend, c.vertexCount);
            if (c.kind == engine::DrawCall::Geometry && !c.texture)
                for (int i = 0; i < c.vertexCount; ++i) {
                    const engine::DrawVertex& p = log.vertices[static_cast<size_t>(c.firstVertex + i)];
                    std::printf(" (%.2f,%.2f a%d)", p.x, p.y, p.color.a);
                }
            if (c.kind == engine::DrawCall::Copy)
                std::printf(" copy %.0f %.0f %.0fx%.0f a%d", c.x, c.y, c.w, c.h, c.color.a);
            if (c.kind == engine::DrawCall::Fill)
                std::printf(" rect %.1f %.1f %.1f %.1f a%d", c.x, c.y, c.w, c.h, c.color.a);
            std::printf("\n");
        }
    }
    ShapePath path;
    auto earlierDraw = [&] { d->director().drawFrame(); };
    auto engineDraw = [&] { d->director().drawFrame(); };
    auto replayDraw = [&] {
        replay(r, log);
        SDL_RenderPresent(r);
    };
    auto fewestDraw = [&] {
        drawFewest(r, batches, clear, cleared, log);
        SDL_RenderPresent(r);
    };
    // The engine's two ways take turns: each switch is followed by a frame left out of the timing,
    // which makes the pictures the game's way keeps.
    std::function<void()> variants[4] = {earlierDraw, engineDraw, replayDraw, fewestDraw};
    auto prepare = [&](int k) {
        if (k > 1) return;
        path.use(*d, k == 0);
        variants[k]();
    };
    for (int k = 0; k < 4; ++k) {
        prepare(k);
        for (int i = 0; i < 5; ++i) variants[k]();
    }
    std::vector<double> ms[4];
    const int perRound = 10;
    for (int round = 0; round < rounds; ++round)
        for (int k = 0; k < 4; ++k) {
            prepare(k);
            auto t0 = Clock::now();
            for (int i = 0; i < perRound; ++i) variants[k]();
            ms[k].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / perRound);
        }
    long long instructions[2] = {0, 0};
    if (RUNNING_ON_VALGRIND) {
        const int frames = 4;
        for (int k = 0; k < 2; ++k) {
            prepare(k);
            CALLGRIND_START_INSTRUMENTATION;
            callgrindDump("before");
            for (int i = 0; i < frames; ++i) variants[k]();
            instructions[k] = callgrindDump(k == 0 ? "earlier way" : "engine") / frames;
        }
        CALLGRIND_STOP_INSTRUMENTATION;
    }
    path.use(*d, false);
    if (std::getenv("DRAW_BENCH_PROFILE")) {
        // The engine's calls by kind: each kind replayed alone (with the clear).
        const char* names[] = {"", "copies", "geometry", "fills", ""};
        for (int kind : {1, 2, 3})
            for (int textured : {0, 1}) {
                if (kind != 2 && textured) continue;
                engine::DrawLog only;
                for (const engine::DrawCall& c : log.calls) {
                    bool keep = c.kind == engine::DrawCall::Clear ||
                                (c.kind == kind && (kind != 2 || (c.texture != nullptr) == (textured != 0)));
                    if (!keep) continue;
                    engine::DrawCall copy = c;
                    if (c.vertexCount > 0) {
                        copy.firstVertex = static_cast<int>(only.vertices.size());
                        copy.firstIndex = static_cast<int>(only.indices.size());
                        only.vertices.insert(only.vertices.end(), log.vertices.begin() + c.firstVertex,
                                             log.vertices.begin() + c.firstVertex + c.vertexCount);
                        only.indices.insert(only.indices.end(), log.indices.begin() + c.firstIndex,
                                            log.indices.begin() + c.firstIndex + c.indexCount);
                    }
                    only.calls.push_back(copy);
                }
                std::vector<double> t;
                for (int round = 0; round < 5; ++round) {
                    auto t0 = Clock::now();
                    for (int i = 0; i < 4; ++i) {
                        replay(r, only);
                        SDL_RenderPresent(r);
                    }
                    t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / 4);
                }
                std::printf("    only %s%s: %.2f ms (%zu calls)\n", textured ? "textured " : "", names[kind],
                            median(t), only.calls.size() - 1);
            }
        // The cost of each batch of (c): the frame drawn up to it, less the frame drawn before it.
        double previous = 0;
        for (size_t k = 0; k <= batches.size(); ++k) {
            std::vector<Batch> prefix(batches.begin(), batches.begin() + static_cast<long>(k));
            std::vector<double> t;
            for (int round = 0; round < 5; ++round) {
                auto t0 = Clock::now();
                for (int i = 0; i < 4; ++i) {
                    drawFewest(r, prefix, clear, cleared, log);
                    SDL_RenderPresent(r);
                }
                t.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count() / 4);
            }
            double now = median(t);
            if (k > 0) {
                const Batch& b = batches[k - 1];
                int w = 0, h = 0;
                if (b.texture) SDL_QueryTexture(b.texture, nullptr, nullptr, &w, &h);
                std::printf("    batch %3zu: %6.2f ms  %5zu vertices  texture %dx%d  %s\n", k - 1,
                            now - previous, b.vertices.size(), w, h, b.blend ? "blended" : "opaque");
            } else {
                std::printf("    clear + present: %.2f ms\n", now);
            }
            previous = now;
        }
    }
    double a0 = median(ms[0]), a = median(ms[1]), b = median(ms[2]), c = median(ms[3]);
    std::printf("  (a0) engine, earlier %7.2f ms  %4d calls\n", a0, drawCalls(earlierLog));
    std::printf("  (a) engine           %7.2f ms  %4d calls   a/a0 %.2f\n", a, drawCalls(log), a / a0);
    std::printf("  (b) SDL, same calls  %7.2f ms  %4d calls   a/b %.2f\n", b, drawCalls(log), a / b);
    std::printf("  (c) SDL, fewest calls%7.2f ms  %4zu calls   a/c %.2f\n", c, batches.size(), a / c);
    if (instructions[0] > 0)
        std::printf("  instructions a frame: (a0) %lld, (a) %lld, a/a0 %.2f\n", instructions[0],
                    instructions[1],
                    static_cast<double>(instructions[1]) / static_cast<double>(instructions[0]));
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    int frame = -1, rounds = 15;
    bool softwareOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frame") && i + 1 < argc) frame = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--rounds") && i + 1 < argc) rounds = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--software-only")) softwareOnly = true;
    }
    bench("software", nullptr, frame, rounds);
    if (softwareOnly) return 0;
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        std::printf("no display (%s): no GL rows\n", SDL_GetError());
        return 0;
    }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_Window* w = SDL_CreateWindow("draw bench", 0, 0, kWidth, kHeight, SDL_WINDOW_SHOWN);
    if (!w) {
        std::printf("no window (%s): no GL rows\n", SDL_GetError());
        return 0;
    }
    {
        SDL_Renderer* probe = SDL_CreateRenderer(w, -1, SDL_RENDERER_ACCELERATED);
        SDL_RendererInfo info{};
        if (probe) SDL_GetRendererInfo(probe, &info);
        std::printf("window renderer: %s\n", probe ? info.name : SDL_GetError());
        if (probe) SDL_DestroyRenderer(probe);
    }
    bench("GL", w, frame, rounds);
    SDL_DestroyWindow(w);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return 0;
}
