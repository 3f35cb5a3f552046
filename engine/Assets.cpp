/*
 * Turns game paths into files on disk and learns picture sizes without decoding. A root is chosen
 * once, then each relative path is tried under the search paths in order and last under the root
 * itself. Size queries go through that lookup, read the PNG header and remember the answer per
 * path. Failures land in two sets that both silence repeated log lines and decide whether a
 * picture may be decoded.
 */
#include "engine/Assets.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/Log.h"

namespace engine {

namespace fs = std::filesystem;

// Only the two folders derived from the executable are checked on disk; the override and the
// source tree are returned as given. For /opt/bin/skyhop with id "skyhop", /opt/share/skyhop is
// tried first, then /opt/bin/assets.
std::string findAssetsRoot(const AppInfo& app, const std::string& override, const std::string& executable,
                           const std::string& sourceTree) {
    if (!override.empty()) return override;
    if (!executable.empty()) {
        std::error_code ec;
        const fs::path bin = fs::path(executable).parent_path();
        // Installed: <prefix>/bin/<name> (or <prefix>/games/<name>) and <prefix>/share/<id>,
        // wherever the prefix is.
        for (const fs::path& candidate : {bin.parent_path() / "share" / app.id, bin / "assets"})
            if (fs::is_directory(candidate / app.assetsMarker, ec))
                return candidate.lexically_normal().string();
    }
    return sourceTree;
}

std::string sourceTreeAssetsRoot() { return ENGINE_SOURCE_ASSETS_DIR; }

std::string defaultAssetsRoot(const AppInfo& app) {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    // A variable that is set but empty counts as unset, because findAssetsRoot skips an empty
    // override.
    const char* env = app.envPrefix.empty() ? nullptr : std::getenv((app.envPrefix + "_ASSETS").c_str());
    return findAssetsRoot(app, env ? env : "", ec ? "" : exe.string(), sourceTreeAssetsRoot());
}

namespace {

bool isFile(const fs::path& p) {
    std::error_code ec;
    return fs::is_regular_file(p, ec);
}
}  // namespace

Assets::Assets(std::string root) : root_(root.empty() ? sourceTreeAssetsRoot() : std::move(root)) {}

std::string Assets::resolve(const std::string& path) const {
    if (path.empty()) return "";
    fs::path p(path);
    // An absolute path bypasses the root and the search paths.
    if (p.is_absolute()) return isFile(p) ? path : "";
    for (const std::string& sp : searchPaths_) {
        fs::path candidate = fs::path(root_) / sp / p;
        if (isFile(candidate)) return candidate.string();
    }
    fs::path direct = fs::path(root_) / p;
    return isFile(direct) ? direct.string() : "";
}

Size2 Assets::imageSize(const std::string& path) {
    if (auto it = sizes_.find(path); it != sizes_.end()) return it->second;
    Size2 size;
    std::string file = resolve(path);
    int w = 0, h = 0;
    if (file.empty()) {
        reportMissing(path);
    } else if (!readPngSize(file, w, h)) {
        reportDamaged(path, "not a readable PNG picture");
    } else if (w > maxSide_ || h > maxSide_) {
        reportDamaged(path, "claims " + std::to_string(w) + "x" + std::to_string(h) +
                                " pixels, more than the " + std::to_string(maxSide_) + " a side allowed");
    } else {
        size = {static_cast<float>(w), static_cast<float>(h)};
    }
    // Failures are cached too, as (0, 0). Later changes to the search paths or the size limit
    // don't affect a path already asked for, so set both first.
    sizes_[path] = size;
    return size;
}

bool Assets::usable(const std::string& path) {
    // Called for its side effect: the first query for a path files it under missing or damaged if
    // it fails.
    imageSize(path);
    return !missing_.count(path) && !damaged_.count(path);
}

void Assets::setMaxPictureSide(int pixels) {
    // Zero or less restores the full limit: 4096 stays 4096, while 0 and 16384 both give 8192.
    maxSide_ = pixels > 0 ? std::min(pixels, kMaxPictureSide) : kMaxPictureSide;
}

void Assets::reportDamaged(const std::string& path, const std::string& why) {
    if (!damaged_.insert(path).second) return;
    logFormatted("damaged picture %s (%s: %s); drawing a placeholder", path.c_str(), resolve(path).c_str(),
                 why.c_str());
}

void Assets::reportMissing(const std::string& path) {
    if (!missing_.insert(path).second) return;
    std::string where;
    for (const std::string& sp : searchPaths_)
        where += (where.empty() ? "" : ", ") + (fs::path(root_) / sp).string();
    if (where.empty()) where = root_;
    logFormatted("missing picture %s (looked in %s); drawing a placeholder", path.c_str(), where.c_str());
}

bool readPngSize(const std::string& file, int& width, int& height) {
    std::ifstream in(file, std::ios::binary);
    unsigned char header[24];
    if (!in.read(reinterpret_cast<char*>(header), sizeof header)) return false;
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    for (int i = 0; i < 8; ++i)
        if (header[i] != kSignature[i]) return false;
    if (header[12] != 'I' || header[13] != 'H' || header[14] != 'D' || header[15] != 'R') return false;
    // PNG stores numbers with the highest byte first: 00 00 02 80 is 2 * 256 + 128 = 640.
    auto be32 = [&](int at) {
        return (header[at] << 24) | (header[at + 1] << 16) | (header[at + 2] << 8) | header[at + 3];
    };
    // The 8-byte signature, chunk length and "IHDR" tag fill bytes 0 to 15, so width starts at 16
    // and height at 20.
    width = be32(16);
    height = be32(20);
    // Both outputs are already written when a zero or negative size is refused here.
    return width > 0 && height > 0;
}

}  // namespace engine
