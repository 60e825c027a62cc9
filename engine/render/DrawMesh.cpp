#include "engine/render/DrawMesh.h"

#include <algorithm>
#include <cmath>

namespace bs {

namespace {

Uint8 Channel(float v) {
    return static_cast<Uint8>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}

float SignedArea(const std::vector<Vec2>& poly) {
    float area = 0;
    for (size_t i = 0; i < poly.size(); ++i) area += Cross(poly[i], poly[(i + 1) % poly.size()]);
    return area * 0.5f;
}

}  // namespace

Color DrawMesh::Paint::At(float y) const {
    if (top == bottom || y1 == y0) return top;
    return Lerp(top, bottom, std::clamp((y - y0) / (y1 - y0), 0.0f, 1.0f));
}

void DrawMesh::Clear() {
    vertices.clear();
    indices.clear();
}

SDL_Vertex DrawMesh::Vertex(Vec2 localPos, Vec2 uv, Color c) const {
    Vec2 p = transform.Apply(localPos);
    // Upright quads land on whole pixels: SDL's software renderer draws them as rectangles
    // and rounds each one on its own, which would open one-pixel seams between slices.
    if (transform.b == 0 && transform.c == 0) p = {std::round(p.x), std::round(p.y)};
    return SDL_Vertex{{p.x, p.y}, {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}, {uv.x, uv.y}};
}

void DrawMesh::EmitPolygon(const Point* poly, size_t count) {
    if (count < 3) return;
    const int base = static_cast<int>(vertices.size());
    for (size_t i = 0; i < count; ++i)
        vertices.push_back(Vertex(poly[i].pos, poly[i].uv, paint.At(poly[i].pos.y)));
    for (int i = 1; i + 1 < static_cast<int>(count); ++i) {
        indices.push_back(base);
        indices.push_back(base + i);
        indices.push_back(base + i + 1);
    }
}

void DrawMesh::AddOutlinedQuad(float x0, float y0, float x1, float y1, const std::vector<Vec2>& outline) {
    if (x1 <= x0 || y1 <= y0) return;
    if (!clip.empty() || outline.size() < 3) {
        AddQuad(x0, y0, x1, y1, 0, 0, 1, 1);
        return;
    }
    // Where the full quad's corners land (Vertex puts an upright quad on whole pixels), so the
    // texture lies exactly as the full quad lays it.
    const bool upright = transform.b == 0 && transform.c == 0;
    Vec2 o = transform.Apply({x0, y0}), ex = transform.Apply({x1, y0}), ey = transform.Apply({x0, y1});
    if (upright) {
        o = {std::round(o.x), std::round(o.y)};
        ex = {std::round(ex.x), std::round(ex.y)};
        ey = {std::round(ey.x), std::round(ey.y)};
    }
    // Output = o + u * du + v * dv; its inverse turns a snapped corner back into (u, v).
    const Vec2 du = ex - o, dv = ey - o;
    const float det = du.x * dv.y - du.y * dv.x;
    if (std::fabs(det) < 1e-9f) return;
    const int base = static_cast<int>(vertices.size());
    for (const Vec2& uv : outline) {
        Vec2 p = o + du * uv.x + dv * uv.y;
        // On the rasterisers' sixteenth-of-a-pixel grid already, with the texture coordinates of
        // that very point, so snapping moves nothing the picture depends on.
        p = {std::round(p.x * 16.0f) / 16.0f, std::round(p.y * 16.0f) / 16.0f};
        const Vec2 q = p - o;
        // A snapped corner on the quad's edge may land a hair outside it; SDL refuses a whole
        // geometry call with a texture coordinate beyond 0..1.
        const float u = std::clamp((q.x * dv.y - q.y * dv.x) / det, 0.0f, 1.0f);
        const float v = std::clamp((du.x * q.y - du.y * q.x) / det, 0.0f, 1.0f);
        const Color c = paint.At(y0 + (y1 - y0) * v);
        vertices.push_back(
            SDL_Vertex{{p.x, p.y}, {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}, {u, v}});
    }
    const int n = static_cast<int>(outline.size());
    for (int i = 1; i + 1 < n; ++i) {
        indices.push_back(base);
        indices.push_back(base + i);
        indices.push_back(base + i + 1);
    }
}

void DrawMesh::AddQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1) {
    if (x1 <= x0 || y1 <= y0) return;
    const Point quad[4] = {
        {{x0, y0}, {u0, v0}}, {{x1, y0}, {u1, v0}}, {{x1, y1}, {u1, v1}}, {{x0, y1}, {u0, v1}}};
    if (clip.empty()) {
        EmitPolygon(quad, 4);
        return;
    }
    // Sutherland–Hodgman against each convex piece; texture coordinates are affine over the
    // quad, so interpolating them along the cut edges is exact.
    for (const auto& piece : clip) {
        if (piece.size() < 3) continue;
        const float orientation = SignedArea(piece) >= 0 ? 1.0f : -1.0f;
        scratchA.assign(quad, quad + 4);
        for (size_t e = 0; e < piece.size() && !scratchA.empty(); ++e) {
            const Vec2 a = piece[e], b = piece[(e + 1) % piece.size()];
            const Vec2 edge = b - a;
            auto side = [&](Vec2 p) { return orientation * Cross(edge, p - a); };
            scratchB.clear();
            for (size_t i = 0; i < scratchA.size(); ++i) {
                const Point& p = scratchA[i];
                const Point& q = scratchA[(i + 1) % scratchA.size()];
                const float sp = side(p.pos), sq = side(q.pos);
                if (sp >= 0) scratchB.push_back(p);
                if ((sp >= 0) != (sq >= 0)) {
                    const float t = sp / (sp - sq);
                    scratchB.push_back({Lerp(p.pos, q.pos, t), Lerp(p.uv, q.uv, t)});
                }
            }
            std::swap(scratchA, scratchB);
        }
        EmitPolygon(scratchA.data(), scratchA.size());
    }
}

