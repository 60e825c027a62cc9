#include "engine/render/RenderCache.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"

namespace bs {

namespace {

SDL_BlendMode PremultipliedMode() {
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                      SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                      SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}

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
    width = height = 0;
    valid = false;
}

void RenderCache::Adopt(Renderer& renderer) {
    if (owner == renderer.sdl && !ownerAlive.expired()) return;
    Release();
    owner = renderer.sdl;
    ownerAlive = renderer.alive;
    failed = false;
    premultipliedOk = -1;
}

bool RenderCache::Supported(Renderer& renderer, Blend blend) {
    Adopt(renderer);
    if (failed) return false;
    if (renderer.softTarget) return true;
    if (!SDL_RenderTargetSupported(renderer.sdl)) return false;
    if (blend == Blend::Additive) return true;
    if (premultipliedOk < 0) {
        // Custom blends are up to the driver: ask a throwaway texture once.
        SDL_Texture* probe = SDL_CreateTexture(renderer.sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1, 1);
        premultipliedOk = probe && SDL_SetTextureBlendMode(probe, PremultipliedMode()) == 0 ? 1 : 0;
        if (probe) SDL_DestroyTexture(probe);
    }
    return premultipliedOk == 1;
}

bool RenderCache::Begin(Renderer& renderer, uint64_t newKey, Color clear) {
    Adopt(renderer);
    const int w = renderer.view.outputWidth, h = renderer.view.outputHeight;
    if (w != width || h != height) Release();
    if (failed || w <= 0 || h <= 0) return false;
    if (valid && newKey == key) return false;
    if (!texture && !surface) {
        if (renderer.softTarget)
            surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
        else
            texture = SDL_CreateTexture(renderer.sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
        if (!surface && !texture) {
            Log::Error("cannot create a {}x{} layer cache: {}", w, h, SDL_GetError());
            failed = true;
            return false;
        }
        if (texture) SDL_SetTextureScaleMode(texture, SDL_ScaleModeNearest);
        width = w, height = h;
    }
    renderer.Flush();
    if (surface) {
        SDL_FillRect(surface, nullptr, SDL_MapRGBA(surface->format, Byte(clear.r), Byte(clear.g), Byte(clear.b),
                                                   Byte(clear.a)));
        savedTarget = renderer.softTarget;
        renderer.softTarget = surface;
    } else {
        SDL_Rect clip{};
        const bool clipped = SDL_RenderIsClipEnabled(renderer.sdl);
        if (clipped) SDL_RenderGetClipRect(renderer.sdl, &clip);
        if (SDL_SetRenderTarget(renderer.sdl, texture) != 0) {
            Log::Error("cannot draw into a layer cache: {}", SDL_GetError());
            failed = true;
            return false;
        }
        SDL_SetRenderDrawBlendMode(renderer.sdl, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(renderer.sdl, Byte(clear.r), Byte(clear.g), Byte(clear.b), Byte(clear.a));
        SDL_RenderClear(renderer.sdl);
        SDL_SetRenderDrawBlendMode(renderer.sdl, SDL_BLENDMODE_BLEND);
        if (clipped) SDL_RenderSetClipRect(renderer.sdl, &clip);
    }
    drawing = true;
    key = newKey;
    valid = true;
    ++redraws;
    return true;
}

void RenderCache::End(Renderer& renderer) {
    if (!drawing) return;
    renderer.Flush();
    if (surface) {
        renderer.softTarget = savedTarget;
    } else {
        // The window's viewport and clip come back with it.
        SDL_SetRenderTarget(renderer.sdl, nullptr);
    }
    drawing = false;
}

void RenderCache::Draw(Renderer& renderer, Blend blend, const Rect& area, float strength) {
    if (!valid || drawing || owner != renderer.sdl || strength <= 0) return;
    renderer.Flush();
    // The area in output pixels, inside the output and the clip.
    const Vec2 a = renderer.view.CanvasToOutput({area.x, area.y});
    const Vec2 b = renderer.view.CanvasToOutput({area.x + area.w, area.y + area.h});
    int x0 = std::max(0, static_cast<int>(std::floor(a.x))), y0 = std::max(0, static_cast<int>(std::floor(a.y)));
    int x1 = std::min(width, static_cast<int>(std::ceil(b.x))), y1 = std::min(height, static_cast<int>(std::ceil(b.y)));
    if (SDL_RenderIsClipEnabled(renderer.sdl)) {
        SDL_Rect clip{};
        SDL_RenderGetClipRect(renderer.sdl, &clip);
        x0 = std::max(x0, clip.x), y0 = std::max(y0, clip.y);
        x1 = std::min(x1, clip.x + clip.w), y1 = std::min(y1, clip.y + clip.h);
    }
    if (x1 <= x0 || y1 <= y0) return;
    if (renderer.countCoverage) {
        if (renderer.coverage.empty()) renderer.coverage.push_back({"background", 0, 0});
        auto& c = renderer.coverage[renderer.layer];
        c.pixels += static_cast<double>(x1 - x0) * (y1 - y0);
        ++c.batches;
        c.triangles += 2;
    }
    if (texture) {
        const uint8_t s = Byte(strength);
        SDL_SetTextureBlendMode(texture, blend == Blend::Premultiplied ? PremultipliedMode() : SDL_BLENDMODE_ADD);
        SDL_SetTextureColorMod(texture, s, s, s);
        const SDL_Rect rect{x0, y0, x1 - x0, y1 - y0};
        SDL_RenderCopy(renderer.sdl, texture, &rect, &rect);
        return;
    }
    SDL_Surface* target = renderer.softTarget;
    if (!target) return;
    // Straight over the frame's pixels: both are R, G, B, A bytes of the same size.
    const uint32_t scale = static_cast<uint32_t>(std::lround(std::clamp(strength, 0.0f, 1.0f) * 255.0f));
    for (int y = y0; y < y1; ++y) {
        const uint8_t* s = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x0 * 4;
        uint8_t* d = static_cast<uint8_t*>(target->pixels) + y * target->pitch + x0 * 4;
        for (int x = x0; x < x1; ++x, s += 4, d += 4) {
            if ((s[0] | s[1] | s[2]) == 0 && (blend == Blend::Additive || s[3] == 0)) continue;
            if (blend == Blend::Premultiplied) {
                const uint32_t keep = 255u - s[3];
                for (int i = 0; i < 3; ++i)
                    d[i] = static_cast<uint8_t>(std::min<uint32_t>(255, s[i] + (d[i] * keep + 127) / 255));
                d[3] = static_cast<uint8_t>(s[3] + (d[3] * keep + 127) / 255);
            } else {
                for (int i = 0; i < 3; ++i)
                    d[i] = static_cast<uint8_t>(std::min<uint32_t>(255, d[i] + (s[i] * scale + 127) / 255));
            }
        }
    }
}

uint64_t RenderCache::Mix(uint64_t k, uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        k ^= (value >> (8 * i)) & 0xFF;
        k *= 1099511628211ull;
    }
    return k;
}

uint64_t RenderCache::Mix(uint64_t k, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return Mix(k, static_cast<uint64_t>(bits));
}

uint64_t RenderCache::Mix(uint64_t k, Color value) {
    return Mix(Mix(Mix(Mix(k, value.r), value.g), value.b), value.a);
}

}  // namespace bs
