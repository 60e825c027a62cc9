/*
 * Makes SDL textures on first request and hands the same ones out again while they are current.
 * Text runs and masks sit in two capped caches, each a map paired with a list ordered by last use;
 * a picture's texture hangs on its Texture, with a weak reference kept here. Draws waiting in the
 * batcher may still read a texture, so it is settled before one is refreshed or evicted, and Drop
 * discards its batches before destroying them all. The alive token tells holders elsewhere whether
 * their SDL textures still exist.
 */
#include "engine/render/RenderTextures.h"

#include <SDL.h>

#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Texture.h"
#include "engine/render/RenderBatcher.h"

namespace bs {

namespace {

constexpr int kGlowSide = 128;

// A picture's SDL texture, kept on the Texture. It may outlive the textures that made it, which
// destroy the SDL textures themselves when they go; the token tells which case holds.
struct PictureGpu {
    SDL_Texture* texture = nullptr;
    DrawMasks::Outlines outlines;
    std::weak_ptr<RenderTextures::Alive> owner;
    SDL_Renderer* renderer = nullptr;
    // Runs when the last reference goes, perhaps after the renderer has. Drop nulls the texture it
    // destroys, so it is not destroyed again here.
    ~PictureGpu() {
        if (texture && !owner.expired()) SDL_DestroyTexture(texture);
    }
};

// Takes the result of the create call as it is, null included, so failure is logged in one place.
// The pixels must be tightly packed, 4 bytes each.
SDL_Texture* WhiteTexture(SDL_Texture* t, const std::vector<uint32_t>& pixels, int w, int h) {
    if (!t) {
        Log::Error("cannot create a {}x{} texture: {}", w, h, SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, pixels.data(), w * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    return t;
}

// Reads alpha, the fourth byte of each RGBA pixel: in a picture 10 wide, (3, 2) is at (2 * 10 + 3)
// * 4 + 3 = 95. The pixels must still be in memory.
DrawMasks::Outlines OutlinesOf(const Texture& picture) {
    const uint8_t* px = picture.pixels.data();
    const int w = picture.width;
    return DrawMasks::VisibleOutlines(picture.width, picture.height, [px, w](int x, int y) {
        return static_cast<int>(px[(static_cast<size_t>(y) * w + x) * 4 + 3]);
    });
}

}  // namespace

RenderTextures::RenderTextures(SDL_Renderer* renderer, bool softwareTarget, FontCache& fontCache,
                               RenderBatcher& batches)
    : sdl(renderer), software(softwareTarget), fonts(fontCache), batcher(batches) {}

// Drop calls the batcher, so that must outlive this object. The token expires last, and from then
// on layer caches and pictures leave their SDL textures alone.
RenderTextures::~RenderTextures() {
    Drop();
    alive.reset();
}

SDL_Texture* RenderTextures::Create(uint32_t format, int w, int h) {
    return SDL_CreateTexture(sdl, format, software ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_STATIC,
                             w, h);
}

void RenderTextures::Drop() {
    batcher.Discard();  // recorded batches still read these textures
    // Picture textures may outlive this renderer on their Texture; they go now, and a picture
    // drawn again makes its texture afresh.
    for (auto& w : pictures)
        if (auto p = std::static_pointer_cast<PictureGpu>(w.lock())) {
            if (p->texture) SDL_DestroyTexture(p->texture);
            // The null tells Picture to make a new texture, though the PictureGpu itself lives on
            // with its Texture.
            p->texture = nullptr;
        }
    pictures.clear();
    for (auto& [key, t] : textTextures) SDL_DestroyTexture(t.texture);
    textTextures.clear();
    textLru.clear();
    textBytes = 0;
    for (auto& [key, m] : masks) SDL_DestroyTexture(m.texture);
    masks.clear();
    maskLru.clear();
    if (glow) SDL_DestroyTexture(glow);
    glow = nullptr;
}

void RenderTextures::ContentsLost(bool texturesToo) {
    // Counted even when the textures survive: a RenderCache compares this number and redraws its
    // render target when it differs.
    ++contentsGeneration;
    if (texturesToo) Drop();
}

SDL_Texture* RenderTextures::Mask(int radius, float outline, int& side, int& inset) {
    // Widths are kept in quarter pixels so that near ones share a mask: 1.3 becomes 5 quarters,
    // drawn as 1.25. The radius fills the key's upper half and the quarters its lower.
    const int outlineQuarters = static_cast<int>(std::lround(outline * 4));
    const uint64_t key = (static_cast<uint64_t>(radius) << 32) | static_cast<uint32_t>(outlineQuarters);
    auto it = masks.find(key);
    if (it != masks.end()) {
        // splice moves the node to the front without invalidating the iterator stored in the
        // entry.
        maskLru.splice(maskLru.begin(), maskLru, it->second.lru);
        side = it->second.side;
        inset = it->second.inset;
        return it->second.texture;
    }
    while (masks.size() >= kMaxMasks && !maskLru.empty()) {
        // The back of the list is the mask unused for longest. The map entry goes before pop_back,
        // as the key is read from that node.
        auto victim = masks.find(maskLru.back());
        batcher.Settle();
        SDL_DestroyTexture(victim->second.texture);
        masks.erase(victim);
        maskLru.pop_back();
    }
    DrawMasks::Rounded m = DrawMasks::RoundedRect(radius, static_cast<float>(outlineQuarters) / 4.0f);
    SDL_Texture* t = WhiteTexture(Create(SDL_PIXELFORMAT_ARGB8888, m.side, m.side), m.pixels, m.side, m.side);
    // A failed mask is not stored, so the next call tries again; side and inset are left as the
    // caller had them.
    if (!t) return nullptr;
    maskLru.push_front(key);
    masks[key] = {t, m.side, m.inset, maskLru.begin()};
    side = m.side;
    inset = m.inset;
    return t;
}

SDL_Texture* RenderTextures::Glow() {
    if (!glow) {
        const std::vector<uint32_t> pixels = DrawMasks::Glow(kGlowSide);
        glow = WhiteTexture(Create(SDL_PIXELFORMAT_ARGB8888, kGlowSide, kGlowSide), pixels, kGlowSide,
                            kGlowSide);
        // Alpha is the top byte of an ARGB value, hence the shift by 24.
        glowOutlines = DrawMasks::VisibleOutlines(kGlowSide, kGlowSide, [&pixels](int x, int y) {
            return static_cast<int>(pixels[static_cast<size_t>(y) * kGlowSide + x] >> 24);
        });
    }
    return glow;
}

// Outlines of an older version, or made for another renderer, would not fit what is drawn, so they
// count as unknown.
const DrawMasks::Outlines* RenderTextures::PictureOutlines(const Texture& picture) const {
    auto gpu = std::static_pointer_cast<PictureGpu>(picture.gpuCache);
    if (!gpu || gpu->renderer != sdl || picture.gpuCacheVersion != picture.version) return nullptr;
    return &gpu->outlines;
}

// Takes one of three ways: hands back a current texture, refreshes one of the same size in place,
// or makes a new one. The version stored beside the cache tells whether the picture has changed
// since its upload.
SDL_Texture* RenderTextures::Picture(const Texture& picture) {
    if (picture.Empty()) return nullptr;
    auto gpu = std::static_pointer_cast<PictureGpu>(picture.gpuCache);
    if (gpu && gpu->renderer == sdl && !gpu->owner.expired() && gpu->texture &&
        picture.gpuCacheVersion == picture.version)
        return gpu->texture;
    // The size is checked because the upload and the outlines read width * height * 4 bytes,
    // whatever the buffer holds.
    if (!picture.EnsurePixels() ||
        picture.pixels.size() < static_cast<size_t>(picture.width) * picture.height * 4)
        return nullptr;
    // Once a window's texture holds the picture, its copy in memory may go (one read from a
    // file is read again when needed). Headless runs and screenshots keep theirs.
    auto uploaded = [this, &picture] {
        if (!software) picture.ReleasePixels();
    };
    if (gpu && gpu->renderer == sdl && gpu->texture && !gpu->owner.expired()) {
        // Same size: refresh the pixels in place.
        int w = 0, h = 0;
        SDL_QueryTexture(gpu->texture, nullptr, nullptr, &w, &h);
        if (w == picture.width && h == picture.height) {
            batcher.Settle();  // draws waiting with the old pixels
            SDL_UpdateTexture(gpu->texture, nullptr, picture.pixels.data(), picture.width * 4);
            // Before uploaded, which may release the pixels this reads.
            gpu->outlines = OutlinesOf(picture);
            picture.gpuCacheVersion = picture.version;
            uploaded();
            return gpu->texture;
        }
    }
    // The texture of another size goes below, with draws waiting that read it.
    if (gpu && gpu->renderer == sdl) batcher.Settle();
    SDL_Texture* t = Create(SDL_PIXELFORMAT_RGBA32, picture.width, picture.height);
    if (!t) {
        Log::Error("cannot create a texture for picture {}: {}", picture.name, SDL_GetError());
        return nullptr;
    }
    SDL_UpdateTexture(t, nullptr, picture.pixels.data(), picture.width * 4);
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    auto fresh = std::make_shared<PictureGpu>();
    fresh->texture = t;
    fresh->outlines = OutlinesOf(picture);
    fresh->owner = alive;
    fresh->renderer = sdl;
    // Forgets pictures whose Texture has gone, so the list does not grow with each one ever drawn.
    std::erase_if(pictures, [](auto& w) { return w.expired(); });
    pictures.push_back(fresh);
    // The local gpu still holds the old PictureGpu, so its texture outlasts this line and goes
    // after the settling above.
    picture.gpuCache = fresh;
    picture.gpuCacheVersion = picture.version;
    uploaded();
    return t;
}

const RenderTextures::TextTexture* RenderTextures::Run(const FontCache::Style& style,
                                                       const FontCache::Run& run, bool outline) {
    std::string& key = keyScratch;
    key.clear();
    // Appends a value's raw bytes. The fixed-size fields come first and the text last, so runs
    // that differ in one of them cannot run together into the same key.
    auto put = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof(v)); };
    // The fill is keyed as outline 0, which keeps it apart from the same run's outline.
    const int outlinePx = outline ? style.outline : 0;
    put(style.face), put(style.pixelSize), put(outlinePx), put(run.fallback);
    key.append(run.text);
    auto it = textTextures.find(key);
    if (it != textTextures.end()) {
        textLru.splice(textLru.begin(), textLru, it->second.lru);
        return &it->second;
    }
    SDL_Surface* s = fonts.RenderRun(style, run.text, outline, run.fallback);
    if (!s) return nullptr;
    SDL_Texture* t = nullptr;
    if (software) {
        // Streaming, so the software raster can read it; in the one format it reads.
        if (SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0)) {
            t = Create(SDL_PIXELFORMAT_ARGB8888, argb->w, argb->h);
            if (t) SDL_UpdateTexture(t, nullptr, argb->pixels, argb->pitch);
            SDL_FreeSurface(argb);
        }
    } else {
        t = SDL_CreateTextureFromSurface(sdl, s);
    }
    TextTexture entry;
    entry.texture = t;
    // Read here because the surface is freed before t is checked.
    entry.width = s->w;
    entry.height = s->h;
    entry.bytes = static_cast<size_t>(s->w) * s->h * 4;
    SDL_FreeSurface(s);
    if (!t) {
        Log::Error("cannot create a text texture: {}", SDL_GetError());
        return nullptr;
    }
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
    // Evicts from the back until both the count and the bytes fit. A run bigger than the whole
    // budget empties the cache and is then stored all the same, as the loop stops at an empty
    // list.
    while ((textTextures.size() >= kMaxTextTextures || textBytes + entry.bytes > kMaxTextTextureBytes) &&
           !textLru.empty()) {
        auto victim = textTextures.find(textLru.back());
        textBytes -= victim->second.bytes;
        batcher.Settle();
        SDL_DestroyTexture(victim->second.texture);
        textTextures.erase(victim);
        textLru.pop_back();
    }
    textLru.push_front(key);
    entry.lru = textLru.begin();
    textBytes += entry.bytes;
    // An unordered_map keeps its elements in place as it grows, so the pointer holds until the
    // entry is evicted by a later Run or cleared by Drop.
    return &(textTextures[key] = entry);
}

}  // namespace bs
