/*
 * Draws one dancer as flat shapes with dark contours, posed from the skeleton solved at each draw.
 * Draw turns the camera's view of the node into a 2D map; DrawWith solves the skeleton once and
 * paints from back to front: floor mark, shadow, halo, then the body parts, whose order depends on
 * which way the dancer faces. The part functions read one shared Scene and paint through Ink,
 * which runs the contour and fill passes and picks how finely curves are cut. Layering comes from
 * the order of calls alone, and the point buffers are shared scratch space that later calls
 * overwrite.
 */
#include "match/dancer/DancerFigure.h"

#include <algorithm>
#include <cmath>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/Renderer.h"
#include "match/dancer/DancerTempo.h"

namespace bs {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDeg = kPi / 180;

// The portraits are painted on a 256 px card with the head's centre at (128, 118) and a head
// 45 px wide each side; the figure's head is 0.25 units wide each side. Pt maps the portrait's
// pixels to the head's own frame (y up), so hair and accessories keep the portraits' shapes.
constexpr float kK = DancerSkeleton::headRadiusX / 45.0f;
// The y axis flips, so a smaller portrait y is higher on the head: Pt(128, 66) is 52 px above the
// centre, the top of the skull. Calls such as Pt(0, 98).y want a height alone, and their x means
// nothing.
constexpr Vec2 Pt(float x, float y) {
    return {(x - 128) * kK, -(y - 118) * kK};
}
// For lengths and radii: scaled like Pt, but with no offset and no flip.
constexpr float Px(float v) {
    return v * kK;
}
constexpr float kHeadRy = 52 * kK;

const Color kLine = Color::Hex(0x0B0620);
const Color kInk = Color::Hex(0x1B1030);
const Color kMouth = Color::Hex(0x7A2E4A);

// Moves each channel the fraction t of the way to white and keeps alpha, so a channel of 0.5 with
// t = 0.5 becomes 0.75.
Color Lighter(Color c, float t) {
    return {Lerp(c.r, 1, t), Lerp(c.g, 1, t), Lerp(c.b, 1, t), c.a};
}
// Scales the channels towards black and keeps alpha: 0.8 with t = 0.25 becomes 0.6. The kept alpha
// matters, because Ink::Skip decides by it whether a shape gets a contour.
Color Darker(Color c, float t) {
    return {c.r * (1 - t), c.g * (1 - t), c.b * (1 - t), c.a};
}

float Cross(Vec2 a, Vec2 b) {
    return a.x * b.y - a.y * b.x;
}
float Dot(Vec2 a, Vec2 b) {
    return a.x * b.x + a.y * b.y;
}
// A vector of nearly no length gives zero rather than a division by zero, so two coinciding
// polygon corners or a hand on its elbow yield no direction instead of NaN.
Vec2 Normalized(Vec2 v) {
    const float l = std::sqrt(Dot(v, v));
    return l > 1e-6f ? v * (1 / l) : Vec2{0, 0};
}
Vec2 Rot(Vec2 v, float degrees) {
    const float c = std::cos(degrees * kDeg), s = std::sin(degrees * kDeg);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

// A frame turned counter-clockwise by degrees about origin, in a y-up space.
Affine2 FrameAt(Vec2 origin, float degrees) {
    // The first pair is where the x axis goes, the second where the y axis goes, the third the
    // translation; DrawWith's toCanvas uses the same layout.
    const float c = std::cos(degrees * kDeg), s = std::sin(degrees * kDeg);
    return {c, s, -s, c, origin.x, origin.y};
}

// A convex polygon with every corner rounded by `radius`, grown outwards by `grow`: the corners
// are moved in by the radius, then circled by radius + grow, so an outline pass (grow > 0) is an
// exact offset of the fill.
void RoundedOutline(const Vec2* pts, size_t n, float radius, float grow, std::vector<Vec2>& inset,
                    std::vector<Vec2>& out) {
    // The radius must be at most half the polygon's narrowest width, or the moved corners cross
    // over. The visor band reaches that limit: 24 px high with a radius of 12, which gives it
    // half-round ends.
    out.clear();
    if (n < 3) return;
    // Twice the signed area; its sign tells the winding, so callers may list corners either way
    // round. The shirt is listed clockwise, for instance.
    float area = 0;
    for (size_t i = 0; i < n; ++i) area += Cross(pts[i], pts[(i + 1) % n]);
    const float wind = area >= 0 ? 1.0f : -1.0f;  // +1 counter-clockwise
    // Outward normal of edge i (pts[i] -> pts[i+1]).
    auto normal = [&](size_t i) {
        // Turns the edge's direction a quarter turn outwards. For a counter-clockwise shape the
        // bottom edge runs along (1, 0) and gets (0, -1), which points down and out.
        const Vec2 d = Normalized(pts[(i + 1) % n] - pts[i]);
        return Vec2{d.y * wind, -d.x * wind};
    };
    inset.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const size_t prev = (i + n - 1) % n;
        const Vec2 n0 = normal(prev), n1 = normal(i);
        const Vec2 bis = Normalized(n0 + n1);
        // Moving a corner along the bisector by radius / cosHalf puts it exactly `radius` inside
        // both edges. At a right angle cosHalf is 0.707, so a radius of 0.07 moves the corner
        // 0.099. The floor of 0.2 limits the move to five radii at a very sharp corner.
        const float cosHalf = std::max(Dot(bis, n1), 0.2f);
        inset[i] = pts[i] - bis * (radius / cosHalf);
    }
    const float r = radius + grow;
    for (size_t i = 0; i < n; ++i) {
        const Vec2 n0 = normal((i + n - 1) % n), n1 = normal(i);
        float a0 = std::atan2(n0.y, n0.x), a1 = std::atan2(n1.y, n1.x);
        // atan2 jumps at 180 degrees, so the raw difference can go the wrong way round. From 170
        // to -100 degrees it is -270, and the loop below adds a full turn to get the real 90
        // degree corner; a clockwise shape is corrected the other way.
        float sweep = a1 - a0;
        while (sweep * wind < 0) sweep += 2 * kPi * wind;
        while (std::fabs(sweep) > 2 * kPi) sweep -= 2 * kPi * wind;
        // One step for every 18 degrees or part of it, whatever the size on screen: a 100 degree
        // corner takes 6 steps and so 7 points.
        const int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / (kPi / 10))));
        for (int k = 0; k <= steps; ++k) {
            const float a = a0 + sweep * static_cast<float>(k) / static_cast<float>(steps);
            out.push_back(inset[i] + Vec2{std::cos(a), std::sin(a)} * r);
        }
    }
}

