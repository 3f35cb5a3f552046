// Finding asset files: a relative asset path is looked up under each search path, inside the
// assets root. Picture sizes are read from the PNG header, so they are known without decoding or
// drawing. A picture that cannot be found, that is not a readable PNG, or that is larger than the
// largest picture allowed is reported once through the log sink with its path, and gets the
// placeholder.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/AppInfo.h"
#include "engine/Math.h"

namespace engine {

class Assets {
public:
    // The root holds the search-path folders ("<root>/<search path>/..."). An empty root picks
    // the build's own source tree (the test device's root).
    explicit Assets(std::string root = "");

    void setSearchPaths(std::vector<std::string> paths) { searchPaths_ = std::move(paths); }
    const std::vector<std::string>& getSearchPaths() const { return searchPaths_; }
    const std::string& root() const { return root_; }

    // The file for a game path, or "" when there is none.
    std::string resolve(const std::string& path) const;

    // The pixel size of a picture; (0, 0) when it is missing, not a PNG or too large (reported
    // once).
    Size2 imageSize(const std::string& path);
    // Logs "missing picture <path> (looked in ...)" the first time for each path.
    void reportMissing(const std::string& path);
    // Logs "damaged picture <path> (<file>: <why>)" the first time for each path.
    void reportDamaged(const std::string& path, const std::string& why);
    const std::set<std::string>& missing() const { return missing_; }
    // Pictures reported damaged or too large.
    const std::set<std::string>& damaged() const { return damaged_; }
    // False for a picture reported missing, damaged or too large: it must not be decoded.
    bool usable(const std::string& path);

    // The largest width and height a picture may have: the renderer's largest texture, and never
    // more than kMaxPictureSide, so that a header claiming a giant size makes neither a giant
    // sprite nor a giant texture.
    static constexpr int kMaxPictureSide = 8192;
    void setMaxPictureSide(int pixels);
    int maxPictureSide() const { return maxSide_; }

private:
    std::string root_;
    std::vector<std::string> searchPaths_;
    std::map<std::string, Size2> sizes_;
    std::set<std::string> missing_;
    std::set<std::string> damaged_;
    int maxSide_ = kMaxPictureSide;
};

// Where the assets of `app` live: `override` when not empty; else, for an installed program at
// <prefix>/bin/<name> or <prefix>/games/<name>, <prefix>/share/<app.id>; else an "assets" folder
// beside the executable; else `sourceTree` (a build that runs from its build folder). The
// folders count only when they hold app.assetsMarker.
std::string findAssetsRoot(const AppInfo& app, const std::string& override, const std::string& executable,
                           const std::string& sourceTree);
// findAssetsRoot for this process: $<app.envPrefix>_ASSETS, /proc/self/exe and the build's source
// tree.
std::string defaultAssetsRoot(const AppInfo& app);
// The assets folder of the source tree this program was built from.
std::string sourceTreeAssetsRoot();

// Reads width and height from a PNG file's header; false when it is not a PNG.
bool readPngSize(const std::string& file, int& width, int& height);

}  // namespace engine
