/*
 * Adds up how many output pixels, batches and triangles each layer sends to the rasteriser. Enter
 * chooses the layer, CountBatch and CountCopy add to it, and PerFrame turns the sums into
 * averages. Overlapping shapes count each time they cover a pixel, so a layer may come to more
 * than one screen.
 */
#include "engine/render/RenderCoverage.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Math.h"

namespace bs {

std::string RenderCoverage::Layer::PerFrame(long frames, double outputPixels) const {
    const double n = static_cast<double>(std::max(1L, frames));
    return fmt::format("covered by {}: {:.2f} screens a frame in {:.1f} batches of {:.0f} triangles", layer,
                       pixels / n / std::max(1.0, outputPixels), static_cast<double>(batches) / n,
                       static_cast<double>(triangles) / n);
}

void RenderCoverage::Enter(const char* name) {
    // The member itself is the loop's index: it stops on the match, or at the old size, which is
    // where push_back puts the new layer.
    for (layer = 0; layer < layers.size(); ++layer)
        if (layers[layer].layer == name) return;
    layers.push_back({name, 0, 0});
}

RenderCoverage::Layer& RenderCoverage::Current() {
    if (layers.empty()) layers.push_back({"background", 0, 0});  // drawn before any frame began
    return layers[layer];
}

void RenderCoverage::CountBatch(const std::vector<SDL_Vertex>& v, const std::vector<int>& idx, float x0,
                                float y0, float x1, float y1) {
    Layer& l = Current();
    double pixels = 0;
    // An empty clip covers no pixels, but the batch and its triangles still count.
    if (x1 > x0 && y1 > y0)
        for (size_t i = 0; i + 2 < idx.size(); i += 3)
            pixels += TriangleArea(v[idx[i]], v[idx[i + 1]], v[idx[i + 2]], x0, y0, x1, y1);
    l.pixels += pixels;
    ++l.batches;
    l.triangles += static_cast<long>(idx.size() / 3);
}

void RenderCoverage::CountCopy(int w, int h) {
    Layer& l = Current();
    l.pixels += static_cast<double>(w) * h;
    ++l.batches;
    l.triangles += 2;
}

double RenderCoverage::TriangleArea(const SDL_Vertex& a, const SDL_Vertex& b, const SDL_Vertex& c, float x0,
                                    float y0, float x1, float y1) {
    // Sutherland-Hodgman against the four sides, then the shoelace.
    Vec2 bufA[12], bufB[12];
    // Each side adds at most one corner to a convex shape, so four sides make at most 3 + 4 = 7,
    // within the 12 held.
    int n = 3;
    bufA[0] = {a.position.x, a.position.y}, bufA[1] = {b.position.x, b.position.y};
    bufA[2] = {c.position.x, c.position.y};
    Vec2* in = bufA;
    Vec2* out = bufB;
    auto clip = [&](auto inside, auto cross) {
        int m = 0;
        for (int i = 0; i < n; ++i) {
            const Vec2 p = in[i], q = in[(i + 1) % n];
            const bool ip = inside(p), iq = inside(q);
            if (ip) out[m++] = p;
            // Reached with one end inside and the other outside, so the two differ along the
            // clipped axis and cross does not divide by zero.
            if (ip != iq) out[m++] = cross(p, q);
        }
        n = m;
        std::swap(in, out);
    };
    auto atX = [](float x) {
        return [x](Vec2 p, Vec2 q) { return Vec2{x, p.y + (q.y - p.y) * (x - p.x) / (q.x - p.x)}; };
    };
    auto atY = [](float y) {
        return [y](Vec2 p, Vec2 q) { return Vec2{p.x + (q.x - p.x) * (y - p.y) / (q.y - p.y), y}; };
    };
    clip([x0](Vec2 p) { return p.x >= x0; }, atX(x0));
    if (n) clip([x1](Vec2 p) { return p.x <= x1; }, atX(x1));
    if (n) clip([y0](Vec2 p) { return p.y >= y0; }, atY(y0));
    if (n) clip([y1](Vec2 p) { return p.y <= y1; }, atY(y1));
    double area = 0;
    for (int i = 0; i < n; ++i) {
        const Vec2 p = in[i], q = in[(i + 1) % n];
        area += static_cast<double>(p.x) * q.y - static_cast<double>(q.x) * p.y;
    }
    // The sum's sign follows the winding, hence fabs. The triangle (0,0), (4,0), (0,4) cut at x =
    // 2 sums to 12, an area of 6.
    return std::fabs(area) * 0.5;
}

}  // namespace bs