// Keeps the part of a convex polygon where dot(p, dir) >= offset.
void ClipHalfPlane(const std::vector<Vec2>& in, Vec2 dir, float offset, std::vector<Vec2>& out) {
    // The output is cleared before the input is read, so `in` and `out` must be different vectors.
    // An empty result means that nothing lay on the kept side; callers check for fewer than 3
    // points or pass the result to something that does.
    out.clear();
    const size_t n = in.size();
    for (size_t i = 0; i < n; ++i) {
        const Vec2 a = in[i], b = in[(i + 1) % n];
        const float da = Dot(a, dir) - offset, db = Dot(b, dir) - offset;
        if (da >= 0) out.push_back(a);
        // The edge crosses the line, so the crossing point is added. With da = 3 and db = -1 it
        // lies 3 / 4 of the way from a to b. The divisor can't be zero, because one distance is
        // negative and the other is not.
        if ((da >= 0) != (db >= 0)) out.push_back(a + (b - a) * (da / (da - db)));
    }
}

// The stage's coloured lights catch the figure's edges: magenta from the left, cyan from the
// right. Draws the strips of a convex shape within `depth` of its extreme along `across`.
const Color kRimLeft = Color::Hex(0xFF3CAC, 0.32f);
const Color kRimRight = Color::Hex(0x2BD2FF, 0.30f);
void RimLight(Renderer& r, const std::vector<Vec2>& shape, Vec2 across, float depth, std::vector<Vec2>& out) {
    if (shape.size() < 3) return;
    // Finds how far the shape reaches along `across`, so that the strips follow its real edges at
    // any tilt.
    float lo = Dot(shape[0], across), hi = lo;
    for (const Vec2& p : shape) {
        lo = std::min(lo, Dot(p, across));
        hi = std::max(hi, Dot(p, across));
    }
    // Negating both the direction and the offset turns "at least" into "at most": this keeps
    // points up to lo + depth. For a shape from -0.4 to 0.4 and a depth of 0.05, that is the strip
    // from -0.4 to -0.35.
    ClipHalfPlane(shape, across * -1.0f, -(lo + depth), out);
    if (out.size() >= 3) r.FillPolygon(out, kRimLeft);
    ClipHalfPlane(shape, across, hi - depth, out);
    if (out.size() >= 3) r.FillPolygon(out, kRimRight);
}

// Points run counter-clockwise without repeating the first, and the polygon closes itself. The
// result is convex, as ClipHalfPlane needs.
void EllipsePoints(Vec2 c, Vec2 r, int n, std::vector<Vec2>& out) {
    out.clear();
    for (int i = 0; i < n; ++i) {
        const float a = 2 * kPi * static_cast<float>(i) / static_cast<float>(n);
        out.push_back({c.x + std::cos(a) * r.x, c.y + std::sin(a) * r.y});
    }
}

// Draws in two passes: first every shape grown by the outline width in the outline colour, then
// the fills, so each part gets one clean contour around its union.
class Ink {
public:
    // The buffers are borrowed, so they must outlive the Ink and their memory is reused from draw
    // to draw. Rounded overwrites scratch and inset, EllipseAbove overwrites clipA and clipB, and
    // the Raw calls overwrite shape. A caller may therefore build points in clipA and hand them to
    // Poly, but must not expect them to survive an EllipseAbove.
    Ink(Renderer& r, std::vector<Vec2>& s, std::vector<Vec2>& a, std::vector<Vec2>& b, std::vector<Vec2>& in,
        std::vector<Vec2>& keep, std::vector<Vec2>& sh, float w)
        : r(r), scratch(s), clipA(a), clipB(b), inset(in), body(keep), shape(sh), width(w) {}

    // The map from the figure's space to the canvas that Frame and Plain build on. Changing it has
    // no effect until one of them is called.
    Affine2 base;
    bool outline = false;

    // Replaces the transform rather than adding to the current one, so frames don't nest. Whoever
    // calls it must call Plain before drawing in body space again.
    void Frame(Vec2 origin, float degrees) { r.SetTransform(base * FrameAt(origin, degrees)); }
    void Plain() { r.SetTransform(base); }
    float Grow() const { return outline ? width : 0; }
    // Translucent shapes get no contour, as the opaque line colour would show through them: the
    // highlight with alpha 0.35 in HeadShape is left out of the outline pass.
    bool Skip(Color c) const { return outline && c.a < 0.99f; }
    Color Paint(Color c) const { return outline ? kLine : c; }

    void Capsule(Vec2 a, Vec2 b, float wa, float wb, Color c) {
        if (Skip(c)) return;
        // Capsule widths are full widths, so the outline is added twice, once for each side;
        // Circle takes a radius and adds it once. With an outline of 0.02, a limb 0.21 wide is
        // drawn 0.25 wide.
        RawCapsule(a, b, wa + 2 * Grow(), wb + 2 * Grow(), Paint(c));
    }
    void Capsule(Vec2 a, Vec2 b, float w, Color c) { Capsule(a, b, w, w, c); }
    void Circle(Vec2 c, float rad, Color col) {
        if (Skip(col)) return;
        RawCircle(c, rad + Grow(), Paint(col));
    }
    void Ellipse(Vec2 c, Vec2 radii, Color col) {
        if (Skip(col)) return;
        RawEllipse(c, {radii.x + Grow(), radii.y + Grow()}, Paint(col));
    }
    // A convex polygon with rounded corners.
    void Rounded(const Vec2* pts, size_t n, float radius, Color c) {
        if (Skip(c)) return;
        RoundedOutline(pts, n, radius, Grow(), inset, scratch);
        r.FillPolygon(scratch, Paint(c));
    }
    // A convex polygon as given (its outline follows the edges with round joins).
    void Poly(const std::vector<Vec2>& pts, Color c) {
        if (Skip(c) || pts.size() < 3) return;
        // The strokes are centred on the edges, so a stroke of twice the outline width reaches one
        // width outside. The inner half is covered when the fill pass paints the polygon.
        if (outline) {
            for (size_t i = 0; i < pts.size(); ++i)
                RawCapsule(pts[i], pts[(i + 1) % pts.size()], 2 * width, kLine);
        }
        r.FillPolygon(pts, Paint(c));
    }
    // Ellipse points above the line y = cut (a cap of hair or a dome).
    void EllipseAbove(Vec2 c, Vec2 radii, float cut, Color col) {
        // Both clip buffers are lost here, even when the caller filled one of them just before.
        EllipsePoints(c, radii, 48, clipA);
        ClipHalfPlane(clipA, {0, 1}, cut, clipB);
        Poly(clipB, col);
    }
    // Fill only (no outline pass), for shading and details.
    void Detail(const std::vector<Vec2>& pts, Color c) {
        if (!outline && pts.size() >= 3) r.FillPolygon(pts, c);
    }
    // A short arc of round-ended strokes.
    void Arc(Vec2 c, Vec2 radii, float fromDeg, float toDeg, float w, Color col, int steps = 6) {
        if (outline) return;
        // Angles run counter-clockwise from the right with y up, so negative angles lie below the
        // centre: -145 to -35 is the lower part of a circle, a smile, and 35 to 145 the upper
        // part, a frown.
        Vec2 prev = c + Vec2{std::cos(fromDeg * kDeg) * radii.x, std::sin(fromDeg * kDeg) * radii.y};
        for (int k = 1; k <= steps; ++k) {
            const float a = Lerp(fromDeg, toDeg, static_cast<float>(k) / static_cast<float>(steps)) * kDeg;
            const Vec2 p = c + Vec2{std::cos(a) * radii.x, std::sin(a) * radii.y};
            RawCapsule(prev, p, w, col);
            prev = p;
        }
    }

