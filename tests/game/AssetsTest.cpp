// Every picture and sound the game's code names must ship, decodable, under assets/GRAPHICS.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "engine/Assets.h"
#include "engine/Audio.h"

namespace fs = std::filesystem;

namespace {
const fs::path kRoot = QUORVEL_SOURCE_DIR;

// How many frames each numbered picture family has; a new family in the code must be added here.
const std::map<std::string, int> kFrameCounts = {
    {"ITEMS/coin_%d.png", 8},
    {"GENERAL/spark_%d.png", 6},
    {"GENERAL/explode_%d.png", 8},
    {"GENERAL/carnage_%d.png", 6},
    {"HELICOPTER/heli_body_%d.png", 5},
    {"HELICOPTER/heli_main_fan_%d.png", 5},
    {"HELICOPTER/heli_tail_fan_%d.png", 5},
    {"HELICOPTER/heli_infected_%d.png", 5},
    {"GUI/arrow_button_unpressed_%d.png", 2},
    {"GUI/arrow_button_pressed_%d.png", 2},
};

// Asset names written as string literals in the game's sources.
std::set<std::string> assetNamesInCode() {
    std::set<std::string> names;
    // Group 1 is the name without its quotes. The whole literal has to be the asset name, and
    // digits are accepted only after the last slash, so a name joined together at run time or
    // holding a space or hyphen is not found.
    const std::regex literal(R"re("([A-Za-z_/]*[A-Za-z_%0-9]+\.(png|mp3))")re");
    for (const char* dir : {"app", "scenes", "game", "ui"}) {
        // A missing directory is passed over without an error; the minimum count in the test
        // catches a wrong root.
        if (!fs::is_directory(kRoot / dir)) continue;
        for (const auto& entry : fs::recursive_directory_iterator(kRoot / dir)) {
            std::ifstream in(entry.path());
            std::stringstream text;
            text << in.rdbuf();
            // Kept in a named variable because the regex iterator points into the string while the
            // loop runs.
            std::string s = text.str();
            for (auto it = std::sregex_iterator(s.begin(), s.end(), literal); it != std::sregex_iterator();
                 ++it)
                names.insert((*it)[1].str());
        }
    }
    return names;
}

// Turns a name from the code into the files it stands for: a plain name gives itself,
// "ITEMS/coin_%d.png" gives coin_1 to coin_8, and a family absent from the table gives an empty
// list, which the test reports.
std::vector<std::string> expand(const std::string& name) {
    auto at = name.find("%d");
    if (at == std::string::npos) return {name};
    auto count = kFrameCounts.find(name);
    if (count == kFrameCounts.end()) return {};
    std::vector<std::string> out;
    // Frames are numbered from 1, so the count is also the last number.
    for (int i = 1; i <= count->second; ++i)
        out.push_back(name.substr(0, at) + std::to_string(i) + name.substr(at + 2));
    return out;
}

// PNG colour types 4 (grey + alpha) and 6 (RGBA) carry an alpha channel.
bool pngHasAlpha(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    // Enough to reach the colour type: 8 bytes of signature, 8 of chunk length and type, 8 of
    // width and height and 1 of bit depth put it at offset 25.
    unsigned char header[26];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    return header[25] == 6 || header[25] == 4;
}
}  // namespace

TEST(Assets, EveryPictureAndSoundTheCodeNamesExists) {
    const std::set<std::string> names = assetNamesInCode();
    ASSERT_GE(names.size(), 18u)
        << "the scan found too few asset names: is the source tree where the test expects?";
    engine::Assets assets((kRoot / "assets").string());
    assets.setSearchPaths({"GRAPHICS"});
    std::vector<std::string> sounds;
    for (const std::string& name : names) {
        std::vector<std::string> files = expand(name);
        EXPECT_FALSE(files.empty()) << name << " is a numbered family missing from kFrameCounts";
        for (const std::string& f : files) {
            std::string path = assets.resolve(f);
            EXPECT_FALSE(path.empty()) << f << " is named by the code but not shipped";
            // The missing file is already reported, so the checks that need to open it are
            // skipped.
            if (path.empty()) continue;
            if (f.ends_with(".png")) {
                int w = 0, h = 0;
                EXPECT_TRUE(engine::readPngSize(path, w, h)) << f;
                EXPECT_TRUE(pngHasAlpha(path)) << f << " has no alpha channel";
            } else {
                // The pattern lets through only png and mp3, so what is left here is a sound.
                sounds.push_back(f);
            }
        }
    }
    // Every sound decodes (the dummy audio driver still decodes and mixes).
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Created after the driver variable is set, because SDL reads it when audio starts.
    engine::MixerAudio audio([&assets](const std::string& p) { return assets.resolve(p); });
    for (const std::string& s : sounds) audio.preload(s);
    // With a device, a sound that fails to load shows up as a problem; without one, a single
    // report is expected for the whole batch.
    EXPECT_EQ(audio.problemsReported(), audio.hasDevice() ? 0 : 1);
    EXPECT_GE(sounds.size(), 18u);
}
