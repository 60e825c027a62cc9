#pragma once
#include <vector>

#include "engine/core/Math.h"
#include "engine/render/DrawMasks.h"
#include "engine/render/DrawMesh.h"
#include "engine/render/ParticleEffect.h"

namespace bs {

class RenderBatcher;
class RenderTextures;
class Texture;
struct RendererView;

// Paints shapes, rounded panels, pictures and glows onto the frame: the renderer's immediate
// drawing calls. They take canvas pixels and go through the current transform, and submit
// their meshes to the batcher.
class CanvasPainter {
public:
    // software: the batches go to a software target, which keeps pictures' quads whole.
    CanvasPainter(RenderBatcher& batcher, RenderTextures& textures, const RendererView& view, bool software);

    // The transform maps the coordinates given to canvas pixels (identity by default).
    void SetTransform(const Affine2& toCanvas) { transform = toCanvas; }
    void ResetTransform() { transform = Affine2{}; }
    const Affine2& Transform() const { return transform; }

    void FillRect(const Rect& r, Color color);
    void FillGradient(const Rect& r, Color top, Color bottom);
    // Smooth-edged shapes (their edges fade over one output pixel).
    void FillCircle(Vec2 centre, float radius, Color color);
    void FillEllipse(Vec2 centre, Vec2 radii, Color color);
    // A rounded limb: a bar of the given width between a and b with round ends.
    void FillCapsule(Vec2 a, Vec2 b, float width, Color color);
    // A limb that tapers from widthA at a to widthB at b (both ends round).
    void FillTaperedCapsule(Vec2 a, Vec2 b, float widthA, float widthB, Color color);
    // A convex polygon (either winding).
    void FillPolygon(const std::vector<Vec2>& points, Color color);
    // A ring between radius - width/2 and radius + width/2.
    void StrokeCircle(Vec2 centre, float radius, float width, Color color);
    // A rounded rectangle with an optional vertical gradient and border (the glass panels).
    void FillRoundedRect(const Rect& r, float radius, Color top, Color bottom, float outlineWidth = 0,
                         Color outlineColor = {});
    // A soft spot of light (particles, glows, spotlights' ends), added onto what is below
    // unless additive is false.
    void DrawGlow(Vec2 centre, float radius, Color color, bool additive = true);
    // Every live particle of the effect as a soft sprite, in one batch; alpha multiplies them.
    void DrawParticles(const ParticleEffect& effect, float alpha = 1);
    void DrawPicture(const Texture& picture, const Rect& r, Color tint, bool additive = false);

    // A window's shortcut: pictures and glows drawn only inside where they show
    // (DrawMasks::Outlines). On by default; the software target never cuts.
    void CutToOutlines(bool on) { cutToOutlines = on; }

    // ---- the pieces an interface image is made of, in the batcher's mesh ----
    // A rectangle in layout coordinates mapped to output pixels by layoutToOutput, its corners
    // rounded by radius, its border outlineWidth wide (both in layout units), under the mesh's
    // clip.
    void DrawRounded(const Rect& r, const Affine2& layoutToOutput, float radius, const DrawMesh::Paint& paint,
                     float outlineWidth, Color outline);
    // Nine quads of r: corners of the given sizes (left, top, right, bottom) showing the
    // texture's borders (as fractions of it), edges and middle stretched between.
    static void NineSlice(DrawMesh& mesh, const Rect& r, float cl, float ct, float cr, float cb, float ul,
                          float vt, float ur, float vb);
    // The mesh's quad for a whole picture: cut to where it shows at this paint's alpha.
    void AddPictureQuad(const Rect& r, const DrawMasks::Outlines* outlines, const DrawMesh::Paint& paint);
    // The convex outline of a rectangle with rounded corners (a circle when the radius is half
    // the side), clockwise.
    static std::vector<Vec2> RoundedOutline(const Rect& r, float radius);

private:
    void SubmitSmooth(const std::vector<Vec2>& outline, Color color);

    RenderBatcher& batcher;
    DrawMesh& mesh;  // the batcher's
    RenderTextures& textures;
    const RendererView& view;
    bool software;
    bool cutToOutlines = true;
    Affine2 transform;
    // Reused between frames, so a steady frame allocates nothing.
    std::vector<ParticleEffect::Drawn> particleScratch;
    std::vector<Vec2> shapeScratch;
};

}  // namespace bs
