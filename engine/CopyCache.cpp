/*
 * Makes scaled or tinted copies of textures and keeps a fixed number per source, most recently
 * used first. A null from find means there is no copy for this call. The cache owns the copies: a
 * returned pointer dies when its slot is evicted, its source is forgotten or the cache is
 * destroyed.
 */
#include "engine/CopyCache.h"

#include <SDL.h>

#include <algorithm>

namespace engine {

CopyCache::~CopyCache() {
    while (!kept_.empty()) forget(kept_.begin()->first);
}

void CopyCache::forget(void* texture) {
    auto it = kept_.find(texture);
    if (it == kept_.end()) return;
    for (Kept& k : it->second)
        if (k.texture) SDL_DestroyTexture(static_cast<SDL_Texture*>(k.texture));
    kept_.erase(it);
}

void* CopyCache::find(void* texture, int textureWidth, int textureHeight, int w, int h, Rgba tint,
                      void* target) {
    const bool tinted = !(tint == Rgba{255, 255, 255, 255});
    if (w <= 0 || h <= 0 || (!tinted && w == textureWidth && h == textureHeight)) return nullptr;
    auto* r = static_cast<SDL_Renderer*>(renderer_);
    float scaleX = 1, scaleY = 1;
    SDL_RenderGetScale(r, &scaleX, &scaleY);
    // Under a logical size SDL stretches again onto the window: the copy would be filtered twice.
    if (scaleX != 1 || scaleY != 1) return nullptr;
    std::array<Kept, kKeptPerTexture>& kept = kept_[texture];
    auto k = std::find_if(kept.begin(), kept.end(),
                          [&](const Kept& e) { return e.width == w && e.height == h && e.tint == tint; });
    if (k != kept.end()) {
        std::rotate(kept.begin(), k, k + 1);
        if (kept[0].texture) return kept[0].texture;
    } else {
        if (kept.back().texture) SDL_DestroyTexture(static_cast<SDL_Texture*>(kept.back().texture));
        std::rotate(kept.begin(), kept.end() - 1, kept.end());
        kept[0] = {nullptr, w, h, tint};
        // A tinted copy waits for a second request, so a fade asking for alpha 200, then 199,
        // reserves two slots but creates no texture.
        if (tinted) return nullptr;
    }
    SDL_Texture* out = SDL_CreateTexture(r, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_TARGET, w, h);
    // The slot stays reserved without a texture, so the next equal request tries again.
    if (!out) return nullptr;
    auto* source = static_cast<SDL_Texture*>(texture);
    SDL_SetRenderTarget(r, out);
    // Unblended, the source's alpha is written as it is, not mixed with the new target's undefined
    // pixels.
    SDL_SetTextureBlendMode(source, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(source, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(source, tint.a);
    const SDL_Rect all{0, 0, w, h};
    SDL_RenderCopy(r, source, nullptr, &all);
    SDL_SetRenderTarget(r, static_cast<SDL_Texture*>(target));
    kept[0].texture = out;
    return out;
}

}  // namespace engine
