// Screenshots of the game's screens drawn by the test device, and a pixel compare of two sets of
// them: the check that a drawing change leaves the picture as it was.
//
//   screens shoot DIR      writes DIR/<width>x<height>-<moment>.png at 1280x720 and 1920x1080
//   screens compare A B    compares every PNG of A with the one of the same name in B; exits 1
//                          when any differs by more than a person can see
//
// What a person cannot see (engine/testing/PictureCompare.h): a colour channel off by 3 of 255
// (about 1 %) anywhere, an edge moved by one pixel (a pixel matches one of its eight neighbours in
// the other picture, both ways), and 10 stray pixels in a million (the tips where round edges
// almost meet). compare options: --levels N, --reach N, --stray N (per million) to change them,
// --exact for pixel identity of the colours (all 0).
#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/Sprite.h"
#include "engine/testing/PictureCompare.h"
#include "tests/support/GameFixture.h"

namespace fs = std::filesystem;

namespace {

struct Shooter {
    std::string dir;
    int width, height;
    void shot(engine::testing::Device& d, const std::string& moment) {
        std::string path =
            dir + "/" + std::to_string(width) + "x" + std::to_string(height) + "-" + moment + ".png";
        if (!d.screenshot(path)) std::fprintf(stderr, "screens: could not save %s\n", path.c_str());
    }
    std::unique_ptr<engine::testing::Device> device(bool lessons) {
        engine::testing::DeviceOptions o;
        o.width = width;
        o.height = height;
        auto d = gametest::makeDevice(o);
        if (!lessons) gametest::skipLessons(*d);
        return d;
    }
};

void tapPlay(engine::testing::Device& d, GameScene* gs) {
    engine::Point2 play = gs->gui.preBtns[0].unpressed->getPosition();
    d.tap(play.x, play.y);
}

void shoot(Shooter& s) {
    {  // the start, the menu, a lesson
        auto d = s.device(true);
        d->launch();
        d->advance(1.0);
        s.shot(*d, "splash");
        d->advance(1.25);
        s.shot(*d, "crossfade");
        d->advance(1.0);
        s.shot(*d, "title");
        GameScene* gs = gametest::launchToMenu(*d);
        s.shot(*d, "menu");
        tapPlay(*d, gs);
        d->advance(1.5);
        s.shot(*d, "lesson");
    }
    {  // a late run: two minutes in, firing, every pattern open; then the pause over it
        auto d = s.device(false);
        GameScene* gs = gametest::launchToMenu(*d);
        tapPlay(*d, gs);
        gs->helicopter.stats[0].HP = 1 << 30;
        gs->heliMaxHP = 1 << 30;
        d->touchBegin(2, s.width * 0.78f, s.height * 0.46f);
        for (int i = 0; i < 160; ++i) {
            d->touchBegin(1, s.width * 0.05f, s.height * 0.46f);
            d->advance(0.3);
            d->touchEnd(1, s.width * 0.05f, s.height * 0.46f);
            d->advance(0.45);
            if (i % 20 == 10) s.shot(*d, "run-" + std::to_string(i));
        }
        s.shot(*d, "run-late");
        d->backKey();
        d->advance(0.5);
        s.shot(*d, "pause");
    }
    {  // a run that ends: the wreck and the results
        auto d = s.device(false);
        GameScene* gs = gametest::launchToMenu(*d);
        tapPlay(*d, gs);
        for (int i = 0; i < 8; ++i) {
            d->advance(1.0);
            s.shot(*d, "fall-" + std::to_string(i));
        }
        for (int i = 0; i < 4; ++i) {
            d->advance(1.5);
            s.shot(*d, "results-" + std::to_string(i));
        }
    }
}

SDL_Surface* loadRgba(const std::string& path) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) return nullptr;
    SDL_Surface* c = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(s);
    return c;
}

int compare(const std::string& a, const std::string& b, engine::testing::PictureTolerance tolerance) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(a))
        if (e.path().extension() == ".png") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    int failed = 0;
    for (const fs::path& f : files) {
        fs::path other = fs::path(b) / f.filename();
        SDL_Surface* x = loadRgba(f.string());
        SDL_Surface* y = loadRgba(other.string());
        if (!x || !y || x->w != y->w || x->h != y->h || x->pitch != y->pitch) {
            std::printf("%-40s MISSING OR SIZE DIFFERS\n", f.filename().c_str());
            ++failed;
        } else {
            const engine::testing::PictureDifference d = engine::testing::comparePictures(
                static_cast<const Uint8*>(x->pixels), static_cast<const Uint8*>(y->pixels), x->w, x->h,
                x->pitch, tolerance);
            std::printf("%-40s %s  differing pixels %ld, beyond tolerance %ld, largest difference %d\n",
                        f.filename().c_str(), d.same() ? "same   " : "DIFFERS", d.differing, d.beyond,
                        d.largest);
            failed += !d.same();
        }
        if (x) SDL_FreeSurface(x);
        if (y) SDL_FreeSurface(y);
    }
    std::printf(
        "%zu compared, %d differ (tolerance: %d levels, edges moved by %d pixel, %d stray a million)\n",
        files.size(), failed, tolerance.levels, tolerance.edgeReach, tolerance.strayPerMillion);
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "shoot") {
        fs::create_directories(args[1]);
        for (auto [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
            Shooter s{args[1], w, h};
            shoot(s);
        }
        return 0;
    }
    if (args.size() >= 3 && args[0] == "compare") {
        engine::testing::PictureTolerance tolerance;
        for (size_t i = 3; i < args.size(); ++i) {
            if (args[i] == "--exact") tolerance = {0, 0, 0};
            if (args[i] == "--stray" && i + 1 < args.size())
                tolerance.strayPerMillion = std::atoi(args[i + 1].c_str());
            if (args[i] == "--levels" && i + 1 < args.size())
                tolerance.levels = std::atoi(args[i + 1].c_str());
            if (args[i] == "--reach" && i + 1 < args.size())
                tolerance.edgeReach = std::atoi(args[i + 1].c_str());
        }
        return compare(args[1], args[2], tolerance);
    }
    std::fprintf(
        stderr,
        "usage: screens shoot DIR | screens compare A B [--exact] [--levels N] [--reach N] [--stray N]\n");
    return 2;
}
