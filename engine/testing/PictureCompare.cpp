#include "engine/testing/PictureCompare.h"

#include <algorithm>
#include <cstdlib>

namespace engine::testing {

namespace {
// Red, green and blue: a frame's alpha is never shown (the window is opaque).
int channelDifference(const std::uint8_t* p, const std::uint8_t* q) {
    int d = 0;
    for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(p[c] - q[c]));
    return d;
}

// Whether pixel (x, y) of `from` is within `levels` of some pixel of `to` near it.
bool matched(const std::uint8_t* from, const std::uint8_t* to, int x, int y, int width, int height, int pitch,
             const PictureTolerance& t) {
    const std::uint8_t* p = from + static_cast<long>(y) * pitch + x * 4;
    for (int dy = -t.edgeReach; dy <= t.edgeReach; ++dy)
        for (int dx = -t.edgeReach; dx <= t.edgeReach; ++dx) {
            const int qx = x + dx, qy = y + dy;
            if (qx < 0 || qy < 0 || qx >= width || qy >= height) continue;
            if (channelDifference(p, to + static_cast<long>(qy) * pitch + qx * 4) <= t.levels) return true;
        }
    return false;
}
}  // namespace

PictureDifference comparePictures(const std::uint8_t* a, const std::uint8_t* b, int width, int height,
                                  int pitch, PictureTolerance tolerance) {
    PictureDifference out;
    out.strayAllowed = static_cast<long>(width) * height * tolerance.strayPerMillion / 1000000;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const long at = static_cast<long>(y) * pitch + x * 4;
            const int d = channelDifference(a + at, b + at);
            if (d == 0) continue;
            ++out.differing;
            out.largest = std::max(out.largest, d);
            // Both ways: a thin line that vanished has no match in the other picture, though every
            // pixel of the other picture may have one in it.
            if (d > tolerance.levels && !(matched(a, b, x, y, width, height, pitch, tolerance) &&
                                          matched(b, a, x, y, width, height, pitch, tolerance)))
                ++out.beyond;
        }
    return out;
}

}  // namespace engine::testing
