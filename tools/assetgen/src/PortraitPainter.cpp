/*
 * Paints a dancer's bust as stacked vector fills on a square canvas. Paint lays down the card,
 * clips to it and calls the helpers from back to front: back hair, body, head, front hair,
 * accessory. That order is what hides the joins, since later fills cover earlier ones. BackHair
 * and FrontHair are two halves of one hairstyle and must be changed together. Coordinates are
 * absolute pixels on a 256-pixel card with y pointing down, so changing the canvas size alone does
 * not scale the figure.
 */
#include "PortraitPainter.h"

#include <cmath>
#include <numbers>

#include "Palette.h"

namespace bs {

namespace {

constexpr float kCx = 128.0f;  // centre line of the figure
// The face spans x 83 to 173 and y 66 to 170. Eyes, hair and accessories use their own absolute
// numbers, so they do not follow a change made here.
constexpr float kHeadY = 118.0f, kHeadRx = 45.0f, kHeadRy = 52.0f;

using Hair = DancerLook::Hair;
using Accessory = DancerLook::Accessory;

// Above the horizontal line at y.
Shape Above(float y) {
    // The sign of the third argument picks the side that is kept; Below differs in nothing else.
    return Shape::HalfPlane(0, y, -1, 0);
}
Shape Below(float y) {
    return Shape::HalfPlane(0, y, 1, 0);
}

bs::Paint HairPaint(const DancerLook& l) {
    // The gradient is fixed to the canvas rather than to a shape, so back and front hair have the
    // same shade at the same height and meet without a seam.
    return Paint::Linear(0, 40, l.hair.Lighter(0.18f), 0, 200, l.hair.Darker(0.2f));
}

void BackHair(Canvas& c, const DancerLook& l) {
    const bs::Paint paint = HairPaint(l);
    switch (l.hairStyle) {
        case Hair::Bob:
            c.Fill(Shape::RoundRect(kCx - 57, 78, 114, 96, 36), paint);
            break;
        case Hair::Long:
            c.Fill(Shape::RoundRect(kCx - 58, 74, 116, 178, 46), paint);
            break;
        case Hair::Afro: {
            Shape cloud = Shape::Circle(kCx, 100, 64);
            // Ten circles of radius 20, 36 degrees apart, give the cloud its bumpy outline; the
            // first sits at (188, 100).
            for (int k = 0; k < 10; ++k) {
                const float a = float(k) / 10.0f * 2.0f * std::numbers::pi_v<float>;
                cloud = cloud.Union(Shape::Circle(kCx + 60 * std::cos(a), 100 + 56 * std::sin(a), 20));
            }
            // The lowest lobes would reach about y 173; the cut ends the hair level with the chin
            // at 170.
            c.Fill(cloud.Intersect(Above(170)), paint);
            break;
        }
        case Hair::Ponytail:
            // The tail starts behind the head, which later covers its upper end, and the extra
            // circle thickens its tip.
            c.Fill(Shape::Capsule(kCx + 30, 84, kCx + 66, 166, 16).Union(Shape::Circle(kCx + 64, 158, 17)),
                   paint);
            break;
        // These two styles show nothing behind the head, so FrontHair draws them whole.
        case Hair::Spiky:
        case Hair::Buzz:
            break;
    }
}

void FrontHair(Canvas& c, const DancerLook& l) {
    const bs::Paint paint = HairPaint(l);
    // The cap reaches 4 px beyond the face at the top and sides. The styles below cut it at their
    // own hairline.
    const Shape cap = Shape::Ellipse(kCx, 112, 49, 50);
    switch (l.hairStyle) {
        case Hair::Bob: {
            // Five circles centred at y 96 reach down to 108, which turns the straight cut at 98
            // into a scalloped edge.
            Shape fringe = cap.Intersect(Above(98));
            for (int k = -2; k <= 2; ++k)
                fringe = fringe.Union(Shape::Circle(kCx + 15.0f * float(k), 96, 12));
            c.Fill(fringe.Intersect(cap.Offset(2)), paint);
            break;
        }
        case Hair::Spiky: {
            Shape spikes = cap.Intersect(Above(94));
            // Tip x is an offset from the centre line, while y is an absolute canvas position.
            const float tips[5][2] = {{-44, 56}, {-22, 36}, {2, 28}, {26, 36}, {46, 58}};
            for (int k = 0; k < 5; ++k) {
                // Base centres run from 88 to 168 in steps of 20, and the bases are 32 wide, so
                // neighbours overlap by 12 and leave no gap. The first spike is (72, 86), (84,
                // 56), (104, 86).
                const float bx = kCx - 40 + 20.0f * float(k);
                spikes = spikes.Union(
                    Shape::Polygon({{bx - 16, 86}, {kCx + tips[k][0], tips[k][1]}, {bx + 16, 86}}).Offset(2));
            }
            c.Fill(spikes, paint);
            break;
        }
        case Hair::Long: {
            const Shape sweep =
                Shape::Polygon({{kCx - 46, 100}, {kCx + 14, 74}, {kCx + 48, 104}, {kCx - 6, 94}});
            c.Fill(cap.Intersect(Above(96)).Union(sweep.Offset(3)), paint);
            break;
        }
        case Hair::Afro:
            c.Fill(cap.Intersect(Above(88)), paint);
            break;
        case Hair::Ponytail:
            c.Fill(cap.Intersect(Above(98)).Union(
                       Shape::Polygon({{kCx - 44, 104}, {kCx + 10, 72}, {kCx - 6, 96}})),
                   paint);
            // The hair band comes after the cap so that it lies on top, near where the tail leaves
            // the head.
            c.Fill(Shape::Circle(kCx + 38, 90, 7), l.accent);
            break;
        case Hair::Buzz:
            c.Fill(Shape::Ellipse(kCx, 114, 47, 51).Intersect(Above(92)), paint, 0.9f);
            break;
    }
    // A soft shine across the top of the hair.
    if (l.hairStyle != Hair::Buzz && l.hairStyle != Hair::Afro)
        c.Fill(Shape::Ellipse(kCx - 8, 82, 26, 8).Rotate(-12, kCx - 8, 82), Color{1, 1, 1, 0.16f});
}

void Body(Canvas& c, const DancerLook& l) {
    // The build widens the torso but not the neck or neckline. At build 1 the shoulders span x 64
    // to 192.
    const float sw = 64.0f * l.build;  // half the shoulder width
    // The neck first, so the shoulders overlap its base.
    c.Fill(Shape::RoundRect(kCx - 15, 150, 30, 56, 12), l.skin.Darker(0.1f));
    c.Fill(Shape::Ellipse(kCx, 160, 16, 8), l.skin.Darker(0.25f), 0.5f);
    // The second rectangle is 8 px wider on both sides from y 226 to suggest the upper arms. Both
    // run past y 256, so their lower corners stay off the canvas.
    const Shape torso = Shape::RoundRect(kCx - sw, 196, 2 * sw, 120, 46)
                            .Union(Shape::RoundRect(kCx - sw - 8, 226, 2 * sw + 16, 90, 30));
    c.Fill(torso, Paint::Linear(0, 196, l.top.Lighter(0.15f), 0, 256, l.top.Darker(0.25f)));
    // A round neckline, a stripe of the accent colour and the waistband of the outfit's bottom.
    const Shape neckline = Shape::Ellipse(kCx, 196, 19, 13).Intersect(Below(196));
    // The larger shape goes first; the skin-coloured opening then covers its middle and leaves a
    // 3.5 px collar.
    c.Fill(neckline.Offset(3.5f).Intersect(Below(196)), l.top.Darker(0.3f));
    c.Fill(neckline, l.skin.Darker(0.1f));
    // The stripe climbs 14 px from left to right; intersecting it with the torso keeps it on the
    // garment at any build.
    c.Fill(torso.Intersect(Shape::Polygon({{0, 228}, {256, 214}, {256, 226}, {0, 240}})), l.accent);
    c.Fill(torso.Intersect(Below(248)), l.bottom);
}

void Head(Canvas& c, const DancerLook& l) {
    // Ears come before the face, which covers their inner halves.
    c.Fill(Shape::Circle(kCx - kHeadRx, 126, 10).Union(Shape::Circle(kCx + kHeadRx, 126, 10)),
           l.skin.Darker(0.06f));
    c.Fill(Shape::Ellipse(kCx, kHeadY, kHeadRx, kHeadRy),
           Paint::Radial(kCx - 14, 98, 80, l.skin.Lighter(0.1f), l.skin.Darker(0.08f)));
    const Color ink = Color::Hex("#1B1030");
    // Multiplying by side mirrors a feature around the centre line. The eye glint is not
    // multiplied, so it sits to the right in both eyes, as from one light.
    for (float side : {-1.0f, 1.0f}) {
        const float ex = kCx + 17.0f * side;
        c.Fill(Shape::Ellipse(ex, 124, 5.5f, 7.5f), ink);
        c.Fill(Shape::Circle(ex + 1.8f, 121.5f, 2.0f), Color{1, 1, 1, 0.9f});
        c.Fill(Shape::Capsule(ex - 7 * side, 106, ex + 6 * side, 107.5f, 2.2f), l.hair.Darker(0.3f));
        c.Fill(Shape::Ellipse(kCx + 28.0f * side, 141, 7, 4.5f), Color::Hex("#FF6F9F", 0.3f));
    }
    c.Fill(Shape::Capsule(kCx, 128, kCx - 2, 135, 1.6f), l.skin.Darker(0.25f), 0.6f);
    // The smile is the bottom of a ring: of the circle around y 132 just the part below 140
    // remains.
    c.Fill(Shape::Circle(kCx, 132, 14).Stroke(3.5f).Intersect(Below(140)), Color::Hex("#7A2E4A"));
}

// Runs after the hair so that hats, bands and glasses lie over it. A value without a case here
// draws nothing.
void Accessorise(Canvas& c, const DancerLook& l) {
    const Color& a = l.accent;
    switch (l.accessory) {
        case Accessory::Cap:
            c.Fill(Shape::Ellipse(kCx, 98, 52, 42).Intersect(Above(96)),
                   Paint::Linear(0, 56, a.Lighter(0.2f), 0, 96, a));
            c.Fill(Shape::RoundRect(kCx - 52, 88, 104, 10, 5), a.Darker(0.25f));
            c.Fill(Shape::Ellipse(kCx + 30, 98, 46, 9), a.Darker(0.15f));
            c.Fill(Shape::Circle(kCx, 57, 5), a.Darker(0.3f));
            break;
        case Accessory::Headphones: {
            const Color band = Color::Hex("#2A2440");
            // The ring is cut at y 112, below the cups' top edge at 102, so the cups drawn next
            // hide its ends.
            c.Fill(Shape::Ellipse(kCx, 116, 55, 62).Stroke(8).Intersect(Above(112)), band);
            c.Fill(Shape::Ellipse(kCx, 116, 55, 62).Stroke(2).Intersect(Above(90)), a, 0.8f);
            for (float side : {-1.0f, 1.0f}) {
                const float x = kCx + 52.0f * side - 10.0f;
                c.Fill(Shape::RoundRect(x, 102, 20, 42, 9),
                       Paint::Linear(0, 102, a.Lighter(0.25f), 0, 144, a.Darker(0.2f)));
                c.Fill(Shape::RoundRect(x + 5, 110, 10, 26, 5), band, 0.6f);
            }
            break;
        }
        case Accessory::Shades:
            for (float side : {-1.0f, 1.0f}) {
                // The lenses span x 96 to 124 and 132 to 160, over the eyes at 111 and 145; the
                // bridge below fills the gap between them.
                const float x = side < 0 ? kCx - 32 : kCx + 4;
                const Shape lens = Shape::RoundRect(x, 114, 28, 17, 7);
                c.Fill(lens, Paint::Linear(0, 114, Color::Hex("#3A2270"), 0, 131, Palette::Outline()));
                c.Fill(lens.Stroke(2.5f), a);
                c.Fill(Shape::Capsule(x + 6, 118, x + 14, 118, 1.5f), Color{1, 1, 1, 0.55f});
            }
            c.Fill(Shape::Capsule(kCx - 4, 119, kCx + 4, 119, 1.8f), a);
            break;
        case Accessory::Scarf:
            // The hanging end goes first so the wrap covers where it begins.
            c.Fill(Shape::Capsule(kCx + 16, 188, kCx + 30, 236, 9), a.Darker(0.2f));
            c.Fill(Shape::RoundRect(kCx - 44, 172, 88, 28, 14),
                   Paint::Linear(0, 172, a.Lighter(0.15f), 0, 200, a));
            c.Fill(Shape::Capsule(kCx - 34, 184, kCx + 34, 184, 1.5f), a.Darker(0.3f), 0.7f);
            break;
        case Accessory::Visor: {
            const Shape band = Shape::RoundRect(kCx - 51, 110, 102, 24, 12);
            c.Fill(band, a.WithAlpha(0.8f));
            c.Fill(band.Stroke(2), a.Lighter(0.4f));
            c.Fill(Shape::Capsule(kCx - 38, 116, kCx + 18, 116, 2), Color{1, 1, 1, 0.6f});
            break;
        }
        case Accessory::Bow: {
            // Both loops taper towards this point, and the knot drawn last hides their tips.
            const float bx = kCx + 36, by = 72;
            c.Fill(Shape::Polygon({{bx - 2, by}, {bx - 22, by - 14}, {bx - 20, by + 14}}).Offset(3), a);
            c.Fill(Shape::Polygon({{bx + 2, by}, {bx + 22, by - 14}, {bx + 20, by + 14}}).Offset(3), a);
            c.Fill(Shape::Circle(bx, by, 6), a.Darker(0.25f));
            break;
        }
    }
}

}  // namespace

Canvas PortraitPainter::Paint(const DancerLook& look) {
    Canvas c(size, size);
    const Shape card = Shape::RoundRect(1, 1, 254, 254, 24);
    c.Fill(card, Paint::Linear(0, 0, Palette::BackgroundTop().WithAlpha(0.92f), 0, 256,
                               Palette::BackgroundBottom().WithAlpha(0.92f)));
    c.SetClip(card);
    // The glow is fully transparent 140 px from its centre, while the circle's rim is at least 152
    // px away, so no edge shows.
    c.Fill(Shape::Circle(kCx, 120, 160),
           Paint::Radial(kCx, 112, 140, look.accent.WithAlpha(0.5f), look.accent.WithAlpha(0.0f)));
    for (int k = 0; k < 3; ++k) {
        const float x = 30.0f + 70.0f * float(k);
        c.Fill(Shape::Polygon({{x, 0}, {x + 26, 0}, {x - 40, 256}, {x - 66, 256}}), Color{1, 1, 1, 0.035f});
    }
    BackHair(c, look);
    Body(c, look);
    Head(c, look);
    FrontHair(c, look);
    Accessorise(c, look);
    // The clip is lifted first because the 2 px border reaches the card's own edge, where clipping
    // could thin it.
    c.SetClip(std::nullopt);
    c.Fill(Shape::RoundRect(2, 2, 252, 252, 23).Stroke(2), Palette::GlassBorder());
    return c;
}

}  // namespace bs
