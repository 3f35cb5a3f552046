/*
 * Checks which folder findAssetsRoot chooses from an override, the executable's path and a source
 * folder. The choice depends on folders that exist, so a scratch Tree is made on disk, and a table
 * runs each situation against it.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include "engine/Assets.h"

namespace fs = std::filesystem;

namespace {
// The id names the folder under share/, and the marker is the subfolder that makes a folder count
// as assets.
const engine::AppInfo kApp{.name = "Quorvel",
                           .id = "quorvel",
                           .version = "1",
                           .assetsMarker = "GRAPHICS",
                           .envPrefix = "QUORVEL",
                           .iconAsset = "",
                           .pauseKey = engine::KeyCode::Other};

// A scratch tree with an installed prefix (bin/ and share/quorvel/GRAPHICS) and a folder that
// only looks like one (no GRAPHICS inside).
struct Tree {
    // The process id keeps test processes running at the same time out of each other's tree.
    fs::path root = fs::temp_directory_path() / ("quorvel-assets-root-" + std::to_string(::getpid()));
    Tree() {
        fs::create_directories(root / "usr/bin");
        fs::create_directories(root / "usr/share/quorvel/GRAPHICS");
        fs::create_directories(root / "empty/bin");
        fs::create_directories(root / "empty/share/quorvel");
        fs::create_directories(root / "beside/assets/GRAPHICS");
    }
    ~Tree() { fs::remove_all(root); }
    std::string at(const char* rel) const { return (root / rel).string(); }
};
}  // namespace

TEST(AssetsRoot, InstalledPrefixBesideFolderOverrideAndSourceTree) {
    Tree t;
    const std::string src = "/src/assets";
    struct Case {
        std::string override, executable, expected;
    };
    // No executable is ever created, so only its path matters. An override wins even over a valid
    // installation, and a share folder without the marker falls through to the source tree.
    const Case cases[] = {
        {"", t.at("usr/bin/quorvel"), t.at("usr/share/quorvel")},
        {"", t.at("usr/games/quorvel"), t.at("usr/share/quorvel")},
        {"/elsewhere", t.at("usr/bin/quorvel"), "/elsewhere"},
        {"", t.at("empty/bin/quorvel"), src},
        {"", t.at("beside/quorvel"), t.at("beside/assets")},
        {"", "", src},
    };
    for (const Case& c : cases)
        EXPECT_EQ(engine::findAssetsRoot(kApp, c.override, c.executable, src), c.expected) << c.executable;
}
