/*
 * Turns shapes, pictures and glows into geometry in the batcher's mesh and submits it with a
 * texture, or with null for plain colour. A drawing call clears that shared mesh, sets the
 * transform to output pixels, adds its geometry and hands it over before the next call reuses the
 * mesh. Round shapes build a convex outline for SubmitSmooth, panels go through DrawRounded and
 * its nine-sliced masks, and textured quads go through AddPictureQuad.
 */
#include "engine/render/CanvasPainter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/render/RenderBatcher.h"
#include "engine/render/RenderTextures.h"
#include "engine/render/RendererView.h"

namespace bs {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float Length(Vec2 v) {
    return std::sqrt(v.x * v.x + v.y * v.y);
}

}  // namespace

// Keeps references only, and mesh is the batcher's own, so the batcher, textures and view must
// outlive the painter.
CanvasPainter::CanvasPainter(RenderBatcher& batches, RenderTextures& cache, const RendererView& outputView,
                             bool softwareTarget)
    : batcher(batches), mesh(batches.Mesh()), textures(cache), view(outputView), software(softwareTarget) {}

void CanvasPainter::SubmitSmooth(const std::vector<Vec2>& outline, Color color) {
    if (color.a <= 0 || outline.size() < 3) return;
    mesh.Clear();
    // The right-hand transform applies first: the caller's coordinates become canvas pixels, then
    // output pixels.
    mesh.SetTransform(view.CanvasTransform() * transform);
    mesh.AddConvexSmooth(outline.data(), outline.size(), color);
    batcher.Submit(nullptr, false);
}

void CanvasPainter::FillRect(const Rect& r, Color color) {
    FillGradient(r, color, color);
}

void CanvasPainter::FillGradient(const Rect& r, Color top, Color bottom) {
    // Skipped only when both ends are transparent; a fade from or to nothing still draws.
    if (top.a <= 0 && bottom.a <= 0) return;
    mesh.Clear();
    // The mesh is shared, so a clip left by an earlier user would otherwise cut this rectangle.
    mesh.ClearClip();
    mesh.SetTransform(view.CanvasTransform() * transform);
    mesh.SetPaint({top, bottom, r.y, r.y + r.h});
    mesh.AddQuad(r.x, r.y, r.x + r.w, r.y + r.h, 0, 0, 0, 0);
    batcher.Submit(nullptr, false);
}

void CanvasPainter::FillCircle(Vec2 centre, float radius, Color color) {
    FillEllipse(centre, {radius, radius}, color);
}

void CanvasPainter::FillEllipse(Vec2 centre, Vec2 radii, Color color) {
    // The root of the determinant is the mean scale of the transform: stretching by 2 across and 8
    // down counts as 4. It only sets how finely the edge is divided, not the size drawn.
    const float outScale = view.scale * std::sqrt(std::fabs(transform.Determinant()));
    const float rOut = std::max(radii.x, radii.y) * outScale;
    if (rOut <= 0.05f) return;
    // About one segment per 3 output pixels of circumference keeps the edge round.
    const int n = std::clamp(static_cast<int>(std::ceil(2 * kPi * rOut / 3.0f)), 12, 256);
    // SubmitSmooth reads this same scratch vector, so it must not be refilled before the submit.
    // An output radius of 50 gives ceil(104.7) = 105 points, while a radius of 5 would need 11 and
    // is raised to 12.
    std::vector<Vec2>& pts = shapeScratch;
    pts.resize(n);
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        pts[i] = {centre.x + std::cos(a) * radii.x, centre.y + std::sin(a) * radii.y};
    }
    SubmitSmooth(pts, color);
}

void CanvasPainter::FillCapsule(Vec2 a, Vec2 b, float width, Color color) {
    FillTaperedCapsule(a, b, width, width, color);
}

