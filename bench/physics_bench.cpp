// One physics step of a busy game frame: 200 moving bodies of mixed shapes spread over a
// 1920x1080 area, with tens of pairs touching at any moment.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "engine/Node.h"
#include "engine/Physics.h"

namespace {

using namespace engine;

// Times single steps of a seeded scene. GameLikeWorld builds a node tree whose bodies are
// registered with one physics world, and its contact callback counts beginnings in a shared
// counter. The benchmark takes one untimed step to absorb the contacts present at the outset,
// resets that counter, then times the rest.
constexpr float kWidth = 1920, kHeight = 1080;
constexpr int kBodies = 200;
constexpr int kEdgeSegments = 6;
constexpr int kLayers = 4;           // enemies, bullets, pickups, scenery: bodies share parents
// At 60 steps a second a swing lasts 4 s, so a speed of 150 carries a body up to 600 units along
// an axis before it turns back.
constexpr int kStepsPerSwing = 240;  // velocities flip so that the bodies stay on screen
constexpr double kFrame = 1.0 / 60.0;

// Corners run by increasing angle from (radius, 0); the first is not repeated at the end.
std::vector<Point2> heptagon(float radius) {
    std::vector<Point2> points;
    for (int i = 0; i < 7; ++i) {
        float t = 2 * kPi * i / 7;
        points.push_back({radius * std::cos(t), radius * std::sin(t)});
    }
    return points;
}

struct GameLikeWorld {
    PhysicsWorld world;
    // Declared after world, so the nodes and the bodies they own are destroyed while world still
    // exists.
    std::unique_ptr<Node> root = Node::create();
    std::vector<PhysicsBody*> movers;
    long begins = 0;

    GameLikeWorld() {
        // The callback captures this, so the object must stay where it was constructed.
        world.setContactBegin([this](PhysicsBody&, PhysicsBody&) { ++begins; });
        std::vector<Node*> layers;
        for (int i = 0; i < kLayers; ++i) layers.push_back(root->addChild(Node::create()));

        Node* frame = root->addChild(Node::create());
        frame->setPosition(kWidth / 2, kHeight / 2);
        add(frame, PhysicsBody::createEdgeBox({kWidth, kHeight}));

        // The fixed seed repeats the layout from run to run; adding or moving a draw changes every
        // value drawn after it.
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> x(0, kWidth), y(0, kHeight), speed(-150, 150), size(10, 30),
            turn(0, 360);
        for (int i = 0; i < kEdgeSegments; ++i) {
            Node* ledge = root->addChild(Node::create());
            ledge->setPosition(x(rng), y(rng));
            add(ledge, PhysicsBody::createEdgeSegment({-100, 0}, {100, 0}));
        }
        // The frame and ledges count towards kBodies: 200 - 6 - 1 leaves 193 actors.
        for (int i = 0; i < kBodies - kEdgeSegments - 1; ++i) {
            Node* actor = layers[i % kLayers]->addChild(Node::create());
            actor->setContentSize({2 * size(rng), 2 * size(rng)});
            actor->setAnchorPoint({0.5f, 0.5f});
            actor->setPosition(x(rng), y(rng));
            actor->setRotation(turn(rng));
            std::unique_ptr<PhysicsBody> body;
            switch (i % 3) {
                case 0:
                    body = PhysicsBody::createBox({2 * size(rng), size(rng)});
                    break;
                case 1:
                    body = PhysicsBody::createCircle(size(rng));
                    break;
                default:
                    body = PhysicsBody::createPolygon(heptagon(size(rng)));
                    break;
            }
            body->setVelocity({speed(rng), speed(rng)});
            movers.push_back(add(actor, std::move(body)));
        }
    }

    // The node takes ownership; world and the caller get only the raw pointer. Category and
    // contact test share bit 1, so no pair is filtered out of the contact count.
    PhysicsBody* add(Node* node, std::unique_ptr<PhysicsBody> body) {
        body->setCategoryBitmask(1);
        body->setContactTestBitmask(1);
        PhysicsBody* raw = node->setPhysicsBody(std::move(body));
        world.addBody(raw);
        return raw;
    }
};

void BM_PhysicsStep(benchmark::State& state) {
    GameLikeWorld g;
    // Every pair touching in the first step begins in it: that is how many touch at a time.
    g.world.step(kFrame);
    const long touchingAtStart = g.begins;
    g.begins = 0;

    int steps = 0;
    for (auto _ : state) {
        g.world.step(kFrame);
        // The flip falls inside the timed loop, but only once in 240 steps.
        if (++steps % kStepsPerSwing == 0) {
            for (PhysicsBody* b : g.movers) b->setVelocity(-b->getVelocity());
        }
    }
    state.counters["touching at start"] = static_cast<double>(touchingAtStart);
    state.counters["begins per step"] = benchmark::Counter(static_cast<double>(g.begins) / steps);
    state.counters["bodies"] = static_cast<double>(g.world.getBodies().size());
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