    Renderer& r;
    std::vector<Vec2>& scratch;
    std::vector<Vec2>& clipA;
    std::vector<Vec2>& clipB;
    std::vector<Vec2>& inset;
    std::vector<Vec2>& body;
    std::vector<Vec2>& shape;
    float width;
    // DrawWith sets this from the real canvas scale; 100 is just the starting value.
    float pixelsPerUnit = 100;  // on the output, for how finely curves are cut

    // Round shapes cut into as few sides as keep them round on screen (one per 9 output
    // pixels): the software renderer pays for every sliver of a fan.
    int Sides(float radius, float turn) const {
        // turn * radius is the arc's length in figure units. At 100 pixels a unit, a full circle
        // of radius 0.25 is 157 pixels long; over 9 that is 17.5, so it gets 18 sides.
        return std::clamp(static_cast<int>(std::ceil(turn * radius * pixelsPerUnit / 9.0f)), 3, 48);
    }
    void RawEllipse(Vec2 c, Vec2 radii, Color col) {
        if (col.a <= 0) return;
        // The longer radius sets the count, and at least 10 sides keep small shapes such as eyes
        // from looking angular.
        EllipsePoints(c, radii, std::max(10, Sides(std::max(radii.x, radii.y), 2 * kPi)), shape);
        r.FillPolygon(shape, col);
    }
    void RawCircle(Vec2 c, float rad, Color col) { RawEllipse(c, {rad, rad}, col); }
    void RawCapsule(Vec2 a, Vec2 b, float wa, float wb, Color col) {
        if (col.a <= 0) return;
        const float ra = wa * 0.5f, rb = wb * 0.5f;
        const Vec2 ab = b - a;
        const float len = std::sqrt(Dot(ab, ab));
        // One end's circle lies inside the other, or the two points coincide, so the capsule is
        // just the larger circle. This also keeps the division by len and the asin below within
        // range.
        if (len <= std::fabs(ra - rb) + 1e-4f) {
            RawCircle(ra >= rb ? a : b, std::max(ra, rb), col);
            return;
        }
        const Vec2 d = ab * (1.0f / len), n{-d.y, d.x};
        // With unequal ends the straight sides aren't parallel to the axis, and phi is their tilt.
        // Radii of 0.105 and 0.0825 that are 0.4 apart give asin(0.056), about 3.2 degrees, so the
        // wide end covers 186.4 degrees and the narrow end 173.6. Using half circles at both ends
        // would leave a kink where arc and side meet.
        const float phi = std::asin(std::clamp((ra - rb) / len, -1.0f, 1.0f));
        const int perEnd = std::max(4, Sides(std::max(ra, rb), kPi));
        auto dir = [&](float th) { return d * std::cos(th) + n * std::sin(th); };
        const float half = kPi * 0.5f;
        shape.clear();
        // The arc round a runs from the n side backwards to the opposite side, and the arc round b
        // carries on from there. Together they make one convex polygon, its sides being the joins
        // between the arcs.
        for (int i = 0; i <= perEnd; ++i)
            shape.push_back(a + dir(Lerp(half - phi, 3 * half + phi, static_cast<float>(i) / perEnd)) * ra);
        for (int i = 0; i <= perEnd; ++i)
            shape.push_back(b + dir(Lerp(-half + phi, half - phi, static_cast<float>(i) / perEnd)) * rb);
        r.FillPolygon(shape, col);
    }
    void RawCapsule(Vec2 a, Vec2 b, float w, Color col) { RawCapsule(a, b, w, w, col); }
};

using Hair = DancerLook::Hair;
using Accessory = DancerLook::Accessory;

// Runs a part's drawing twice: outlines, then fills.
template <class F>
void Part(Ink& ink, F&& draw) {
    // The callback runs twice, so it must give the same shapes both times and refill any shared
    // buffer it uses. Shapes within one Part merge into a single contour, while a second Part
    // draws its contour over the first. The flag is left false, so what follows a Part is painted
    // as plain fill.
    ink.outline = true;
    draw();
    ink.outline = false;
    draw();
}

// What the part functions need for one draw. The look and skeleton are references, so a Scene must
// not outlive the DrawWith call that makes it. Swaying follows beats, while blinking follows time
// in seconds.
struct Scene {
    const DancerLook& look;
    const DancerSkeleton& s;
    DancerFigure::Mood mood;
    double beats;
    double time;
    double blinkPhase;
};

Color HairColor(const DancerLook& l) {
    return l.hair;
}

// ---- head -------------------------------------------------------------------------------

void BackHair(Ink& ink, const Scene& sc) {
    const DancerLook& l = sc.look;
    const Color c = Darker(HairColor(l), 0.08f);
    switch (l.hairStyle) {
        case Hair::Bob: {
            const Vec2 box[4] = {Pt(128 - 57, 78), Pt(128 + 57, 78), Pt(128 + 57, 174), Pt(128 - 57, 174)};
            Part(ink, [&] { ink.Rounded(box, 4, Px(36), c); });
            break;
        }
        case Hair::Long: {
            // Long hair falls behind the shoulders and swings a little with the body.
            const float swing = static_cast<float>(std::sin(sc.beats * kPi)) * 0.02f;
            // The swing is added to the lower corners alone, so the roots stay fixed on the head.
            // It is zero on whole beats and swaps sides every beat: +0.02 at beat 0.5 and -0.02 at
            // beat 1.5.
            const Vec2 box[4] = {Pt(128 - 58, 74), Pt(128 + 58, 74), Pt(128 + 62, 262) + Vec2{swing, 0},
                                 Pt(128 - 62, 262) + Vec2{swing, 0}};
            Part(ink, [&] { ink.Rounded(box, 4, Px(42), c); });
            break;
        }
        case Hair::Afro:
            Part(ink, [&] {
                ink.Circle(Pt(128, 100), Px(64), c);
                for (int k = 0; k < 10; ++k) {
                    const float a = static_cast<float>(k) / 10.0f * 2 * kPi;
                    // Portrait y points down, so a positive sine is below the centre. Puffs 2 and
                    // 3, at 72 and 108 degrees, have a sine of 0.95 and are skipped; the other
                    // eight are drawn.
                    if (std::sin(a) > 0.8f) continue;  // the puff under the chin stays hidden anyway
                    ink.Circle(Pt(128 + 60 * std::cos(a), 100 + 56 * std::sin(a)), Px(20), c);
                }
            });
            break;
        case Hair::Ponytail: {
            // The tail hangs from its tie and swings on the beat.
            const Vec2 root = Pt(128 + 34, 88);
            // Degrees, within a frame already turned by headAngle. Taking back 0.6 of that angle
            // makes the tail lag behind the head: with the head tilted 10 degrees on a whole beat,
            // the swing is -6, and the tail ends up tilted by 4.
            const float swing = static_cast<float>(std::sin(sc.beats * kPi)) * 14.0f - sc.s.headAngle * 0.6f;
            const Vec2 tip = root + Rot(Pt(128 + 66, 166) - root, swing);
            // Turned by the same angle as the tip, so the tail moves as one rigid piece. The
            // circle's radius of 17 px against the tail's half width of 13 makes the end bulge.
            const Vec2 end = root + Rot(Pt(128 + 64, 158) - root, swing);
            Part(ink, [&] {
                ink.Capsule(root, tip, Px(30), Px(26), c);
                ink.Circle(end, Px(17), c);
            });
            break;
        }
        case Hair::Spiky:
        case Hair::Buzz:
            break;
    }
}

