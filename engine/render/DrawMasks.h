#pragma once
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "engine/core/Math.h"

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

    // Where a picture shows. A stretched glow or a sprite with clear margins fills its whole
    // quad, yet most of those pixels add nothing; drawing only inside these outlines skips them.
    // For each level L of kOutlineLevels: a convex polygon in texture coordinates (0..1) outside
    // which every texel's alpha is at most L, with a texel to spare for filtering; empty when no
    // texel's alpha exceeds L. A draw whose alpha (0..255) times L stays under 255 leaves every
    // pixel outside as it was.
    static constexpr std::array<int, 8> kOutlineLevels{0, 1, 2, 4, 8, 16, 32, 64};
    struct Outlines {
        std::array<std::vector<Vec2>, kOutlineLevels.size()> byLevel;
        // The outline for a draw whose vertex alpha reaches `alpha` (0..255): the tightest that
        // leaves the picture unchanged; null when the whole quad must be drawn.
        const std::vector<Vec2>* For(int alpha) const;
        bool Ready() const { return ready; }
        bool ready = false;
    };
    // alphaAt(x, y) gives a texel's alpha, 0..255.
    template <class AlphaAt>
    static Outlines VisibleOutlines(int width, int height, AlphaAt alphaAt);
    // The polygon of 16 sides around the points, tight along every 22.5 degrees (clockwise on a
    // y-down picture).
    static std::vector<Vec2> Enclosing(const std::vector<Vec2>& points);

    // Coverage (0..1) of the pixel centred at (px, py) by a rounded rectangle spanning
    // [0, w] x [0, h] with corner radius r: the signed distance, one pixel wide.
    static float RoundedCoverage(float px, float py, float w, float h, float r);
};

template <class AlphaAt>
DrawMasks::Outlines DrawMasks::VisibleOutlines(int width, int height, AlphaAt alphaAt) {
    Outlines out;
    out.ready = true;
    if (width <= 0 || height <= 0) return out;
    constexpr size_t levels = kOutlineLevels.size();
    // Per row and level, the first and last texel above the level (-1: none).
    std::vector<std::array<int, levels>> first(static_cast<size_t>(height)),
        last(static_cast<size_t>(height));
    for (int y = 0; y < height; ++y) {
        auto& f = first[static_cast<size_t>(y)];
        auto& l = last[static_cast<size_t>(y)];
        f.fill(-1), l.fill(-1);
        for (int x = 0; x < width; ++x) {
            const int a = alphaAt(x, y);
            for (size_t k = 0; k < levels && a > kOutlineLevels[k]; ++k) {
                if (f[k] < 0) f[k] = x;
                l[k] = x;
            }
        }
    }
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    std::vector<Vec2> corners;
    for (size_t k = 0; k < levels; ++k) {
        corners.clear();
        for (int y = 0; y < height; ++y) {
            const int f = first[static_cast<size_t>(y)][k];
            if (f < 0) continue;
            const int l = last[static_cast<size_t>(y)][k];
            // The row's span grown by a texel on every side (bilinear filtering reaches that far),
            // kept inside the picture.
            const float x0 = std::max(0.0f, static_cast<float>(f - 1)) / w;
            const float x1 = std::min(w, static_cast<float>(l + 2)) / w;
            const float y0 = std::max(0.0f, static_cast<float>(y - 1)) / h;
            const float y1 = std::min(h, static_cast<float>(y + 2)) / h;
            corners.insert(corners.end(), {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}});
        }
        if (!corners.empty()) out.byLevel[k] = Enclosing(corners);
    }
    return out;
}

}  // namespace bs
