#pragma once
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/DrawMasks.h"
#include "engine/render/FontCache.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace bs {

class RenderBatcher;
class Texture;

// The SDL textures the renderer makes for what it draws: text runs, rounded masks, the glow, and
// pictures' copies (kept on their Texture). It owns them all and makes each again as it is next
// asked for after the device lost it. On the software target they are streaming textures, so
// SoftRaster can read their pixels; whatever changes or destroys one a waiting batch may read
// settles the batcher first.
class RenderTextures {
public:
    // software: the batches go to a software target (see RenderBatcher).
    RenderTextures(SDL_Renderer* sdl, bool software, FontCache& fonts, RenderBatcher& batcher);
    ~RenderTextures();
    RenderTextures(const RenderTextures&) = delete;
    RenderTextures& operator=(const RenderTextures&) = delete;

    // The white mask of a rounded corner of `radius` output pixels, with a border `outline`
    // pixels wide when it is above 0: `side` pixels square, its corner `inset` pixels.
    SDL_Texture* Mask(int radius, float outline, int& side, int& inset);
    // The soft spot of light particles and glows are drawn with, and where it shows.
    SDL_Texture* Glow();
    const DrawMasks::Outlines& GlowOutlines() const { return glowOutlines; }
    // The picture's texture, made or refreshed when the picture changed; null if it has none.
    SDL_Texture* Picture(const Texture& picture);
    // Where the picture shows (after Picture made its texture); null if not known.
    const DrawMasks::Outlines* PictureOutlines(const Texture& picture) const;
    // A run of text in a style, its fill or its outline.
    struct TextTexture {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
        size_t bytes = 0;
        std::list<std::string>::iterator lru;
    };
    const TextTexture* Run(const FontCache::Style& style, const FontCache::Run& run, bool outline);

    // What the graphics device lost (SDL's render-targets or device reset): the pictures drawn
    // into render targets, and with texturesToo every texture, made again as they are next drawn.
    void ContentsLost(bool texturesToo);
    // Counts the losses, so layer caches know to draw themselves again.
    uint64_t ContentsGeneration() const { return contentsGeneration; }

    // The token the pictures' cached SDL textures check before they are destroyed (they may
    // outlive these textures and their renderer).
    struct Alive {};
    std::weak_ptr<Alive> Token() const { return alive; }

    // Cache sizes, for tests and the log.
    size_t CachedTextTextures() const { return textTextures.size(); }
    size_t CachedMasks() const { return masks.size(); }
    static constexpr size_t kMaxTextTextures = 1024;
    static constexpr size_t kMaxTextTextureBytes = size_t{96} << 20;
    static constexpr size_t kMaxMasks = 128;

private:
    struct CachedMask {
        SDL_Texture* texture = nullptr;
        int side = 0, inset = 0;
        std::list<uint64_t>::iterator lru;
    };
    // A texture of ours: streaming on the software target, so SoftRaster can read its pixels.
    SDL_Texture* Create(uint32_t format, int w, int h);
    void Drop();

    SDL_Renderer* sdl;
    bool software;
    FontCache& fonts;
    RenderBatcher& batcher;
    uint64_t contentsGeneration = 0;
    std::shared_ptr<Alive> alive = std::make_shared<Alive>();

    std::unordered_map<std::string, TextTexture> textTextures;
    std::list<std::string> textLru;
    size_t textBytes = 0;
    std::string keyScratch;
    std::unordered_map<uint64_t, CachedMask> masks;
    std::list<uint64_t> maskLru;
    SDL_Texture* glow = nullptr;
    DrawMasks::Outlines glowOutlines;
    std::vector<std::weak_ptr<void>> pictures;  // the picture textures made here
};

}  // namespace bs