void HeadShape(Ink& ink, const Scene& sc) {
    const Color skin = sc.look.skin;
    Part(ink, [&] {
        // The ears sit almost on the edge of the face, 45 px out, and are painted before it, so
        // the face hides their inner halves. Being in the same Part, they share its contour.
        ink.Circle(Pt(128 - 45, 126), Px(10), Darker(skin, 0.06f));
        ink.Circle(Pt(128 + 45, 126), Px(10), Darker(skin, 0.06f));
        ink.Ellipse({0, 0}, {DancerSkeleton::headRadiusX, kHeadRy}, skin);
    });
    // Light from above left.
    ink.Ellipse(Pt(128 - 10, 104), {Px(30), Px(30)}, Lighter(skin, 0.35f).WithAlpha(0.35f));
}

// Features are painted straight as fills without a contour, and must come after HeadShape, which
// would cover them. The grin also overwrites clipA and clipB.
void Face(Ink& ink, const Scene& sc) {
    if (ink.outline) return;
    const DancerLook& l = sc.look;
    const auto mood = sc.mood;
    // A blink every few seconds.
    const bool blink = std::fmod(sc.time + sc.blinkPhase, 3.7) > 3.59 && mood != DancerFigure::Mood::Grin;
    for (float side : {-1.0f, 1.0f}) {
        const Vec2 eye = Pt(128 + 17 * side, 124);
        if (mood == DancerFigure::Mood::Grin) {
            // Happy closed eyes.
            ink.Arc(eye + Vec2{0, -Px(2)}, {Px(6), Px(6)}, 20, 160, Px(3.2f), kInk, 5);
        } else if (blink) {
            // Reached during the last 0.11 s of each 3.7 s cycle (3.7 - 3.59). The grin is tested
            // first, as its eyes are closed already.
            ink.RawCapsule(eye + Vec2{-Px(5.5f), 0}, eye + Vec2{Px(5.5f), 0}, Px(2.8f), kInk);
        } else {
            // A little larger than the portraits', so they read at stage size.
            const float grow = mood == DancerFigure::Mood::Gasp ? 1.4f : 1.15f;
            ink.RawEllipse(eye, {Px(5.5f) * grow, Px(7.5f) * grow}, kInk);
            // The glint's offset isn't multiplied by side, so it sits at the upper right of both
            // eyes, as from a single light.
            ink.RawCircle(eye + Vec2{Px(1.8f), Px(2.5f)} * grow, Px(2.3f) * grow, Color{1, 1, 1, 0.95f});
        }
        // Brows: raised in a gasp, tipped up at the middle when sad.
        float lift = 0, tilt = 0;
        if (mood == DancerFigure::Mood::Gasp) lift = Px(4);
        if (mood == DancerFigure::Mood::Sad) tilt = Px(4);
        // y points up here. A sad brow has a tilt of 4 px, so its outer end drops 2 px and its
        // inner end rises 4; in a gasp both ends rise 4 px.
        const Vec2 outer = Pt(128 + 17 * side + 7 * side, 106) + Vec2{0, lift - tilt * 0.5f};
        const Vec2 inner = Pt(128 + 17 * side - 6 * side, 107.5f) + Vec2{0, lift + tilt};
        ink.RawCapsule(outer, inner, Px(4.4f), Darker(l.hair, 0.3f));
        ink.RawEllipse(Pt(128 + 28 * side, 141), {Px(7), Px(4.5f)}, Color::Hex(0xFF6F9F, 0.3f));
    }
    const Vec2 mouth = Pt(128, 132);
    switch (mood) {
        case DancerFigure::Mood::Happy:
            ink.Arc(mouth, {Px(14), Px(14)}, -145, -35, Px(3.5f), kMouth);
            break;
        case DancerFigure::Mood::Grin: {
            // An open smile: a half disc with a bit of tongue.
            EllipsePoints(mouth + Vec2{0, -Px(6)}, {Px(15), Px(13)}, 32, ink.clipA);
            // Keeps the half below the ellipse's centre, which leaves a flat upper lip.
            ClipHalfPlane(ink.clipA, {0, -1}, -(mouth.y - Px(6)), ink.clipB);
            ink.r.FillPolygon(ink.clipB, kMouth);
            ink.RawEllipse(mouth + Vec2{0, -Px(15)}, {Px(7), Px(3.5f)}, Color::Hex(0xFF7FA8));
            break;
        }
        case DancerFigure::Mood::Gasp:
            ink.RawEllipse(mouth + Vec2{0, -Px(9)}, {Px(6), Px(7.5f)}, kMouth);
            break;
        case DancerFigure::Mood::Sad:
            // The centre lies 22 px below the mouth point and the arc's top is 10 px above that,
            // so the frown peaks 12 px below the point.
            ink.Arc(mouth + Vec2{0, -Px(22)}, {Px(12), Px(10)}, 35, 145, Px(3.5f), kMouth);
            break;
    }
}