void CanvasPainter::FillTaperedCapsule(Vec2 a, Vec2 b, float widthA, float widthB, Color color) {
    const float ra = widthA * 0.5f, rb = widthB * 0.5f;
    const Vec2 ab = b - a;
    const float len = Length(ab);
    // Also catches coinciding ends, so the division by len below cannot be by zero.
    if (len <= std::fabs(ra - rb) + 1e-4f) {
        // One end swallows the other: what shows is the larger round end.
        if (ra >= rb)
            FillCircle(a, ra, color);
        else
            FillCircle(b, rb, color);
        return;
    }
    // d runs along the limb and n is perpendicular to it, so dir(0) points from a to b.
    const Vec2 d = ab * (1.0f / len);
    const Vec2 n{-d.y, d.x};
    // The outer tangents of the two end circles meet them at +-(90deg - phi) from the axis.
    const float phi = std::asin(std::clamp((ra - rb) / len, -1.0f, 1.0f));
    const float outScale = view.scale * std::sqrt(std::fabs(transform.Determinant()));
    // This many segments per end means one more point than that, up to 97 on each end.
    const int perEnd =
        std::clamp(static_cast<int>(std::ceil(kPi * std::max(ra, rb) * outScale / 3.0f)), 6, 96);
    auto dir = [&](float theta) { return d * std::cos(theta) + n * std::sin(theta); };
    std::vector<Vec2>& pts = shapeScratch;
    pts.clear();
    // Worked example: radii 30 and 10 with the centres 40 apart give phi = asin(0.5) = 30 degrees.
    // The arc round a then runs from 60 to 300 degrees and the arc round b from -60 to 60, so the
    // larger end shows more of its circle.
    const float half = kPi * 0.5f;
    // Round the back of a, from one tangent point to the other...
    const float a0 = half - phi, a1 = 3 * half + phi;
    for (int i = 0; i <= perEnd; ++i)
        pts.push_back(a + dir(Lerp(a0, a1, static_cast<float>(i) / perEnd)) * ra);
    // ...then round the front of b.
    const float b0 = -half + phi, b1 = half - phi;
    // Both loops include their end points. The straight sides are the outline's edges from a's
    // last point to b's first, and from b's last back to a's first.
    for (int i = 0; i <= perEnd; ++i)
        pts.push_back(b + dir(Lerp(b0, b1, static_cast<float>(i) / perEnd)) * rb);
    SubmitSmooth(pts, color);
}

void CanvasPainter::FillPolygon(const std::vector<Vec2>& points, Color color) {
    SubmitSmooth(points, color);
}

void CanvasPainter::StrokeCircle(Vec2 centre, float radius, float width, Color color) {
    if (color.a <= 0) return;
    mesh.Clear();
    mesh.SetTransform(view.CanvasTransform() * transform);
    mesh.AddRingSmooth(centre, radius, width, color);
    batcher.Submit(nullptr, false);
}

void CanvasPainter::FillRoundedRect(const Rect& r, float radius, Color top, Color bottom, float outlineWidth,
                                    Color outlineColor) {
    // DrawRounded keeps whatever clip the mesh holds, so it has to be dropped here.
    mesh.ClearClip();
    DrawRounded(r, view.CanvasTransform() * transform, radius, {top, bottom, r.y, r.y + r.h}, outlineWidth,
                outlineColor);
}

void CanvasPainter::DrawGlow(Vec2 centre, float radius, Color color, bool additive) {
    SDL_Texture* t = textures.Glow();
    if (!t || color.a <= 0 || radius <= 0) return;
    mesh.Clear();
    mesh.ClearClip();
    mesh.SetTransform(view.CanvasTransform() * transform);
    const DrawMesh::Paint paint = DrawMesh::Paint::Flat(color);
    mesh.SetPaint(paint);
    AddPictureQuad({centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}, &textures.GlowOutlines(),
                   paint);
    batcher.Submit(t, additive);
}

