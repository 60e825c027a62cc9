/*
 * Works out where interface nodes lie and how they are drawn. Child is the basic step: it lays out
 * a rectangle inside the parent's, then adds the node's own transform and opacity to what the
 * parent passes down. Of repeats that step from the root to a node, and the Placement methods turn
 * the result into drawn corners, bounds and hit tests. PlaceAt goes the other way, from a canvas
 * point to an anchoredPosition.
 */
#include "engine/ui/RectLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Node.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Screen.h"

namespace bs {

Affine2 Affine2::Inverse() const {
    const float det = Determinant();
    // A zero determinant gives a map that sends every point to the origin, so the callers here
    // test for it first.
    const float inv = det != 0 ? 1.0f / det : 0.0f;
    const float ia = d * inv, ib = -b * inv, ic = -c * inv, id = a * inv;
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Affine2 Affine2::About(Vec2 p, float sx, float sy, float degrees) {
    const float rad = degrees * std::numbers::pi_v<float> / 180.0f;
    const float cs = std::cos(rad), sn = std::sin(rad);
    // Counter-clockwise on a y-down screen: (1,0) turns towards (0,-1).
    Affine2 m{cs * sx, -sn * sx, sn * sy, cs * sy, 0, 0};
    // The translation is chosen so that p maps to itself. With p = (100, 50) and both scales 2
    // without rotation, it is (-100, -50), and p lands on (200 - 100, 100 - 50) again.
    m.tx = p.x - (m.a * p.x + m.c * p.y);
    m.ty = p.y - (m.b * p.x + m.d * p.y);
    return m;
}

void RectLayout::Placement::Corners(Vec2 out[4]) const {
    out[0] = toCanvas.Apply({rect.x, rect.y});
    out[1] = toCanvas.Apply({rect.x + rect.w, rect.y});
    out[2] = toCanvas.Apply({rect.x + rect.w, rect.y + rect.h});
    out[3] = toCanvas.Apply({rect.x, rect.y + rect.h});
}

Rect RectLayout::Placement::CanvasBounds() const {
    Vec2 c[4];
    Corners(c);
    // All four corners are compared because rotation or a negative scale can make a different one
    // outermost.
    float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
    for (int i = 1; i < 4; ++i) {
        x0 = std::min(x0, c[i].x);
        x1 = std::max(x1, c[i].x);
        y0 = std::min(y0, c[i].y);
        y1 = std::max(y1, c[i].y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

bool RectLayout::Placement::Contains(Vec2 p) const {
    // A rectangle scaled to nothing has no inverse map and catches no press.
    if (toCanvas.Determinant() == 0) return false;
    return rect.Contains(toCanvas.Inverse().Apply(p));
}

float RectLayout::Placement::Scale() const {
    // Mirroring makes the determinant negative, hence the absolute value. Scales of 2 and 8 give
    // 4.
    return std::sqrt(std::fabs(toCanvas.Determinant()));
}

RectLayout::Placement RectLayout::Root() {
    Placement p;
    p.rect = {0, 0, Screen::kCanvasWidth, Screen::kCanvasHeight};
    return p;
}

Rect RectLayout::LocalRect(const Node& n, const Rect& pr) {
    const float ax0 = pr.x + n.anchorMin.x * pr.w, ax1 = pr.x + n.anchorMax.x * pr.w;
    const float ay0 = pr.y + n.anchorMin.y * pr.h, ay1 = pr.y + n.anchorMax.y * pr.h;
    const float w = (ax1 - ax0) + n.size.x;
    const float h = (ay1 - ay0) + n.size.y;
    // In a parent 1000 wide at x = 0, with both anchors at 0.5, size 200, pivot 0 and position 10,
    // the pivot lies at 510 and so does the left edge.
    const float px = ax0 + (ax1 - ax0) * n.pivot.x + n.anchoredPosition.x;
    const float py = ay0 + (ay1 - ay0) * n.pivot.y + n.anchoredPosition.y;
    return {px - n.pivot.x * w, py - n.pivot.y * h, w, h};
}

static float GroupAlpha(const Node& n) {
    float a = 1;
    for (size_t i = 0; i < n.BehaviourCount(); ++i)
        if (auto* g = dynamic_cast<const CanvasGroup*>(n.BehaviourAt(i)); g && g->Enabled()) a *= g->alpha;
    return a;
}

RectLayout::Placement RectLayout::Child(const Placement& parent, const Node& child) {
    Placement p;
    p.rect = LocalRect(child, parent.rect);
    const Vec2 pivot{p.rect.x + child.pivot.x * p.rect.w, p.rect.y + child.pivot.y * p.rect.h};
    // Without scale or rotation About would give the identity, so the parent's map is reused.
    // Otherwise the child's map acts first, in layout space, and the parent's after it.
    if (child.scale.x == 1 && child.scale.y == 1 && child.rotation.z == 0)
        p.toCanvas = parent.toCanvas;
    else
        p.toCanvas = parent.toCanvas * Affine2::About(pivot, child.scale.x, child.scale.y, child.rotation.z);
    p.alpha = parent.alpha * GroupAlpha(child);
    return p;
}

RectLayout::Placement RectLayout::Of(const Node& node) {
    if (!node.Parent()) {
        Placement p = Root();
        p.alpha = GroupAlpha(node);
        return p;
    }
    return Child(Of(*node.Parent()), node);
}

float RectLayout::EffectiveAlpha(const Node& node) {
    float a = 1;
    for (const Node* n = &node; n; n = n->Parent()) a *= GroupAlpha(*n);
    return a;
}

bool RectLayout::Visible(const Node& node) {
    for (const Node* n = &node; n; n = n->Parent())
        if (n->IsDestroyed()) return false;
    return node.ActiveInHierarchy();
}

void RectLayout::Stretch(Node& node, float left, float top, float right, float bottom) {
    node.anchorMin = {0, 0};
    node.anchorMax = {1, 1};
    // With left 10, right 30 and pivot 0.5 in a parent 1000 wide, the size is -40 and the position
    // -10, so the node runs from 10 to 970.
    node.size = {-(left + right), -(top + bottom)};
    // The pivot at the anchor box's pivot point, moved so the insets hold on both sides.
    node.anchoredPosition = {left - node.pivot.x * (left + right), top - node.pivot.y * (top + bottom)};
}

void RectLayout::PlaceAt(Node& node, Vec2 canvasPoint) {
    if (!node.Parent()) return;
    const Placement parent = Of(*node.Parent());
    if (parent.toCanvas.Determinant() == 0) return;
    // The point is taken back into the parent's layout space, where anchoredPosition is measured.
    // The node's own scale and rotation can be ignored because they leave its pivot in place.
    const Vec2 target = parent.toCanvas.Inverse().Apply(canvasPoint);
    const Rect r = LocalRect(node, parent.rect);
    const Vec2 pivotNow{r.x + node.pivot.x * r.w, r.y + node.pivot.y * r.h};
    node.anchoredPosition = node.anchoredPosition + (target - pivotNow);
}

}  // namespace bs