void FrontHair(Ink& ink, const Scene& sc) {
    const DancerLook& l = sc.look;
    const Color c = HairColor(l);
    // The hair cap is centred 6 px above the head's centre and is 4 px wider on each side, so it
    // reaches 4 px beyond the skull at the top. The cut height given in each case below sets the
    // hairline.
    const Vec2 capC = Pt(128, 112);
    const Vec2 capR{Px(49), Px(50)};
    switch (l.hairStyle) {
        case Hair::Bob:
            Part(ink, [&] {
                ink.EllipseAbove(capC, capR, Pt(0, 98).y, c);
                // Five circles 15 px apart with a radius of 12 overlap, which gives a scalloped
                // fringe down to y = 108, below the cap's cut at 98.
                for (int k = -2; k <= 2; ++k) ink.Circle(Pt(128 + 15.0f * k, 96), Px(12), c);
            });
            break;
        case Hair::Spiky: {
            const float tips[5][2] = {{-44, 56}, {-22, 36}, {2, 28}, {26, 36}, {46, 58}};
            Part(ink, [&] {
                for (int k = 0; k < 5; ++k) {
                    // Spike bases are 32 px wide but 20 px apart, so neighbours overlap by 12.
                    // They end at y = 88, above the cap's cut at 94, so the cap joins them into
                    // one mass.
                    const float bx = 128 - 40 + 20.0f * k;
                    // Must be filled inside the callback: the EllipseAbove that ends the outline
                    // pass overwrites clipA before the fill pass begins.
                    ink.clipA.assign({Pt(bx - 16, 88), Pt(128 + tips[k][0], tips[k][1]), Pt(bx + 16, 88)});
                    ink.Poly(ink.clipA, c);
                }
                ink.EllipseAbove(capC, capR, Pt(0, 94).y, c);
            });
            break;
        }
        case Hair::Long:
            Part(ink, [&] {
                ink.EllipseAbove(capC, capR, Pt(0, 96).y, c);
                ink.clipA.assign({Pt(128 - 46, 100), Pt(128 + 14, 74), Pt(128 - 6, 95)});
                ink.Poly(ink.clipA, c);
                ink.clipA.assign({Pt(128 + 14, 74), Pt(128 + 48, 104), Pt(128 - 6, 95)});
                ink.Poly(ink.clipA, c);
            });
            break;
        case Hair::Afro:
            Part(ink, [&] { ink.EllipseAbove(capC, capR, Pt(0, 88).y, c); });
            break;
        case Hair::Ponytail:
            Part(ink, [&] {
                ink.EllipseAbove(capC, capR, Pt(0, 98).y, c);
                ink.clipA.assign({Pt(128 - 44, 104), Pt(128 + 10, 72), Pt(128 - 6, 96)});
                ink.Poly(ink.clipA, c);
            });
            // A Part of its own, so that the tie gets a contour on top of the hair instead of
            // merging with it.
            Part(ink, [&] { ink.Circle(Pt(128 + 38, 90), Px(7), l.accent); });
            break;
        case Hair::Buzz:
            Part(ink, [&] { ink.EllipseAbove(Pt(128, 114), {Px(47), Px(51)}, Pt(0, 92).y, c); });
            break;
    }
    if (l.hairStyle != Hair::Buzz && l.hairStyle != Hair::Afro && !ink.outline)
        ink.Ellipse(Pt(128 - 8, 84), {Px(24), Px(7)}, Color{1, 1, 1, 0.16f});
}

// Runs after the hair in both views, so accessories lie on top of it. With `behind` set, the cap
// loses its peak, and shades and visor shrink to the strap round the back of the head.
void HeadAccessory(Ink& ink, const Scene& sc, bool behind) {
    const DancerLook& l = sc.look;
    const Color a = l.accent;
    switch (l.accessory) {
        case Accessory::Cap:
            Part(ink, [&] {
                ink.EllipseAbove(Pt(128, 98), {Px(52), Px(42)}, Pt(0, 97).y, a);
                // The band spans y 87 to 98 and so covers the dome's flat cut at 97.
                const Vec2 band[4] = {Pt(128 - 53, 87), Pt(128 + 53, 87), Pt(128 + 53, 98), Pt(128 - 53, 98)};
                ink.Rounded(band, 4, Px(5), Darker(a, 0.25f));
                if (!behind) ink.Ellipse(Pt(128 + 30, 98), {Px(46), Px(9)}, Darker(a, 0.15f));
                ink.Circle(Pt(128, 57), Px(5), Darker(a, 0.3f));
            });
            if (!ink.outline) ink.Ellipse(Pt(128 - 14, 70), {Px(16), Px(7)}, Color{1, 1, 1, 0.22f});
            break;
        case Accessory::Headphones: {
            const Color band = Color::Hex(0x2A2440);
            Part(ink, [&] {
                // The band is a chain of 12 capsules going from the right cup over the head,
                // peaking at y = 54, to the left cup. One Part for the whole chain keeps contours
                // from showing at the joints, and the cups are painted last to cover its ends.
                Vec2 prev = Pt(128 + 55, 116);
                for (int k = 1; k <= 12; ++k) {
                    const float t = static_cast<float>(k) / 12.0f * kPi;
                    const Vec2 p = Pt(128 + 55 * std::cos(t), 116 - 62 * std::sin(t));
                    ink.Capsule(prev, p, Px(8), band);
                    prev = p;
                }
                for (float side : {-1.0f, 1.0f}) {
                    const float x = 128 + 52 * side;
                    const Vec2 cup[4] = {Pt(x - 10, 102), Pt(x + 10, 102), Pt(x + 10, 144), Pt(x - 10, 144)};
                    ink.Rounded(cup, 4, Px(9), a);
                }
            });
            if (!ink.outline)
                for (float side : {-1.0f, 1.0f}) {
                    const float x = 128 + 52 * side;
                    ink.RawCapsule(Pt(x, 113), Pt(x, 133), Px(8), band.WithAlpha(0.6f));
                    ink.RawCapsule(Pt(x - 4 * side, 106), Pt(x - 4 * side, 114), Px(4), Lighter(a, 0.5f));
                }
            break;
        }
        case Accessory::Shades:
            if (behind) {
                Part(ink, [&] { ink.Capsule(Pt(128 - 46, 120), Pt(128 + 46, 120), Px(4), kLine); });
                break;
            }
            Part(ink, [&] {
                for (float side : {-1.0f, 1.0f}) {
                    // The left lens spans 95 to 125 and the right one 131 to 161, mirrored about
                    // 128. The bridge runs from 123 to 133 and so overlaps both.
                    const float x = side < 0 ? 128 - 32 : 128 + 4;
                    const Vec2 lens[4] = {Pt(x - 1, 113), Pt(x + 29, 113), Pt(x + 29, 132), Pt(x - 1, 132)};
                    ink.Rounded(lens, 4, Px(8), a);
                }
                ink.Capsule(Pt(128 - 5, 119), Pt(128 + 5, 119), Px(3.6f), a);
            });
            if (!ink.outline)
                for (float side : {-1.0f, 1.0f}) {
                    const float x = side < 0 ? 128 - 32 : 128 + 4;
                    const Vec2 lens[4] = {Pt(x + 1.5f, 115.5f), Pt(x + 26.5f, 115.5f), Pt(x + 26.5f, 129.5f),
                                          Pt(x + 1.5f, 129.5f)};
                    // The same lens shrunk by 2.5 px on each side, so a rim of the accent colour
                    // stays visible round the dark glass.
                    RoundedOutline(lens, 4, Px(6), 0, ink.inset, ink.scratch);
                    ink.r.FillPolygon(ink.scratch, Color::Hex(0x2A1858));
                    ink.RawCapsule(Pt(x + 6, 119), Pt(x + 14, 119), Px(3), Color{1, 1, 1, 0.55f});
                }
            break;
        case Accessory::Visor:
            if (behind) {
                Part(ink, [&] { ink.Capsule(Pt(128 - 48, 122), Pt(128 + 48, 122), Px(7), Darker(a, 0.3f)); });
                break;
            }
            Part(ink, [&] {
                const Vec2 band[4] = {Pt(128 - 51, 110), Pt(128 + 51, 110), Pt(128 + 51, 134),
                                      Pt(128 - 51, 134)};
                ink.Rounded(band, 4, Px(12), Lighter(a, 0.1f));
            });
            if (!ink.outline) {
                const Vec2 glass[4] = {Pt(128 - 47, 114), Pt(128 + 47, 114), Pt(128 + 47, 130),
                                       Pt(128 - 47, 130)};
                RoundedOutline(glass, 4, Px(8), 0, ink.inset, ink.scratch);
                ink.r.FillPolygon(ink.scratch, Darker(a, 0.35f).WithAlpha(0.55f));
                ink.RawCapsule(Pt(128 - 38, 117), Pt(128 + 18, 117), Px(4), Color{1, 1, 1, 0.6f});
                // Painted after the glass, so that its light also spills over the face and hair
                // around the visor.
                ink.r.DrawGlow(Pt(128, 122), Px(70), a.WithAlpha(0.25f));
            }
            break;
        case Accessory::Bow: {
            const float bx = 128 + 36, by = 72;
            Part(ink, [&] {
                ink.clipA.assign({Pt(bx - 2, by), Pt(bx - 23, by - 15), Pt(bx - 21, by + 15)});
                ink.Poly(ink.clipA, a);
                ink.clipA.assign({Pt(bx + 2, by), Pt(bx + 23, by - 15), Pt(bx + 21, by + 15)});
                ink.Poly(ink.clipA, a);
                ink.Circle(Pt(bx, by), Px(6.5f), Darker(a, 0.25f));
            });
            break;
        }
        // The scarf belongs to the body and is drawn by Scarf between torso and head, so the chin
        // overlaps it.
        case Accessory::Scarf:
        case Accessory::None:
            break;
    }
}

