#pragma once
#include <SDL_render.h>

#include <memory>
#include <vector>

#include "engine/render/DrawMesh.h"

struct SDL_Surface;

namespace bs {

class RenderCoverage;
class SoftRaster;
struct RendererView;

// Turns the renderer's meshes into as few draws as keep the picture: a mesh is built in Mesh()
// and submitted, and consecutive submissions with the same texture and blending go to SDL as
// one geometry call, in order (a software rasteriser pays per call, not per triangle). On a
// software target the batches are drawn straight into its pixels by SoftRaster instead of
// through SDL's triangle fill.
class RenderBatcher {
public:
    // With a software target (the surface under SDL's software renderer `sdl`), SoftRaster draws
    // on rasterThreads threads (0: as many as it picks). `view` gives the output's size and
    // `coverage` counts each batch as it goes, while it counts.
    RenderBatcher(SDL_Renderer* sdl, SDL_Surface* softwareTarget, int rasterThreads, const RendererView& view,
                  RenderCoverage& coverage);
    ~RenderBatcher();
    RenderBatcher(const RenderBatcher&) = delete;
    RenderBatcher& operator=(const RenderBatcher&) = delete;

    // The mesh being built; Submit takes its triangles and clears it.
    DrawMesh& Mesh() { return mesh; }
    // Adds the mesh to the batch, after sending the batch first when its texture or blending
    // differs. opaque: the mesh's colours are all fully opaque, so it is drawn without blending.
    void Submit(SDL_Texture* texture, bool additive, bool opaque = false);
    // Sends the batch. Before anything that changes what it would draw: a clip, a texture's
    // pixels or life, the end of the frame.
    void Flush();
    // Flush, and on the software target draw what waits too: before a texture it may read
    // changes or goes, or the target is read or drawn by anything else.
    void Settle();
    // Forgets the batch unsent and lets the software target draw what waits: before the
    // textures it reads go.
    void Discard();
    // Hands what the frame has drawn so far on to the graphics driver. A software driver
    // (llvmpipe) rasterises a frame only once it is handed over, on its own threads, while the
    // caller waits at the present: handed over layer by layer, the first layers are drawn while
    // the later ones are still being built.
    void HandOver();

    // The surface the batches are drawn into on the software target (null in a window); a
    // layer cache points it at its own surface while it draws.
    SDL_Surface* SoftwareTarget() const { return softTarget; }
    void SetSoftwareTarget(SDL_Surface* target) { softTarget = target; }
    // The software target's rasteriser (null in a window).
    SoftRaster* Raster() const { return softRaster.get(); }

private:
    void DrawSoftware();
    void CountBatch();

    SDL_Renderer* sdl;
    SDL_Surface* softTarget;
    const RendererView& view;
    RenderCoverage& coverage;
    void (*driverFlush)() = nullptr;  // glFlush, on an OpenGL renderer
    std::unique_ptr<SoftRaster> softRaster;
    DrawMesh mesh;
    struct Batch {
        SDL_Texture* texture = nullptr;
        bool additive = false;
        bool opaque = false;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    } batch;
};

}  // namespace bs
