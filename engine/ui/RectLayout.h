#pragma once
#include "engine/core/Math.h"

namespace bs {

class Node;

// An axis-aligned rectangle on the canvas: top-left corner and size, y downwards.
struct Rect {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr bool operator==(const Rect&) const = default;
    bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + w && p.y >= y && p.y <= y + h; }
    Vec2 Center() const { return {x + w * 0.5f, y + h * 0.5f}; }
};

// A 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine2 {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    // (this * o)(p) = this(o(p))
    Affine2 operator*(const Affine2& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    float Determinant() const { return a * d - b * c; }
    // The inverse; identity-free garbage when Determinant() is 0 (check first).
    Affine2 Inverse() const;
    // Scale (sx, sy) then rotation by degrees counter-clockwise as seen on screen (y down),
    // both about the point p.
    static Affine2 About(Vec2 p, float sx, float sy, float degrees);
};

// The interface layout on the 1920x1080 reference canvas (y grows downwards).
//
// Layout: a node's rectangle is placed inside its parent's rectangle without regard to any scale
// or rotation ("layout space"). The anchors are fractions of the parent's rectangle from its
// top-left corner; the anchor box runs from anchorMin to anchorMax. The node's size is
// (anchor box size + node.size): with equal anchors node.size is the plain size, with spread
// anchors it is what is added to the stretched box (0,0 fills it; -40,-40 leaves 20 on each
// side). The pivot (a fraction of the node's own rectangle from its top-left) sits at the point
// of the anchor box given by the same fractions, moved by anchoredPosition. The engine root's
// rectangle is the whole canvas, whatever its own fields say.
//
// Drawing: each node's scale (x, y) and rotation.z (degrees, counter-clockwise on screen) act
// about its pivot and carry over to its whole subtree. toCanvas maps a point of the node's
// layout rectangle to where it is drawn; hit-testing inverts the same map.
//
// Opacity: the product of the alphas of every enabled CanvasGroup on the node and its ancestors;
// a Graphic is drawn with color.a times that.
class RectLayout {
public:
    struct Placement {
        Rect rect;         // layout rectangle (unscaled)
        Affine2 toCanvas;  // layout space -> drawn canvas position
        float alpha = 1;   // effective opacity from canvas groups
        // The drawn corners: top-left, top-right, bottom-right, bottom-left.
        void Corners(Vec2 out[4]) const;
        // The drawn centre of the rectangle, the drawn pivot point.
        Vec2 CanvasCenter() const { return toCanvas.Apply(rect.Center()); }
        // Axis-aligned bounds of the drawn rectangle.
        Rect CanvasBounds() const;
        // Whether a canvas point lies on the drawn rectangle.
        bool Contains(Vec2 canvasPoint) const;
        // Uniform-ish drawn scale (sqrt of the determinant) e.g. for outlines and font sizes.
        float Scale() const;
    };

    // The whole canvas, identity transform, opacity 1.
    static Placement Root();
    // A child's placement from its parent's: the step of a renderer's tree walk.
    static Placement Child(const Placement& parent, const Node& child);
    // From the engine root down to this node.
    static Placement Of(const Node& node);

    // The rectangle of a node inside a parent rectangle (layout space only).
    static Rect LocalRect(const Node& node, const Rect& parentRect);
    static float EffectiveAlpha(const Node& node);
    // Active in the hierarchy and not being destroyed.
    static bool Visible(const Node& node);

    // Anchors the node to fill its parent with the given insets (pixels from each edge).
    static void Stretch(Node& node, float left = 0, float top = 0, float right = 0, float bottom = 0);
    // Moves the node (anchoredPosition) so that its pivot is drawn at the canvas point.
    static void PlaceAt(Node& node, Vec2 canvasPoint);
};

}  // namespace bs