// Paints from back to front in the head's own turned frame and ends with Plain, so that later
// parts are back in body space. From behind the order changes: the back hair goes over the skull,
// and the face and front hair are left out.
void Head(Ink& ink, const Scene& sc) {
    const DancerSkeleton& s = sc.s;
    ink.Frame(s.head, s.headAngle);
    if (!s.fromBehind) {
        BackHair(ink, sc);
        HeadShape(ink, sc);
        Face(ink, sc);
        FrontHair(ink, sc);
        HeadAccessory(ink, sc, false);
    } else {
        // From behind the hair covers the head.
        Part(ink, [&] {
            ink.Circle(Pt(128 - 45, 126), Px(10), Darker(sc.look.skin, 0.06f));
            ink.Circle(Pt(128 + 45, 126), Px(10), Darker(sc.look.skin, 0.06f));
            ink.Ellipse({0, 0}, {DancerSkeleton::headRadiusX, kHeadRy}, sc.look.skin);
        });
        // A buzz cut is mixed with a quarter of the skin colour, so that the scalp seems to show
        // through.
        const Color hc =
            sc.look.hairStyle == Hair::Buzz ? Lerp(sc.look.hair, sc.look.skin, 0.25f) : sc.look.hair;
        Part(ink, [&] {
            if (sc.look.hairStyle == Hair::Buzz)
                ink.EllipseAbove({0, Px(2)}, {Px(47), Px(51)}, Pt(0, 150).y, hc);
            else
                ink.Ellipse({0, Px(4)}, {Px(50), Px(54)}, hc);
        });
        BackHair(ink, sc);
        HeadAccessory(ink, sc, true);
    }
    ink.Plain();
}

// ---- body -------------------------------------------------------------------------------

void Leg(Ink& ink, const Scene& sc, Vec2 hip, Vec2 knee, Vec2 ankle, float side) {
    const DancerLook& l = sc.look;
    Part(ink, [&] {
        // Thigh and shin are both 0.165 wide at the knee, so the joint has no step however far it
        // bends.
        ink.Capsule(hip, knee, 0.21f, 0.165f, l.bottom);
        ink.Capsule(knee, ankle, 0.165f, 0.125f, l.bottom);
        // side is -1 for the left leg and 1 for the right, so each shoe points 0.035 outwards from
        // its ankle.
        const Vec2 toe = ankle + Vec2{side * 0.035f, -0.045f};
        ink.Ellipse(toe, {0.12f, 0.07f}, l.shoes);
    });
    if (ink.outline) return;
    const Vec2 toe = ankle + Vec2{side * 0.035f, -0.045f};
    // Sole and a stripe in the accent colour.
    ink.RawCapsule(toe + Vec2{-0.1f, -0.04f}, toe + Vec2{0.1f, -0.04f}, 0.032f, Darker(l.shoes, 0.35f));
    ink.RawCapsule(toe + Vec2{-0.055f, 0.022f}, toe + Vec2{0.055f, 0.022f}, 0.024f, l.accent.WithAlpha(0.9f));
    // The light side of the leg.
    ink.RawCapsule(hip + (knee - hip) * 0.1f + Vec2{-side * 0.05f, 0}, knee + Vec2{-side * 0.035f, 0}, 0.035f,
                   Lighter(l.bottom, 0.25f).WithAlpha(0.25f));
}