void CanvasPainter::DrawParticles(const ParticleEffect& effect, float alpha) {
    SDL_Texture* t = textures.Glow();
    if (!t || effect.Count() == 0 || alpha <= 0) return;
    effect.Draw(particleScratch);
    mesh.Clear();
    mesh.ClearClip();
    mesh.SetTransform(view.CanvasTransform() * transform);
    for (const auto& p : particleScratch) {
        if (p.color.a <= 0 || p.pixelSize <= 0) continue;
        Color c = p.color;
        // Scales a copy, leaving the scratch entry as the effect gave it.
        c.a *= alpha;
        // pixelSize is the full width of the sprite, so half of it reaches each way from the
        // point.
        const float r = p.pixelSize * 0.5f;
        const DrawMesh::Paint paint = DrawMesh::Paint::Flat(c);
        mesh.SetPaint(paint);
        AddPictureQuad({p.point.x - r, p.point.y - r, 2 * r, 2 * r}, &textures.GlowOutlines(), paint);
    }
    batcher.Submit(t, effect.Preset().additive);
}

void CanvasPainter::DrawPicture(const Texture& picture, const Rect& r, Color tint, bool additive) {
    SDL_Texture* t = textures.Picture(picture);
    if (!t || tint.a <= 0) return;
    mesh.Clear();
    mesh.ClearClip();
    mesh.SetTransform(view.CanvasTransform() * transform);
    const DrawMesh::Paint paint = DrawMesh::Paint::Flat(tint);
    mesh.SetPaint(paint);
    AddPictureQuad(r, textures.PictureOutlines(picture), paint);
    batcher.Submit(t, additive);
}

// ---- the pieces of interface images --------------------------------------------------------

