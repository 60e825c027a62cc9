#pragma once
#include <cstdint>
#include <vector>

namespace bs {

// Coverage masks the renderer turns into white textures and tints: anti-aliased rounded
// corners (as 9-slice squares), rings for outlines, and the soft glow of particles.
// Every mask is ARGB8888 white with the coverage in alpha, rows top to bottom.
class DrawMasks {
public:
    // A square holding a rounded rectangle of the given corner radius that fills it, drawn as
    // a 9-slice: corners of `inset` pixels, a flat 2-pixel middle. outline > 0 keeps only the
    // band of that width inside the edge (the panel border).
    struct Rounded {
        int radius = 0;
        int inset = 1;
        int side = 4;
        std::vector<uint32_t> pixels;
    };
    static Rounded RoundedRect(int radius, float outline);

    // A round spot whose alpha falls smoothly from the centre to nothing at the edge.
    static std::vector<uint32_t> Glow(int side);

    // Coverage (0..1) of the pixel centred at (px, py) by a rounded rectangle spanning
    // [0, w] x [0, h] with corner radius r: the signed distance, one pixel wide.
    static float RoundedCoverage(float px, float py, float w, float h, float r);
};

}  // namespace bs