void Torso(Ink& ink, const Scene& sc) {
    const DancerLook& l = sc.look;
    const DancerSkeleton& s = sc.s;
    // The clamp keeps an extreme build from pulling the shoulders far from the arms, whose joints
    // come from the skeleton and not from this width.
    const float sw =
        DancerSkeleton::shoulderHalfWidth * std::clamp(l.build, DancerLook::minBuild, DancerLook::maxBuild);
    auto chestPt = [&](float x, float y) { return s.chest + Rot({x, y}, s.chestAngle); };
    auto pelvisPt = [&](float x, float y) { return s.pelvis + Rot({x, y}, s.pelvisAngle); };

    // Hips in the outfit's bottom colour, under the shirt's hem.
    const Vec2 hips[4] = {pelvisPt(-0.2f, 0.16f), pelvisPt(0.2f, 0.16f), pelvisPt(0.215f, -0.1f),
                          pelvisPt(-0.215f, -0.1f)};
    Part(ink, [&] { ink.Rounded(hips, 4, 0.07f, l.bottom); });

    // The neck.
    Part(ink, [&] {
        // Both ends are meant to be hidden: the lower one by the shirt painted next, the upper one
        // by the head, whose lower edge lies further down than 0.17 from its centre.
        ink.Capsule(s.neck + Rot({0, -0.08f}, s.chestAngle), s.head + Rot({0, -0.17f}, s.headAngle), 0.12f,
                    0.11f, Darker(l.skin, 0.1f));
    });

    // The upper corners follow the chest and the lower ones the pelvis, so the shirt bends when
    // the two turn apart. Its hem at 0.07 overlaps the hips, which start at 0.16, so no gap opens
    // at the waist.
    const Vec2 shirt[4] = {chestPt(-sw - 0.03f, 0.07f), chestPt(sw + 0.03f, 0.07f), pelvisPt(0.19f, 0.07f),
                           pelvisPt(-0.19f, 0.07f)};
    Part(ink, [&] { ink.Rounded(shirt, 4, 0.085f, l.top); });
    if (ink.outline) return;
    std::vector<Vec2>& body = ink.body;
    // Repeats the shirt's fill outline, with the same radius and no growth, in a buffer that the
    // clipping below doesn't touch. Shade, stripe, hem and rim light are all cut from it, so they
    // stay within the shirt; a change to the radius above must be made here too.
    RoundedOutline(shirt, 4, 0.085f, 0, ink.inset, body);
    // Shade on the far side, a stripe of the accent across the chest, and the hem.
    const Vec2 across = Rot({1, 0}, s.chestAngle), up = Rot({0, 1}, s.chestAngle);
    ClipHalfPlane(body, across, Dot(s.chest, across) + sw * 0.62f, ink.clipB);
    ink.Detail(ink.clipB, Darker(l.top, 0.5f).WithAlpha(0.16f));
    // Two cuts leave the stripe: the first keeps what is above chest - 0.2, the second what is
    // below chest - 0.13, which makes a band 0.07 high that tilts with the chest.
    ClipHalfPlane(body, up, Dot(s.chest, up) - 0.2f, ink.clipA);
    ClipHalfPlane(ink.clipA, up * -1.0f, -(Dot(s.chest, up) - 0.13f), ink.clipB);
    ink.Detail(ink.clipB, l.accent);
    const Vec2 pup = Rot({0, 1}, s.pelvisAngle);
    // Measured along the pelvis's own up direction, as the shirt's lower corners are: the hem band
    // runs from 0.07 to 0.1 above the pelvis.
    ClipHalfPlane(body, pup * -1.0f, -(Dot(s.pelvis, pup) + 0.1f), ink.clipA);
    ink.Detail(ink.clipA, Darker(l.top, 0.3f).WithAlpha(0.5f));
    RimLight(ink.r, body, across, 0.05f, ink.clipB);
    // A round neckline.
    if (!s.fromBehind) {
        EllipsePoints(chestPt(0, 0.075f), {0.095f, 0.07f}, 28, ink.clipA);
        ClipHalfPlane(ink.clipA, up * -1.0f, -Dot(chestPt(0, 0.075f), up), ink.clipB);
        ink.r.FillPolygon(ink.clipB, Darker(l.top, 0.35f));
        // The same half ellipse, 0.02 smaller both ways and in skin colour, leaves a collar 0.02
        // wide.
        EllipsePoints(chestPt(0, 0.075f), {0.075f, 0.05f}, 28, ink.clipA);
        ClipHalfPlane(ink.clipA, up * -1.0f, -Dot(chestPt(0, 0.075f), up), ink.clipB);
        ink.r.FillPolygon(ink.clipB, Darker(l.skin, 0.1f));
    }
}

void Scarf(Ink& ink, const Scene& sc) {
    if (sc.look.accessory != Accessory::Scarf) return;
    const DancerSkeleton& s = sc.s;
    const Color a = sc.look.accent;
    auto chestPt = [&](float x, float y) { return s.chest + Rot({x, y}, s.chestAngle); };
    const float swing = static_cast<float>(std::sin(sc.beats * kPi)) * 0.03f;
    Part(ink, [&] {
        // Just the lower end swings, by up to 0.03 either way. The wrap painted after it hides the
        // fixed upper end.
        ink.Capsule(chestPt(0.09f, 0.02f), chestPt(0.14f + swing, -0.27f), 0.1f, 0.085f, Darker(a, 0.2f));
        const Vec2 wrap[4] = {chestPt(-0.2f, 0.2f), chestPt(0.2f, 0.2f), chestPt(0.2f, 0.03f),
                              chestPt(-0.2f, 0.03f)};
        ink.Rounded(wrap, 4, 0.08f, a);
    });
    if (!ink.outline)
        ink.RawCapsule(chestPt(-0.15f, 0.115f), chestPt(0.15f, 0.115f), 0.012f,
                       Darker(a, 0.3f).WithAlpha(0.7f));
}

void Arm(Ink& ink, const Scene& sc, Vec2 shoulder, Vec2 elbow, Vec2 hand) {
    const DancerLook& l = sc.look;
    // Zero when hand and elbow coincide, in which case the palm is simply centred on the hand.
    const Vec2 fore = Normalized(hand - elbow);
    const Vec2 palm = hand + fore * 0.02f;
    const Vec2 sleeveEnd = shoulder + (elbow - shoulder) * 0.5f;
    Part(ink, [&] {
        ink.Capsule(shoulder, elbow, 0.145f, 0.125f, l.skin);
        ink.Capsule(elbow, hand, 0.125f, 0.105f, l.skin);
        ink.Circle(palm, 0.072f, l.skin);
        // Last in the Part, so the sleeve covers the skin of the upper arm down to halfway. It
        // shares the arm's contour, so no dark line appears at the cuff.
        ink.Capsule(shoulder, sleeveEnd, 0.175f, 0.16f, l.top);
    });
    if (ink.outline) return;
    // A band of the accent colour round the sleeve, short of its rounded end.
    const Vec2 along = Normalized(elbow - shoulder);
    // Half the band's width. The sleeve narrows from 0.0875 to 0.08 each side and is still about
    // 0.081 where the band ends, so the band doesn't stick out.
    const Vec2 across{-along.y * 0.081f, along.x * 0.081f};
    const Vec2 b0 = shoulder + (sleeveEnd - shoulder) * 0.62f, b1 = shoulder + (sleeveEnd - shoulder) * 0.86f;
    ink.clipA.assign({b0 - across, b1 - across, b1 + across, b0 + across});
    ink.r.FillPolygon(ink.clipA, l.accent);
    ink.RawCapsule(elbow + (hand - elbow) * 0.2f, hand, 0.03f, Lighter(l.skin, 0.3f).WithAlpha(0.3f));
}

}  // namespace

void DancerFigure::Awake() {
    animator = node->Get<Animator>();
    tempo = node->Get<DancerTempo>();
    // Decides how Solve gets the pose: through the bound channels if this succeeds, otherwise by
    // reading the node on every call.
    bound = DancerPose::Bind(*node, channels);
}

// Without a tempo component the beat is counted from game time, and without a node it stays at 0,
// so a figure outside a scene can still be drawn, standing still.
double DancerFigure::Beats() const {
    if (tempo) return tempo->Beats();
    return node ? GetEngine().time.time / DancerTempo::beatSeconds : 0.0;
}