void CanvasPainter::NineSlice(DrawMesh& mesh, const Rect& r, float cl, float ct, float cr, float cb, float ul,
                              float vt, float ur, float vb) {
    // Four grid lines per axis bound the nine quads; right and bottom sizes count back from the
    // far edge. With r.x = 10, r.w = 100 and corners of 20, xs is 10, 30, 90, 110. Nothing is
    // clamped here, so opposite corners must fit within r together or the middle quads turn inside
    // out.
    const float xs[4] = {r.x, r.x + cl, r.x + r.w - cr, r.x + r.w};
    const float ys[4] = {r.y, r.y + ct, r.y + r.h - cb, r.y + r.h};
    const float us[4] = {0, ul, 1 - ur, 1};
    const float vs[4] = {0, vt, 1 - vb, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            mesh.AddQuad(xs[i], ys[j], xs[i + 1], ys[j + 1], us[i], vs[j], us[i + 1], vs[j + 1]);
}

void CanvasPainter::DrawRounded(const Rect& r, const Affine2& layoutToOutput, float radius,
                                const DrawMesh::Paint& paint, float outlineWidth, Color outline) {
    if (r.w <= 0 || r.h <= 0) return;
    const float s = std::sqrt(std::fabs(layoutToOutput.Determinant()));
    // A collapsed transform shows nothing, and s is a divisor below.
    if (s <= 0) return;
    const float maxRadius = std::min(r.w, r.h) * 0.5f;
    // Rounded to whole output pixels, since the mask is requested by an integer radius: a radius
    // of 10 at scale 1.5 asks for 15.
    const int radiusOut = static_cast<int>(std::lround(std::clamp(radius, 0.0f, maxRadius) * s));
    const float outlineOut = std::max(0.0f, outlineWidth * s);
    mesh.SetTransform(layoutToOutput);

    auto pass = [&](float outlinePx, const DrawMesh::Paint& p) {
        mesh.Clear();
        mesh.SetPaint(p);
        // Square corners without a border need no mask, so a plain quad does.
        if (radiusOut == 0 && outlinePx == 0) {
            mesh.AddQuad(r.x, r.y, r.x + r.w, r.y + r.h, 0, 0, 0, 0);
            batcher.Submit(nullptr, false);
            return;
        }
        int side = 0, inset = 0;
        SDL_Texture* mask = textures.Mask(radiusOut, outlinePx, side, inset);
        if (!mask) return;
        // Corners keep their output size; a rectangle too small for them takes what fits.
        const float cx = std::min(static_cast<float>(inset) / s, r.w * 0.5f);
        const float cy = std::min(static_cast<float>(inset) / s, r.h * 0.5f);
        // The texture share follows the corner actually drawn, so a corner cut short shows part of
        // the mask instead of squeezing all of it. For an inset of 16 in a side of 34 at scale
        // 1.5, cx is 10.67 and u is 16 / 34; if r is only 12 wide, cx is 6 and u is 9 / 34.
        const float u = cx * s / static_cast<float>(side), v = cy * s / static_cast<float>(side);
        NineSlice(mesh, r, cx, cy, cx, cy, u, v, u, v);
        batcher.Submit(mask, false);
    };
    // The fill goes first so that the border lies over it. Each pass submits on its own because it
    // may use a different mask and paint.
    if (paint.top.a > 0 || paint.bottom.a > 0) pass(0, paint);
    if (outlineOut > 0 && outline.a > 0) pass(outlineOut, DrawMesh::Paint::Flat(outline));
}

// Only adds to the mesh: the caller sets the transform and paint beforehand and submits
// afterwards. The paint is passed again just to read its alpha.
void CanvasPainter::AddPictureQuad(const Rect& r, const DrawMasks::Outlines* outlines,
                                   const DrawMesh::Paint& paint) {
    // The stronger end of the gradient decides, as the outline must suit the most visible part. An
    // alpha of 0.5 becomes 128, which picks the outline for level 1, because 1 * 128 is under 255
    // and 2 * 128 is not.
    const int alpha =
        static_cast<int>(std::lround(std::clamp(std::max(paint.top.a, paint.bottom.a), 0.0f, 1.0f) * 255));
    // The software raster truncates every vertex to a whole pixel and texel, so a cut corner
    // would move the picture there; it skips the pixels that show nothing by itself.
    const std::vector<Vec2>* outline =
        outlines && cutToOutlines && !software ? outlines->For(alpha) : nullptr;
    // Null means no outline applies and the whole quad is drawn, unlike an empty outline, which
    // means there is nothing to draw.
    if (!outline) {
        mesh.AddQuad(r.x, r.y, r.x + r.w, r.y + r.h, 0, 0, 1, 1);
        return;
    }
    // Nothing of the picture shows at this alpha.
    if (outline->empty()) return;
    mesh.AddOutlinedQuad(r.x, r.y, r.x + r.w, r.y + r.h, *outline);
}

// Gives 13 points per corner, 52 in all. With radius 0 each corner's points coincide, so callers
// must accept repeated points. The rectangle's sizes must not be negative, as the clamp needs an
// upper bound of at least 0.
std::vector<Vec2> CanvasPainter::RoundedOutline(const Rect& r, float radius) {
    const float rad = std::clamp(radius, 0.0f, std::min(r.w, r.h) * 0.5f);
    constexpr int kSteps = 12;  // per quarter turn
    std::vector<Vec2> outline;
    outline.reserve(4 * (kSteps + 1));
    const Vec2 centres[4] = {{r.x + r.w - rad, r.y + rad},
                             {r.x + r.w - rad, r.y + r.h - rad},
                             {r.x + rad, r.y + r.h - rad},
                             {r.x + rad, r.y + rad}};
    // Clockwise on a y-down screen, from the top-right corner's top.
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i <= kSteps; ++i) {
            // Corner c starts at -90 + 90 * c degrees, which is why the centres are listed from
            // the top right: c = 1 starts at 0 degrees, the rightmost point of the bottom-right
            // corner.
            const float a = (-90.0f + 90.0f * (c + static_cast<float>(i) / kSteps)) * kPi / 180;
            outline.push_back({centres[c].x + std::cos(a) * rad, centres[c].y + std::sin(a) * rad});
        }
    return outline;
}

}  // namespace bs
