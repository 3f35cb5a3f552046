// A clean quit of the desktop game ends with status 0, also under AddressSanitizer, whose leak
// check runs at exit (the suite's sanitizer build runs this too, with tests/lsan.supp).
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "engine/DesktopShell.h"
#include "engine/Director.h"
#include "engine/Scene.h"
#include "tests/engine/TestApp.h"

namespace {

// Shows an empty scene for a few frames, then asks to end, as the back key on the menu does.
struct QuitSoonApp : engine::Application {
    bool applicationDidFinishLaunching(engine::Director& d) override {
        auto scene = engine::Scene::create(d);
        scene->scheduleNamed(
            "quit", [&d](float) { d.end(); }, 0.3f, true);
        d.runWithScene(std::move(scene));
        return true;
    }
};

TEST(DesktopQuitTest, AQuitGameEndsWithStatusZero) {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (!driver || !*driver) GTEST_SKIP() << "needs a named video driver (offscreen in the suite)";
    char pattern[] = "/tmp/quorvel-quit-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const pid_t child = fork();
    if (child == 0) {
        std::string prog = "quorvel", store = "--store", path = dir + "/progress.db", mute = "--mute";
        char* argv[] = {prog.data(), store.data(), path.data(), mute.data()};
        // exit(), not _exit(): the sanitizer's leak check runs at exit.
        std::exit(engine::runDesktop(4, argv, enginetest::kAppInfo,
                                     [] { return std::make_unique<QuitSoonApp>(); }));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