// Looks the animator up again if Awake hasn't stored one. The state names are compared exactly,
// and any other name gives Happy, so renaming a state in the animator quietly loses its
// expression.
DancerFigure::Mood DancerFigure::CurrentMood() const {
    const Animator* a = animator ? animator : (node ? node->Get<Animator>() : nullptr);
    if (!a) return Mood::Happy;
    const std::string& st = a->CurrentState();
    if (st == "Wrong") return Mood::Gasp;
    if (st == "Win") return Mood::Grin;
    if (st == "Lose") return Mood::Sad;
    return Mood::Happy;
}

DancerSkeleton DancerFigure::Solve() const {
    // The rest pose remains when there are neither bound channels nor a node.
    DancerPose pose = DancerPose::Rest();
    if (bound)
        pose.ReadFrom(channels);
    else if (node)
        pose = DancerPose::Read(*node);
    return DancerSkeleton::Solve(pose, look, Beats());
}

void DancerFigure::Draw(Renderer& renderer, const Camera& camera) {
    const Camera::WorldTransform wt = Camera::TransformOf(*node);
    // Three points define the whole map: the origin and the ends of both unit axes. If they land
    // at (400, 600), (500, 600) and (400, 500), the x axis becomes (100, 0), the y axis (0, -100)
    // and the translation (400, 600).
    const Vec2 o = wt.toWorld.Apply({0, 0}), ex = wt.toWorld.Apply({1, 0}), ey = wt.toWorld.Apply({0, 1});
    const float z = wt.position.z;
    const Vec2 p0 = camera.WorldToScreen({o.x, o.y, z});
    const Vec2 px = camera.WorldToScreen({ex.x, ex.y, z});
    const Vec2 py = camera.WorldToScreen({ey.x, ey.y, z});
    DrawWith(renderer, Affine2{px.x - p0.x, px.y - p0.y, py.x - p0.x, py.y - p0.y, p0.x, p0.y});
}

void DancerFigure::DrawWith(Renderer& renderer, const Affine2& toCanvas) {
    const DancerSkeleton s = Solve();
    // Put back at the very end, since Frame and Plain overwrite the renderer's transform
    // throughout; an early return in between would leave it changed for whatever is drawn next.
    const Affine2 saved = renderer.Transform();
    Ink ink(renderer, scratch, clipA, clipB, inset, body, shape, outlineWidth);
    // The root of the area scale is the mean length scale. Axes of (100, 0) and (0, -100) have a
    // determinant of -10000, hence the absolute value, which gives 100 canvas pixels a unit before
    // the view's own scale.
    ink.pixelsPerUnit = renderer.View().scale * std::sqrt(std::fabs(toCanvas.Determinant()));
    // Spreads dancers over seven blink offsets, from 0 to 3.18 s, all within the 3.7 s cycle: a
    // node with id 10 gets 3 * 0.53 = 1.59 s. The id keeps the offset the same from frame to
    // frame.
    const double blinkPhase = node ? static_cast<double>(node->Id() % 7) * 0.53 : 0.0;
    const Scene sc{look, s, CurrentMood(), Beats(), node ? GetEngine().time.time : 0.0, blinkPhase};

    if (mark.a > 0) {
        // A band of the mark's colour: its ellipse, and the stage's dark inside it.
        ink.base = toCanvas;
        ink.Plain();
        // On the floor at y = 0, following the pelvis sideways by 0.6 of its offset, as the shadow
        // does, so the two stay lined up.
        const Vec2 at{s.pelvis.x * 0.6f, 0.0f};
        ink.RawEllipse(at, {0.68f, 0.13f}, mark);
        ink.RawEllipse(at, {0.58f, 0.095f}, Color{0.08f, 0.04f, 0.18f, mark.a});
    }
    if (shadow) {
        ink.base = toCanvas;
        ink.Plain();
        // Measured at the lower ankle, so raising one leg doesn't change the shadow; both feet
        // must leave the floor.
        const float lift = std::max(0.0f, std::min(s.ankleL.y, s.ankleR.y) - DancerSkeleton::ankleHeight);
        // The shadow shrinks and fades as the dancer rises: a lift of 0.2 gives 0.7, and from 0.4
        // upwards it stays at 0.4.
        const float k = std::clamp(1 - lift * 1.5f, 0.4f, 1.0f);
        ink.RawEllipse({s.pelvis.x * 0.6f, 0.0f}, {0.5f * k, 0.085f * k},
                       Color{0.02f, 0.0f, 0.08f, 0.45f * k});
    }
    // A faint halo in the dancer's accent colour lifts the figure off the dark stage.
    renderer.DrawGlow({s.chest.x, s.chest.y - 0.15f}, 1.25f, look.accent.WithAlpha(0.10f));
    // Facing: squeeze (and mirror from behind) about the body's centre line.
    const float cx = s.pelvis.x;
    // Maps x to cx + facingScale * (x - cx), so the centre line stays put. With cx = 0.1, a point
    // at 0.3 goes to 0.2 at a scale of 0.5 and to -0.1 at a scale of -1. The mark and shadow were
    // drawn without it, so they keep their width during a turn.
    ink.base = toCanvas * Affine2{s.facingScale, 0, 0, 1, cx - s.facingScale * cx, 0};
    ink.Plain();

    // Seen from behind, the arms are painted first and the body covers them; seen from the front,
    // they are painted last, over torso and head.
    if (s.fromBehind) {
        Arm(ink, sc, s.shoulderL, s.elbowL, s.handL);
        Arm(ink, sc, s.shoulderR, s.elbowR, s.handR);
    }
    if (!s.fromBehind && look.hairStyle == Hair::Long) {
        // Long hair hangs behind the back: draw it before the body.
        ink.Frame(s.head, s.headAngle);
        BackHair(ink, sc);
        ink.Plain();
    }
    Leg(ink, sc, s.hipL, s.kneeL, s.ankleL, -1);
    Leg(ink, sc, s.hipR, s.kneeR, s.ankleR, 1);
    Torso(ink, sc);
    Scarf(ink, sc);
    // Repeats the front branch of Head without BackHair, so a change to the order of layers there
    // has to be made here as well.
    if (!s.fromBehind && look.hairStyle == Hair::Long) {
        // Already drawn behind the body; the head must not draw it again over the shoulders.
        ink.Frame(s.head, s.headAngle);
        HeadShape(ink, sc);
        Face(ink, sc);
        FrontHair(ink, sc);
        HeadAccessory(ink, sc, false);
        ink.Plain();
    } else {
        Head(ink, sc);
    }
    if (!s.fromBehind) {
        Arm(ink, sc, s.shoulderL, s.elbowL, s.handL);
        Arm(ink, sc, s.shoulderR, s.elbowR, s.handR);
    }
    renderer.SetTransform(saved);
}

}  // namespace bs
