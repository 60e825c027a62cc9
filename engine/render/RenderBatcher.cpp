/*
 * Gathers submitted meshes into one pending batch and draws it through SDL, or through SoftRaster
 * when there is a software target. A submission whose state differs sends the pending batch first,
 * so drawing order equals submission order. The clip and the texture are read when the batch is
 * sent, so callers have to flush before changing either. On the software target sent batches may
 * still wait in the rasteriser, and Settle and Discard finish those as well.
 */
#include "engine/render/RenderBatcher.h"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/render/RenderCoverage.h"
#include "engine/render/RendererView.h"
#include "engine/render/SoftRaster.h"

namespace bs {

// The rasteriser is created only when a target is given here, so a target set later relies on
// there having been one from the start.
RenderBatcher::RenderBatcher(SDL_Renderer* renderer, SDL_Surface* softwareTarget, int rasterThreads,
                             const RendererView& outputView, RenderCoverage& counter)
    : sdl(renderer), softTarget(softwareTarget), view(outputView), coverage(counter) {
    if (softTarget) softRaster = std::make_unique<SoftRaster>(rasterThreads);
    SDL_RendererInfo info;
    // Comparing six characters also accepts SDL's OpenGL ES renderers, whose names begin the same
    // way. On other renderers driverFlush stays null and HandOver does nothing.
    if (!softTarget && SDL_GetRendererInfo(sdl, &info) == 0 && info.name &&
        std::strncmp(info.name, "opengl", 6) == 0)
        driverFlush = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFlush"));
    SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
}

// Defined here because destroying the unique_ptr needs the complete SoftRaster type, which the
// header only declares.
RenderBatcher::~RenderBatcher() = default;

void RenderBatcher::Submit(SDL_Texture* texture, bool additive, bool opaque) {
    // An empty mesh leaves the pending batch and its state untouched.
    if (mesh.Empty()) return;
    if (!batch.indices.empty() &&
        (texture != batch.texture || additive != batch.additive || opaque != batch.opaque))
        Flush();
    batch.texture = texture;
    batch.additive = additive;
    batch.opaque = opaque;
    const auto& v = mesh.Vertices();
    const auto& idx = mesh.Indices();
    // Mesh indices count from 0, so they are shifted past the vertices already batched: after 4
    // vertices, a quad's 0,1,2,0,2,3 becomes 4,5,6,4,6,7.
    const int base = static_cast<int>(batch.vertices.size());
    batch.vertices.insert(batch.vertices.end(), v.begin(), v.end());
    for (int i : idx) batch.indices.push_back(base + i);
    mesh.Clear();
}

void RenderBatcher::DrawSoftware() {
    // Whatever SDL still holds queued (the frame's clear) lands first.
    SDL_RenderFlush(sdl);
    SoftRaster::Source source;
    if (SDL_Texture* texture = batch.texture) {
        uint32_t format = 0;
        void* pixels = nullptr;
        int pitch = 0;
        SDL_QueryTexture(texture, &format, nullptr, &source.width, &source.height);
        // On the software renderer a streaming texture's lock hands out its own pixels, no copy.
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return;
        SDL_UnlockTexture(texture);
        // The pointer is used after the unlock, so the texture's pixels have to stay in place
        // until the rasteriser has finished.
        source.pixels = static_cast<const uint8_t*>(pixels);
        source.pitch = pitch;
        // ARGB8888 names the bits of a 32-bit value; on a little-endian machine its bytes lie in
        // memory as B, G, R, A.
        source.bgra = format == SDL_PIXELFORMAT_ARGB8888;
    }
    const SoftRaster::Target target{static_cast<uint8_t*>(softTarget->pixels), softTarget->pitch,
                                    softTarget->w, softTarget->h};
    SDL_Rect clip{};
    const bool clipped = SDL_RenderIsClipEnabled(sdl);
    if (clipped) SDL_RenderGetClipRect(sdl, &clip);
    softRaster->Draw(target, clipped ? &clip : nullptr, batch.texture ? &source : nullptr, batch.additive,
                     batch.vertices.data(), batch.indices.data(), static_cast<int>(batch.indices.size()));
}

// Limits the count to the part of the output inside the clip: with an output 1280 wide, a clip at
// x = 1200 with w = 200 counts 1200 to 1280.
void RenderBatcher::CountBatch() {
    float x0 = 0, y0 = 0, x1 = static_cast<float>(view.outputWidth),
          y1 = static_cast<float>(view.outputHeight);
    if (SDL_RenderIsClipEnabled(sdl)) {
        SDL_Rect clip{};
        SDL_RenderGetClipRect(sdl, &clip);
        x0 = std::max(x0, static_cast<float>(clip.x)), y0 = std::max(y0, static_cast<float>(clip.y));
        x1 = std::min(x1, static_cast<float>(clip.x + clip.w)),
        y1 = std::min(y1, static_cast<float>(clip.y + clip.h));
    }
    coverage.CountBatch(batch.vertices, batch.indices, x0, y0, x1, y1);
}

void RenderBatcher::Flush() {
    if (batch.indices.empty()) return;
    // Has to come before drawing, as both paths below empty the batch.
    if (coverage.Counting()) CountBatch();
    if (softTarget) {
        DrawSoftware();
        batch.vertices.clear();
        batch.indices.clear();
        batch.texture = nullptr;
        return;
    }
    const auto& v = batch.vertices;
    const auto& idx = batch.indices;
    if (SDL_Texture* texture = batch.texture) {
        // The blend mode belongs to the texture, so it is set back after the draw; otherwise the
        // next plain use of that texture would add as well.
        if (batch.additive) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_ADD);
        SDL_RenderGeometry(sdl, texture, v.data(), static_cast<int>(v.size()), idx.data(),
                           static_cast<int>(idx.size()));
        if (batch.additive) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    } else {
        // Without a texture the renderer's draw blend mode applies. Opaque takes precedence over
        // additive, and the mode returns to BLEND, the state set in the constructor.
        SDL_SetRenderDrawBlendMode(sdl, batch.opaque
                                            ? SDL_BLENDMODE_NONE
                                            : (batch.additive ? SDL_BLENDMODE_ADD : SDL_BLENDMODE_BLEND));
        SDL_RenderGeometry(sdl, nullptr, v.data(), static_cast<int>(v.size()), idx.data(),
                           static_cast<int>(idx.size()));
        SDL_SetRenderDrawBlendMode(sdl, SDL_BLENDMODE_BLEND);
    }
    // Clearing the vectors keeps their capacity, so later batches can reuse the memory.
    batch.vertices.clear();
    batch.indices.clear();
    batch.texture = nullptr;
}

// The order matters: the flush may hand the rasteriser one more batch, which Finish then
// completes.
void RenderBatcher::Settle() {
    Flush();
    if (softRaster) softRaster->Finish();
}

void RenderBatcher::Discard() {
    batch = {};
    if (softRaster) softRaster->Finish();  // recorded batches still read the textures
}

// Work moves on one stage at a time: the batch to SDL, SDL's queue to the driver, and the driver's
// queue to execution. In another order the newest geometry would stay behind. Without driverFlush
// the batch simply stays pending.
void RenderBatcher::HandOver() {
    if (!driverFlush) return;
    Flush();
    SDL_RenderFlush(sdl);
    driverFlush();
}

}  // namespace bs
