#pragma once
#include <SDL_render.h>

#include <string>
#include <vector>

namespace bs {

// What a frame costs a rasteriser: the output pixels its batches cover (inside the clip), summed
// per layer (the background, each kind of stage drawable, the interface). Off unless asked for;
// the sums run until reset.
class RenderCoverage {
public:
    struct Layer {
        std::string layer;
        double pixels = 0;
        long batches = 0;
        long triangles = 0;
        // "covered by LAYER: S screens a frame in B batches of T triangles", averaged over
        // frames of outputPixels each.
        std::string PerFrame(long frames, double outputPixels) const;
    };

    void Count(bool on) { counting = on; }
    bool Counting() const { return counting; }
    const std::vector<Layer>& ByLayer() const { return layers; }
    void Reset() {
        layers.clear();
        layer = 0;
    }

    // The batches from now on count for this layer (what was batched before is flushed first).
    void Enter(const char* name);
    // One batch of triangles (three indices each), clipped to x0..x1, y0..y1 in output pixels.
    void CountBatch(const std::vector<SDL_Vertex>& vertices, const std::vector<int>& indices, float x0,
                    float y0, float x1, float y1);
    // A copy of a w x h block of whole pixels (a layer cache's), as one batch of two triangles.
    void CountCopy(int w, int h);

    // Output pixels of the triangle inside the clip rectangle (its area, clipped).
    static double TriangleArea(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, float x0,
                               float y0, float x1, float y1);

private:
    // The layer being counted: the background when counting began before any frame did.
    Layer& Current();

    bool counting = false;
    std::vector<Layer> layers;
    size_t layer = 0;
};

}  // namespace bs
