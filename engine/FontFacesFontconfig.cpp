#include <fontconfig/fontconfig.h>

#include "engine/FontFaces.h"

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_LEAK_CHECKER 1
#endif
#endif
#ifdef ENGINE_LEAK_CHECKER
#include <sanitizer/lsan_interface.h>
#endif

namespace engine {

namespace {

// Loads fontconfig's configuration once per process. fontconfig 2.14 drops a few hundred bytes
// while parsing its XML files; that is not ours to free, so the leak checker is told to look away
// rather than fail every sanitized test that shows a label.
bool fontconfigReady() {
    static const bool ready = [] {
#ifdef ENGINE_LEAK_CHECKER
        __lsan_disable();
#endif
        const bool ok = FcInit() == FcTrue;
#ifdef ENGINE_LEAK_CHECKER
        __lsan_enable();
#endif
        return ok;
    }();
    return ready;
}

}  // namespace

FontFace findSansFace(bool bold, bool italic, std::string& why) {
    FontFace face;
    why = "fontconfig matched no file for \"sans\"";
    if (!fontconfigReady()) return face;
    // DejaVu Sans in its condensed cut (DejaVuSansCondensed*.ttf, the file a build without
    // fontconfig ships): the interface's boards allow 0.6 font sizes per character, which the
    // condensed cut keeps well inside. Without DejaVu fontconfig falls back to the system's sans,
    // and without a condensed cut to the regular width.
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans,sans"));
    if (!pattern) return face;
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddInteger(pattern, FC_WIDTH, FC_WIDTH_SEMICONDENSED);
    // Bitmap faces cannot be opened at an arbitrary pixel size.
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return face;

    FcChar8* file = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file) {
        face.path = reinterpret_cast<const char*>(file);
        FcPatternGetInteger(match, FC_INDEX, 0, &face.index);
        int weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
        FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
        FcPatternGetInteger(match, FC_SLANT, 0, &slant);
        face.syntheticBold = bold && weight < FC_WEIGHT_DEMIBOLD;
        face.syntheticItalic = italic && slant == FC_SLANT_ROMAN;
    }
    FcPatternDestroy(match);
    return face;
}

}  // namespace engine
