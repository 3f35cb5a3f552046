// Where the sans faces come from: fontconfig on the desktop, the font files shipped with the page
// in the browser. Each platform's build compiles exactly one implementation.
#pragma once

#include <string>

namespace engine {

struct FontFace {
    std::string path;  // empty: no file found
    int index = 0;     // face inside a font collection
    // The file found is the regular cut of a family without the asked-for weight or slant:
    // FreeType emboldens or slants it so the label still reads as asked.
    bool syntheticBold = false;
    bool syntheticItalic = false;
};

// DejaVu Sans in its condensed cut where there is one, else another sans. When nothing is found,
// the path is empty and `why` says what was looked for.
FontFace findSansFace(bool bold, bool italic, std::string& why);

}  // namespace engine
