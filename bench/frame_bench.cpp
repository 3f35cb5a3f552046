// Per-frame costs of the engine on one core: actions and timers of many nodes, and drawing
// many sprites with the software renderer at 1920x1080.
#include <benchmark/benchmark.h>

#include "engine/Actions.h"
#include "engine/Director.h"
#include "engine/Sprite.h"
#include "engine/testing/Device.h"

namespace a = engine::actions;

namespace {
struct BenchApp : engine::Application {
    std::function<void(engine::Director&, engine::Scene&)> fill;
    bool applicationDidFinishLaunching(engine::Director& d) override {
        d.setSearchPaths({"GRAPHICS"});
        auto scene = engine::Scene::create(d);
        fill(d, *scene);
        d.runWithScene(std::move(scene));
        return true;
    }
};

struct Ticker : engine::Node {
    int ticks = 0;
    void tick(float) { ++ticks; }
};

std::unique_ptr<engine::testing::Device> device(bool render,
                                                std::function<void(engine::Director&, engine::Scene&)> fill) {
    engine::testing::DeviceOptions o;
    o.render = render;
    auto d = std::make_unique<engine::testing::Device>(o, [fill] {
        auto app = std::make_unique<BenchApp>();
        app->fill = fill;
        return app;
    });
    d->launch();
    return d;
}
}  // namespace

// 1,000 nodes, each with a moving sequence, a forever-repeating sway and a 0.1 s timer: the kind
// of load a late run puts on the frame.
static void BM_ActionsAndTimers1000Nodes(benchmark::State& state) {
    auto d = device(false, [](engine::Director&, engine::Scene& scene) {
        for (int i = 0; i < 1000; ++i) {
            auto* n = scene.addChild(std::make_unique<Ticker>());
            n->runAction(a::repeatForever(a::sequence(a::moveBy(9, {-4320, 0}), a::moveBy(0.5, {4320, 0}))));
            n->runAction(
                a::repeatForever(a::sequence(a::rotateTo(0.25, -11.25f), a::rotateTo(0.25, 11.25f))));
            n->schedule(&Ticker::tick, 0.1f);
        }
    });
    for (auto _ : state) d->frames(1);
}
BENCHMARK(BM_ActionsAndTimers1000Nodes)->Unit(benchmark::kMicrosecond);

// 500 rotated 64x64-ish sprites drawn by the software renderer into a 1920x1080 frame.
static void BM_Draw500Sprites1080p(benchmark::State& state) {
    auto d = device(true, [](engine::Director& dir, engine::Scene& scene) {
        for (int i = 0; i < 500; ++i) {
            auto s = engine::Sprite::create(dir, "ITEMS/coin_1.png");
            s->setPosition(float((i * 97) % 1920), float((i * 53) % 1080));
            s->setRotation(float(i % 90));
            scene.addChild(std::move(s));
        }
    });
    for (auto _ : state) d->frames(1);
}
BENCHMARK(BM_Draw500Sprites1080p)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
