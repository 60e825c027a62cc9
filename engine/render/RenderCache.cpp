/*
 * Keeps a layer's picture in a texture or surface of its own and copies it onto the frame until
 * its key, its output box or the renderer's contents generation changes. Begin decides whether a
 * redraw is due, and if so points drawing at the cache and shifts the view by the box's corner.
 * The caller's draws land there until End puts the target, offset and clip back, and Draw then
 * copies a part. Begin and Supported first call Adopt, which drops what belonged to another
 * renderer or generation. Draw does nothing between Begin and End, so a Begin that returned true
 * needs its End first.
 */
#include "engine/render/RenderCache.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/render/SoftRaster.h"

namespace bs {

namespace {

SDL_BlendMode PremultipliedMode() {
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                      SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                      SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}

// Clamped before narrowing, so a value above 1 cannot wrap round to a dark byte; 0.5 gives 127.5,
// which rounds to 128.
uint8_t Byte(float v) {
    return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

RenderCache::~RenderCache() {
    Release();
}

void RenderCache::Release() {
    // A window's texture goes with its renderer; only a live one is destroyed here.
    if (texture && !ownerAlive.expired()) SDL_DestroyTexture(texture);
    texture = nullptr;
    if (surface) SDL_FreeSurface(surface);
    surface = nullptr;
    // An empty box matches no size Begin accepts, so the next Begin makes a new texture or
    // surface. failed and premultipliedOk stay, as they tell of the renderer and not of the
    // picture.
    held = {};
    valid = false;
}

void RenderCache::Adopt(Renderer& renderer) {
    // The pointer alone does not identify a renderer: a new one may sit at the address of one that
    // has gone. The expired token tells them apart.
    if (owner != renderer.sdl || ownerAlive.expired()) {
        // Must come before ownerAlive is replaced: Release asks the old token whether the old
        // texture still exists.
        Release();
        owner = renderer.sdl;
        ownerAlive = renderer.textures.Token();
        // A failure is remembered until another renderer comes, so a layer that cannot be cached
        // does not try again and log on each frame.
        failed = false;
        premultipliedOk = -1;
    } else if (generation != renderer.ContentsGeneration()) {
        Release();  // a reset device may have lost the texture itself: made again, not only redrawn
    }
    generation = renderer.ContentsGeneration();
}

// For edges at 10.6 and 20.4, outward gives 10 to 21 and rounding gives 11 to 20. A neighbour
// starting at 20.4 also rounds to 20, so it begins on the pixel where this one stops. An area
// outside the output or the clip comes back with its ends crossed, which callers catch with Empty.
RenderCache::Box RenderCache::OutputBox(Renderer& renderer, const Rect& area, bool outward) {
    const Vec2 a = renderer.view.CanvasToOutput({area.x, area.y});
    const Vec2 b = renderer.view.CanvasToOutput({area.x + area.w, area.y + area.h});
    const auto low = [outward](float v) { return static_cast<int>(outward ? std::floor(v) : std::round(v)); };
    const auto high = [outward](float v) { return static_cast<int>(outward ? std::ceil(v) : std::round(v)); };
    Box box{std::max(0, low(a.x)), std::max(0, low(a.y)), std::min(renderer.view.outputWidth, high(b.x)),
            std::min(renderer.view.outputHeight, high(b.y))};
    if (SDL_RenderIsClipEnabled(renderer.sdl)) {
        SDL_Rect clip{};
        SDL_RenderGetClipRect(renderer.sdl, &clip);
        box.x0 = std::max(box.x0, clip.x), box.y0 = std::max(box.y0, clip.y);
        box.x1 = std::min(box.x1, clip.x + clip.w), box.y1 = std::min(box.y1, clip.y + clip.h);
    }
    return box;
}

bool RenderCache::Supported(Renderer& renderer, Blend blend) {
    Adopt(renderer);
    if (failed) return false;
    if (renderer.batcher.SoftwareTarget()) return true;
    // Without the window's shortcuts every layer draws as on the software target: the plain
    // half of the window's comparison shows the layers drawn shape by shape.
    if (!renderer.shortcuts) return false;
    if (!SDL_RenderTargetSupported(renderer.sdl)) return false;
    if (blend == Blend::Additive) return true;
    // -1 is not asked yet, 0 is refused and 1 is accepted; Adopt sets it back to -1 for another
    // renderer.
    if (premultipliedOk < 0) {
        // Custom blends are up to the driver: ask a throwaway texture once.
        SDL_Texture* probe =
            SDL_CreateTexture(renderer.sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1, 1);
        premultipliedOk = probe && SDL_SetTextureBlendMode(probe, PremultipliedMode()) == 0 ? 1 : 0;
        if (probe) SDL_DestroyTexture(probe);
    }
    return premultipliedOk == 1;
}

bool RenderCache::Begin(Renderer& renderer, uint64_t newKey, Color clear, const Rect& area) {
    Adopt(renderer);
    if (failed) return false;
    const Box box = OutputBox(renderer, area, true);
    // Nothing of the area shows. Clearing valid keeps Draw from copying the old picture and makes
    // Begin draw afresh once the area is back.
    if (box.Empty()) {
        valid = false;
        return false;
    }
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    const bool sameSize = w == held.x1 - held.x0 && h == held.y1 - held.y0;
    // The corner counts as well as the size: a box that moved shows other pixels of the layer. It
    // is then redrawn, but into the same texture.
    if (sameSize && valid && newKey == key && box.x0 == held.x0 && box.y0 == held.y0) return false;
    // On the software target, copies of the picture may still wait to be drawn.
    if (renderer.batcher.SoftwareTarget()) renderer.batcher.Settle();
    if (!sameSize) Release();
    if (!texture && !surface) {
        if (renderer.batcher.SoftwareTarget())
            surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        else
            texture =
                SDL_CreateTexture(renderer.sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!surface && !texture) {
            Log::Error("cannot create a {}x{} layer cache: {}", w, h, SDL_GetError());
            failed = true;
            return false;
        }
        if (texture) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
    }
    held = box;
    // Batches recorded so far belong to the frame, and must reach it before the target changes.
    renderer.batcher.Flush();
    savedClipped = SDL_RenderIsClipEnabled(renderer.sdl);
    SDL_Rect clip{};
    if (savedClipped) SDL_RenderGetClipRect(renderer.sdl, &clip);
    savedClip = {clip.x, clip.y, clip.x + clip.w, clip.y + clip.h};
    if (surface) {
        SDL_FillRect(
            surface, nullptr,
            SDL_MapRGBA(surface->format, Byte(clear.r), Byte(clear.g), Byte(clear.b), Byte(clear.a)));
        savedTarget = renderer.batcher.SoftwareTarget();
        renderer.batcher.SetSoftwareTarget(surface);
    } else {
        // On failure the target, offset and clip are still the frame's, so returning false without
        // an End leaves nothing to undo.
        if (SDL_SetRenderTarget(renderer.sdl, texture) != 0) {
            Log::Error("cannot draw into a layer cache: {}", SDL_GetError());
            failed = true;
            valid = false;
            return false;
        }
        SDL_SetRenderDrawBlendMode(renderer.sdl, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer.sdl, Byte(clear.r), Byte(clear.g), Byte(clear.b), Byte(clear.a));
        SDL_RenderClear(renderer.sdl);
        SDL_SetRenderDrawBlendMode(renderer.sdl, SDL_BLENDMODE_BLEND);
    }
    // The layer draws in the cache's own pixels: the output shifted by the box's corner. The
    // box lies inside the clip, so the cache's whole is its clip.
    const SDL_Rect whole{0, 0, w, h};
    SDL_RenderSetClipRect(renderer.sdl, &whole);
    savedOffset = renderer.view.offset;
    // With the box starting at x 20, a shape meant for output x 25 lands at x 5 of the cache.
    renderer.view.offset = {savedOffset.x - static_cast<float>(box.x0),
                            savedOffset.y - static_cast<float>(box.y0)};
    drawing = true;
    key = newKey;
    // Set before the layer has drawn anything; until End, the drawing flag is what holds Draw
    // back.
    valid = true;
    ++redraws;
    return true;
}

void RenderCache::End(Renderer& renderer) {
    if (!drawing) return;
    // The layer's last batches must go out while the cache is still the target and the offset
    // still shifted.
    renderer.batcher.Flush();
    renderer.view.offset = savedOffset;
    if (surface) {
        renderer.batcher.SetSoftwareTarget(savedTarget);
    } else {
        // The window's viewport and clip come back with it.
        SDL_SetRenderTarget(renderer.sdl, nullptr);
    }
    const SDL_Rect clip{savedClip.x0, savedClip.y0, savedClip.x1 - savedClip.x0, savedClip.y1 - savedClip.y0};
    // On the software path SDL's own target never changed, so the clip set in Begin has to be
    // undone here.
    SDL_RenderSetClipRect(renderer.sdl, savedClipped ? &clip : nullptr);
    drawing = false;
}

void RenderCache::Draw(Renderer& renderer, Blend blend, const Rect& part, float strength) {
    // A picture from another renderer or generation is skipped, not remade: that is left to the
    // next Begin.
    if (!valid || drawing || owner != renderer.sdl || generation != renderer.ContentsGeneration() ||
        strength <= 0)
        return;
    // An additive copy at a strength that rounds to nothing adds nothing: not copied at all.
    if (blend == Blend::Additive && Byte(strength) == 0) return;
    Box box = OutputBox(renderer, part, false);
    // The clip may be wider now than when the picture was drawn, and the cache has no pixels
    // beyond held.
    box.x0 = std::max(box.x0, held.x0), box.y0 = std::max(box.y0, held.y0);
    box.x1 = std::min(box.x1, held.x1), box.y1 = std::min(box.y1, held.y1);
    if (box.Empty()) return;
    // What was drawn before the copy must lie beneath it.
    renderer.batcher.Flush();
    const int w = box.x1 - box.x0, h = box.y1 - box.y0;
    if (renderer.coverage.Counting()) renderer.coverage.CountCopy(w, h);
    if (texture) {
        const uint8_t s = Byte(strength);
        SDL_SetTextureBlendMode(texture,
                                blend == Blend::Premultiplied ? PremultipliedMode() : SDL_BLENDMODE_ADD);
        // Scales the colour and leaves alpha alone. For an additive cache cleared to opaque black,
        // a pixel of 0.5 at strength 0.5 adds about 0.25 to the frame.
        SDL_SetTextureColorMod(texture, s, s, s);
        const SDL_Rect from{box.x0 - held.x0, box.y0 - held.y0, w, h}, to{box.x0, box.y0, w, h};
        SDL_RenderCopy(renderer.sdl, texture, &from, &to);
        return;
    }
    SDL_Surface* target = renderer.batcher.SoftwareTarget();
    SoftRaster* raster = renderer.batcher.Raster();
    if (!target || !raster) return;
    raster->Copy({static_cast<uint8_t*>(target->pixels), target->pitch, target->w, target->h},
                 {box.x0, box.y0, w, h},
                 {static_cast<const uint8_t*>(surface->pixels), surface->pitch, surface->w, surface->h},
                 box.x0 - held.x0, box.y0 - held.y0, blend, Byte(strength));
}

uint64_t RenderCache::Mix(uint64_t k, uint64_t value) {
    // Takes the lowest byte first by shifting, so the key does not depend on the machine's byte
    // order. The order of calls matters: mixing a then b generally gives another key than b then
    // a.
    for (int i = 0; i < 8; ++i) {
        k ^= (value >> (8 * i)) & 0xFF;
        k *= 1099511628211ull;
    }
    return k;
}

// Works on the bit pattern, so 0.0 and -0.0 give different keys though they compare equal; that
// costs a redraw and never shows a stale picture.
uint64_t RenderCache::Mix(uint64_t k, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Mix(k, static_cast<uint64_t>(bits));
}

uint64_t RenderCache::Mix(uint64_t k, Color value) {
    return Mix(Mix(Mix(Mix(k, value.r), value.g), value.b), value.a);
}

}  // namespace bs