void DrawMesh::AddRepeatingQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1,
                                float v1) {
    if (x1 <= x0 || y1 <= y0 || u1 == u0 || v1 == v0) return;
    // Walk in increasing texture coordinate whichever way the quad maps it.
    auto cuts = [](float a0, float a1, float t0, float t1, auto&& emit) {
        const bool flip = t1 < t0;
        const float lo = std::min(t0, t1), hi = std::max(t0, t1);
        for (float k = std::floor(lo); k < hi; k += 1.0f) {
            const float ta = std::max(lo, k), tb = std::min(hi, k + 1.0f);
            if (tb - ta <= 1e-6f) continue;
            const float fa = (ta - lo) / (hi - lo), fb = (tb - lo) / (hi - lo);
            float pa = Lerp(a0, a1, flip ? 1 - fb : fa), pb = Lerp(a0, a1, flip ? 1 - fa : fb);
            float sa = ta - k, sb = tb - k;
            if (flip) std::swap(sa, sb);
            emit(pa, pb, sa, sb);
        }
    };
    cuts(x0, x1, u0, u1, [&](float xa, float xb, float ua, float ub) {
        cuts(y0, y1, v0, v1,
             [&](float ya, float yb, float va, float vb) { AddQuad(xa, ya, xb, yb, ua, va, ub, vb); });
    });
}

