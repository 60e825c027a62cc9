#pragma once
#include <SDL_render.h>

#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/RectLayout.h"

namespace bs {

// Triangles for one SDL_RenderGeometry call. Shapes are given in a local frame, clipped there
// (fill amounts), coloured by a vertical gradient over the local frame, and mapped to output
// pixels by the transform. Everything the renderer draws goes through here.
class DrawMesh {
public:
    // Colour at local y: top at y0, bottom at y1, linear between (flat when both are equal).
    struct Paint {
        Color top{1, 1, 1, 1};
        Color bottom{1, 1, 1, 1};
        float y0 = 0, y1 = 1;
        static Paint Flat(Color c) { return {c, c, 0, 1}; }
        Color At(float y) const;
    };

    void Clear();
    bool Empty() const { return indices.empty(); }
    void SetTransform(const Affine2& localToOutput) { transform = localToOutput; }
    const Affine2& Transform() const { return transform; }
    void SetPaint(const Paint& p) { paint = p; }

    // Convex pieces (local coordinates) that together form the visible region; they must not
    // overlap. No pieces: everything is visible.
    void SetClip(std::vector<std::vector<Vec2>> pieces) { clip = std::move(pieces); }
    void ClearClip() { clip.clear(); }

    // An axis-aligned local quad with texture coordinates at its corners.
    void AddQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1);
    // A quad showing a whole picture (texture coordinates 0..1), drawn only inside `outline`
    // (a convex polygon in texture coordinates): the pixels inside come out as the full quad
    // would draw them. Under a clip it draws the full quad, clipped.
    void AddOutlinedQuad(float x0, float y0, float x1, float y1, const std::vector<Vec2>& outline);
    // The same, where texture coordinates beyond 0..1 repeat the picture (a scrolling or
    // tiled texture): the quad is split where they cross a whole number.
    void AddRepeatingQuad(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1);
    // A filled convex polygon (local coordinates, either winding) with an edge that fades out
    // over `feather` output pixels, so shapes look smooth without multisampling. Not clipped.
    void AddConvexSmooth(const Vec2* points, size_t count, Color color, float feather = 1.0f);

    // A ring (local centre; radius and width in local units) whose both edges fade out over
    // `feather` output pixels.
    void AddRingSmooth(Vec2 centre, float radius, float width, Color color, float feather = 1.0f);

    const std::vector<SDL_Vertex>& Vertices() const { return vertices; }
    const std::vector<int>& Indices() const { return indices; }

private:
    struct Point {
        Vec2 pos;
        Vec2 uv;
    };
    void EmitPolygon(const Point* poly, size_t count);
    SDL_Vertex Vertex(Vec2 localPos, Vec2 uv, Color c) const;

    Affine2 transform;
    Paint paint;
    std::vector<std::vector<Vec2>> clip;
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    std::vector<Point> scratchA, scratchB;
    std::vector<Vec2> scratchPoints;
};

}  // namespace bs
