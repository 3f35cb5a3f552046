// The browser has no fontconfig: the page ships the DejaVu Sans Condensed cuts that the desktop
// build prefers (fonts-dejavu-extra), in the data package's font folder.
#include <filesystem>

#include "engine/FontFaces.h"

namespace engine {

FontFace findSansFace(bool bold, bool italic, std::string& why) {
    namespace fs = std::filesystem;
    const fs::path folder = ENGINE_BUNDLED_FONTS_DIR;
    FontFace face;
    std::error_code ec;
    const fs::path wanted = folder / (bold ? "DejaVuSansCondensed-Bold.ttf" : "DejaVuSansCondensed.ttf");
    if (fs::is_regular_file(wanted, ec)) {
        face.path = wanted.string();
        face.syntheticItalic = italic;
    } else if (const fs::path regular = folder / "DejaVuSansCondensed.ttf";
               fs::is_regular_file(regular, ec)) {
        face.path = regular.string();
        face.syntheticBold = bold;
        face.syntheticItalic = italic;
    } else {
        why = "no DejaVuSansCondensed.ttf in " + folder.string();
    }
    return face;
}

}  // namespace engine