void DrawMesh::AddConvexSmooth(const Vec2* points, size_t count, Color color, float feather) {
    if (count < 3) return;
    // Feather in output pixels, so the edge is one pixel soft at any scale.
    std::vector<Vec2>& out = scratchPoints;
    out.resize(count);
    for (size_t i = 0; i < count; ++i) out[i] = transform.Apply(points[i]);
    const float orientation = SignedArea(out) >= 0 ? 1.0f : -1.0f;
    const float half = feather * 0.5f;
    const int base = static_cast<int>(vertices.size());
    const SDL_Color solid{Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a)};
    const SDL_Color clear{solid.r, solid.g, solid.b, 0};
    for (size_t i = 0; i < count; ++i) {
        const Vec2 prev = out[(i + count - 1) % count], cur = out[i], next = out[(i + 1) % count];
        auto normal = [orientation](Vec2 a, Vec2 b) {
            Vec2 e = b - a;
            float len = std::sqrt(e.x * e.x + e.y * e.y);
            if (len < 1e-6f) return Vec2{0, 0};
            // Outward for either winding (y grows downwards).
            return Vec2{e.y / len, -e.x / len} * orientation;
        };
        Vec2 n = normal(prev, cur) + normal(cur, next);
        float len = std::sqrt(n.x * n.x + n.y * n.y);
        Vec2 offset{0, 0};
        if (len > 1e-6f) {
            n = n * (1.0f / len);
            // Miter length, limited so sharp corners do not spike.
            const Vec2 en = normal(cur, next);
            const float cosHalf = std::max(0.35f, n.x * en.x + n.y * en.y);
            offset = n * (half / cosHalf);
        }
        const Vec2 inner = cur - offset, outer = cur + offset;
        vertices.push_back(SDL_Vertex{{inner.x, inner.y}, solid, {0, 0}});
        vertices.push_back(SDL_Vertex{{outer.x, outer.y}, clear, {0, 0}});
    }
    const int n = static_cast<int>(count);
    for (int i = 1; i + 1 < n; ++i) {
        indices.push_back(base);
        indices.push_back(base + 2 * i);
        indices.push_back(base + 2 * (i + 1));
    }
    for (int i = 0; i < n; ++i) {
        const int j = (i + 1) % n;
        const int ia = base + 2 * i, oa = ia + 1, ib = base + 2 * j, ob = ib + 1;
        indices.insert(indices.end(), {ia, oa, ob, ia, ob, ib});
    }
}

void DrawMesh::AddRingSmooth(Vec2 centre, float radius, float width, Color color, float feather) {
    const float scale = std::sqrt(std::fabs(transform.Determinant()));
    const float rOut = radius * scale;
    if (rOut <= 0 || width <= 0) return;
    const Vec2 c = transform.Apply(centre);
    const float halfW = width * scale * 0.5f;
    const float f = feather * 0.5f;
    // Four circles: fade in, solid, solid, fade out (a thin ring keeps a faint solid core).
    float radii[4] = {std::max(0.0f, rOut - halfW - f), std::max(0.0f, rOut - halfW + f), rOut + halfW - f,
                      rOut + halfW + f};
    if (radii[1] > radii[2]) radii[1] = radii[2] = rOut;
    const float core = std::min(1.0f, halfW * 2 / std::max(feather, 1e-3f));
    const SDL_Color solid{Channel(color.r), Channel(color.g), Channel(color.b), Channel(color.a * core)};
    const SDL_Color clear{solid.r, solid.g, solid.b, 0};
    const int segments =
        std::clamp(static_cast<int>(std::ceil(2 * 3.14159265f * (rOut + halfW) / 3.0f)), 16, 256);
    const int base = static_cast<int>(vertices.size());
    for (int i = 0; i < segments; ++i) {
        const float a = 2 * 3.14159265f * static_cast<float>(i) / static_cast<float>(segments);
        const float cs = std::cos(a), sn = std::sin(a);
        for (int k = 0; k < 4; ++k) {
            const float r = radii[k];
            vertices.push_back(
                SDL_Vertex{{c.x + cs * r, c.y + sn * r}, k == 1 || k == 2 ? solid : clear, {0, 0}});
        }
    }
    for (int i = 0; i < segments; ++i) {
        const int j = (i + 1) % segments;
        for (int k = 0; k < 3; ++k) {
            const int a0 = base + 4 * i + k, a1 = a0 + 1, b0 = base + 4 * j + k, b1 = b0 + 1;
            indices.insert(indices.end(), {a0, a1, b1, a0, b1, b0});
        }
    }
}

}  // namespace bs
