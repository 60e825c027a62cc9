#pragma once
#include <cstdint>
#include <memory>

#include "engine/core/Math.h"
#include "engine/render/Renderer.h"
#include "engine/render/SoftRaster.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace bs {

// A picture drawn once into a texture and copied each frame instead of drawn again: for a layer
// whose pixels stay put, or change only by a factor the copy can apply. The texture holds the
// output pixels of the layer's area (where it draws, inside the clip). The layer names what its
// picture depends on as a key; the cache is drawn again when the key, the area in output pixels
// (the output's size) or the renderer changes. A window draws into an SDL render target; the
// software surface draws into an RGBA surface of the cache's own, with the same rasteriser as
// its frame, so both pictures match what drawing straight onto the frame gives.
//
//     if (cache.Begin(renderer, key, Color{0, 0, 0, 0}, area)) { ...draw...; cache.End(renderer); }
//     cache.Draw(renderer, RenderCache::Blend::Premultiplied, area);
class RenderCache {
public:
    // How the cached picture goes onto the frame.
    //  Premultiplied: out = cache + frame * (1 - cache alpha). Drawn into a cache cleared to
    //    transparent black, shapes blended and glows added give exactly what they would have
    //    given on the frame itself.
    //  Additive: out = frame + cache * strength (clear the cache to opaque black). A layer
    //    that brightens linearly with some value keeps its brightening here.
    using Blend = SoftRaster::Blend;

    RenderCache() = default;
    ~RenderCache();
    RenderCache(const RenderCache&) = delete;
    RenderCache& operator=(const RenderCache&) = delete;

    // Whether this renderer can hold a cache drawn this way (render targets, the blend, a
    // texture of the output's size) and, in a window, the renderer's shortcuts are on; when
    // not, the layer draws itself as before.
    bool Supported(Renderer& renderer, Blend blend);

    // True when the picture must be drawn: the renderer's drawing calls then land in the
    // cache, cleared to `clear`, until End; what falls outside `area` (canvas pixels) is lost.
    // False when the cached picture still holds (or no cache could be made; Supported says
    // which).
    bool Begin(Renderer& renderer, uint64_t key, Color clear, const Rect& area);
    void End(Renderer& renderer);
    // Copies the part of the cached picture inside `part` (canvas pixels) onto the frame,
    // inside the renderer's clip; strength scales an additive cache. A layer whose picture
    // leaves much of its area clear copies only a few parts where it shows: parts that meet
    // on an edge neither overlap nor leave a gap (their edges round to whole pixels).
    void Draw(Renderer& renderer, Blend blend, const Rect& part, float strength = 1);

    // Drops the picture, so the next Begin draws it again.
    void Invalidate() { valid = false; }
    // How many times the picture was drawn, for tests and the log.
    long Redraws() const { return redraws; }

    // Folds a value into a key (FNV-1a over its bytes).
    static uint64_t Mix(uint64_t key, uint64_t value);
    static uint64_t Mix(uint64_t key, float value);
    static uint64_t Mix(uint64_t key, Color value);
    static constexpr uint64_t kSeed = 1469598103934665603ull;

private:
    void Release();
    // Forgets the textures of a renderer that has gone, or all when another one draws.
    void Adopt(Renderer& renderer);
    // Whole output pixels from (x0, y0) up to, not including, (x1, y1).
    struct Box {
        int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        bool Empty() const { return x1 <= x0 || y1 <= y0; }
    };
    // A canvas rectangle in output pixels, inside the output and the renderer's clip: every
    // pixel it touches (outward), or its edges rounded, so parts that meet tile without overlap.
    static Box OutputBox(Renderer& renderer, const Rect& area, bool outward);

    SDL_Renderer* owner = nullptr;
    std::weak_ptr<RenderTextures::Alive> ownerAlive;
    SDL_Texture* texture = nullptr;  // the window's render target
    SDL_Surface* surface = nullptr;  // the software surface's
    SDL_Surface* savedTarget = nullptr;
    Vec2 savedOffset;
    bool savedClipped = false;
    Box savedClip;
    Box held;  // the output pixels the picture holds
    uint64_t key = 0;
    uint64_t generation = 0;  // the renderer's contents generation the picture was drawn in
    bool valid = false;
    bool drawing = false;
    bool failed = false;       // the texture could not be made, or the window cannot blend it
    int premultipliedOk = -1;  // unknown yet
    long redraws = 0;
};

}  // namespace bs
