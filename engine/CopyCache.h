// The software renderer's pictures kept as they are copied: stretched to the size of the copy and
// tinted with its colour. For each copy SDL stretches the picture into a surface of its own, and it
// blends a tinted picture through its slowest path, about six times the cost of a plain blended
// copy; a copy from a picture already stretched and tinted only blends. The kept picture is made
// by SDL itself, with the same filter and the same arithmetic, so the pixels stay as they were.
#pragma once

#include <array>
#include <unordered_map>

#include "engine/Math.h"

namespace engine {

class CopyCache {
public:
    explicit CopyCache(void* sdlRenderer) : renderer_(sdlRenderer) {}
    ~CopyCache();
    CopyCache(const CopyCache&) = delete;
    CopyCache& operator=(const CopyCache&) = delete;

    // The SDL_Texture* to copy, untinted and one to one, in place of `texture` (of its own size
    // textureWidth x textureHeight) copied at width x height with `tint`; null to copy `texture`
    // itself. A tint is kept from its second copy on, so that a fade does not make a picture a
    // frame. Made while `target` (an SDL_Texture*, null for the frame) is drawn into.
    void* find(void* texture, int textureWidth, int textureHeight, int width, int height, Rgba tint,
               void* target);
    // Before `texture` is destroyed or drawn into.
    void forget(void* texture);

private:
    struct Kept {
        void* texture = nullptr;  // SDL_Texture*; null: this size and tint were asked for once
        int width = 0, height = 0;
        Rgba tint{};
    };
    // A panel's picture is stretched to a size for each of its slices, and boards show several.
    static constexpr size_t kKeptPerTexture = 12;

    void* renderer_;
    std::unordered_map<void*, std::array<Kept, kKeptPerTexture>> kept_;  // the latest first
};

}  // namespace engine
