// Two pictures of the same size compared as a person sees them: a change of a colour channel by
// about 1 % anywhere, or an edge that moved by a pixel, does not show; anything else does, but for
// a few stray pixels at the tips where two round edges almost meet, which move by several pixels
// when the edges move by a fraction of one. The frame's alpha is left out: a window never shows
// it. Used by the screenshot compare (bench/screens.cpp) and the renderer's tests.
#pragma once

#include <cstdint>

namespace engine::testing {

struct PictureTolerance {
    int levels = 3;            // a channel may differ by this much (of 255) anywhere: about 1 %
    int edgeReach = 1;         // a pixel also matches one this many pixels away in the other picture
    int strayPerMillion = 10;  // pixels per million (20 at 1920x1080) that may match nothing
};

struct PictureDifference {
    long differing = 0;  // pixels not exactly the same
    long beyond = 0;     // pixels with no match within the tolerance
    long strayAllowed = 0;
    int largest = 0;  // the largest channel difference between pixels at the same place
    bool same() const { return beyond <= strayAllowed; }
};

// `a` and `b`: RGBA rows, `pitch` bytes apart, top row first.
PictureDifference comparePictures(const std::uint8_t* a, const std::uint8_t* b, int width, int height,
                                  int pitch, PictureTolerance tolerance = {});

}  // namespace engine::testing
