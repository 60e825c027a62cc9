/*
 * Draws the interface images, each on a new Canvas of fixed size that is filled in layers from
 * back to front and returned. Solid forms come from combined shapes, while the glow and the
 * spotlight compute their alpha for each pixel in a paint function. The functions are independent
 * of each other and static, except the beat button, which needs the title font. Skins with an
 * inset constant keep their rounded corners within that inset, so that the middle can be
 * stretched.
 */
#include "UiPainter.h"

#include <algorithm>
#include <cmath>

#include "Palette.h"

namespace bs {

namespace {

// Keeps the part of the plane with smaller y, which is the upper side as y grows downwards.
// Intersecting a ring with it leaves an upper arc.
Shape Above(float y) {
    return Shape::HalfPlane(0, y, -1, 0);
}

// A canvas-wide shape for fills that only a paint shapes.
Shape Everything(const Canvas& c) {
    return Shape::RoundRect(0, 0, float(c.Width()), float(c.Height()), 0);
}

}  // namespace

// The switch has no default, so a compiler can warn when a new direction is not handled. The last
// return covers values outside the enum.
Color UiPainter::DirectionColor(Direction d) {
    switch (d) {
        case Direction::Left:
            return Palette::Magenta();
        case Direction::Up:
            return Palette::Cyan();
        case Direction::Right:
            return Palette::Lime();
        case Direction::Down:
            return Palette::Gold();
    }
    return Palette::White();
}

Canvas UiPainter::Arrow(Direction d) {
    Canvas c(128, 128);
    const Color base = DirectionColor(d);
    const Shape cell = Shape::RoundRect(6, 6, 116, 116, 24);
    c.Fill(cell, Paint::Linear(0, 6, base.Lighter(0.6f), 0, 122, base.Lighter(0.22f)));
    // The sheen ellipse reaches up to y 0 while the cell starts at 6, so without the clip it would
    // spill over the top edge.
    c.SetClip(cell);
    c.Fill(Shape::Ellipse(64, 22, 58, 22), Color{1, 1, 1, 0.25f});
    // The clip belongs to the canvas and would go on limiting the fills that follow.
    c.SetClip(std::nullopt);
    c.Fill(cell.Offset(-2.5f).Stroke(3), Color{1, 1, 1, 0.75f});

    // The polygon below points up, and angles turn clockwise on screen: at 90 degrees the tip at
    // (64, 26) moves to (102, 64), pointing right.
    const float angle = d == Direction::Up      ? 0.0f
                        : d == Direction::Right ? 90.0f
                        : d == Direction::Down  ? 180.0f
                                                : 270.0f;
    const Shape glyph =
        Shape::Polygon({{64, 26}, {97, 60}, {76, 60}, {76, 100}, {52, 100}, {52, 60}, {31, 60}})
            .Offset(3)
            .Rotate(angle, 64, 64);
    // Moved down after the rotation, so the shadow falls downwards for every direction. The
    // gradient of the face is likewise set in canvas coordinates, which keeps the light coming
    // from above.
    c.Fill(glyph.Offset(3.5f).Translate(0, 3), Palette::Outline(), 0.3f);
    c.Fill(glyph.Offset(3.5f), base.Darker(0.35f));
    c.Fill(glyph, Paint::Linear(0, 26, Palette::White(), 0, 104, base.Lighter(0.75f)));
    return c;
}

// The corner radius of 24 fits in the 32-pixel inset, leaving 96 - 64 = 32 pixels in the middle to
// stretch. A larger radius than the inset would distort the corners.
Canvas UiPainter::Panel() {
    Canvas c(panelSize, panelSize);
    const float s = float(panelSize);
    c.Fill(Shape::RoundRect(0, 0, s, s, 24), Palette::Glass());
    // The path lies 1 pixel inside and the stroke is 2 wide, so the border covers the outermost 2
    // pixels without being cut off by the canvas.
    c.Fill(Shape::RoundRect(1, 1, s - 2, s - 2, 23).Stroke(2), Palette::GlassBorder());
    return c;
}

// Same build as the panel at a smaller size: radius 16 within an inset of 24, with a 16-pixel
// middle.
Canvas UiPainter::Card() {
    Canvas c(cardSize, cardSize);
    const float s = float(cardSize);
    c.Fill(Shape::RoundRect(0, 0, s, s, 16), Palette::BackgroundBottom().WithAlpha(0.85f));
    c.Fill(Shape::RoundRect(1, 1, s - 2, s - 2, 15).Stroke(2), Palette::GlassBorder().WithAlpha(0.8f));
    return c;
}

Canvas UiPainter::ButtonRound() {
    Canvas c(130, 130);
    const Shape disc = Shape::Circle(65, 65, 62);
    c.Fill(disc, Paint::Radial(65, 50, 70, Palette::BackgroundBottom().WithAlpha(0.95f), Palette::Glass()));
    // A stroke of 3 around radius 60.5 spans 59 to 62, so its outer side meets the edge of the
    // disc.
    c.Fill(Shape::Circle(65, 65, 60.5f).Stroke(3), Palette::GlassBorder());
    c.Fill(Shape::Circle(65, 65, 56).Stroke(1.5f).Intersect(Above(60)), Color{1, 1, 1, 0.18f});
    return c;
}

Canvas UiPainter::ButtonWide() {
    Canvas c(wideWidth, wideHeight);
    const float w = float(wideWidth), h = float(wideHeight);
    // Starts 2 pixels in and has a radius of 28, so the corners end at 30, within wideInset.
    const Shape body = Shape::RoundRect(2, 2, w - 4, h - 4, 28);
    c.Fill(body,
           Paint::Linear(0, 0, Palette::Magenta(), 0, h, Palette::Magenta().Mix(Palette::Violet(), 0.6f)));
    // The gloss is a plain rectangle with square corners; the clip cuts it to the button's rounded
    // outline.
    c.SetClip(body);
    c.Fill(Shape::RoundRect(0, 0, w, h * 0.5f, 0),
           Paint::Linear(0, 0, Color{1, 1, 1, 0.22f}, 0, h * 0.5f, Color{1, 1, 1, 0.02f}));
    c.SetClip(std::nullopt);
    c.Fill(Shape::RoundRect(3, 3, w - 6, h - 6, 27).Stroke(2), Palette::Magenta().Lighter(0.5f));
    return c;
}

Canvas UiPainter::ButtonBeat() const {
    Canvas c(220, 220);
    c.Fill(Shape::Circle(110, 110, 106),
           Paint::Radial(92, 84, 130, Palette::Magenta().Lighter(0.2f), Color::Hex("#B8126F")));
    c.Fill(Shape::Circle(110, 110, 103).Stroke(4), Palette::Magenta().Lighter(0.55f));
    c.Fill(Shape::Ellipse(110, 62, 66, 30), Color{1, 1, 1, 0.2f});
    const Mask ink = titleFont.Render("BEAT", titleFont.SizeForInkHeight("BEAT", 46));
    Mask fill = ink;
    fill.x = 110 - ink.width / 2;
    fill.y = 110 - ink.height / 2;
    // Uses the same point size as the face and only grows the glyphs, so the letters line up once
    // the origin is moved by 3 pixels. Sizing the outlined text to 46 instead would give smaller
    // letters.
    Mask outline = titleFont.Render("BEAT", titleFont.SizeForInkHeight("BEAT", 46), 3);
    outline.x = fill.x - 3;
    outline.y = fill.y - 3;
    c.Draw(outline, Palette::Outline());
    c.Draw(fill, Palette::White());
    return c;
}

Canvas UiPainter::Coin() {
    Canvas c(64, 64);
    c.Fill(Shape::Circle(32, 32, 30),
           Paint::Linear(0, 2, Color::Hex("#FFE98A"), 0, 62, Color::Hex("#E09A00")));
    c.Fill(Shape::Circle(32, 32, 29).Stroke(2), Color::Hex("#9A6400"));
    c.Fill(Shape::Circle(32, 32, 23).Stroke(2), Color::Hex("#B87A00"), 0.8f);
    std::vector<Point> star;
    // Ten corners, 36 degrees apart, alternate between radius 15 and 6.5 and make a five-pointed
    // star. The start angle is minus a quarter turn, so corner 0 is the top tip at (32, 18).
    for (int k = 0; k < 10; ++k) {
        const float a = -1.5708f + float(k) * 3.14159265f / 5.0f;
        const float r = k % 2 == 0 ? 15.0f : 6.5f;
        star.push_back({32 + r * std::cos(a), 33 + r * std::sin(a)});
    }
    const Shape s = Shape::Polygon(star).Offset(0.8f);
    c.Fill(s.Translate(0, 1.5f), Color::Hex("#9A6400"), 0.6f);
    c.Fill(s, Color::Hex("#FFF6C4"));
    c.Fill(Shape::Ellipse(24, 16, 12, 5).Rotate(-30, 24, 16), Color{1, 1, 1, 0.45f});
    return c;
}

Canvas UiPainter::Padlock() {
    Canvas c(64, 64);
    // The arms stand at 32 - 12.5 = 19.5 and 32 + 12.5 = 44.5, right under the ends of the arc.
    // They start at y 24, above the cut at 26, so no gap shows, and their lower ends are hidden by
    // the body, which is drawn later.
    const Shape shackle = Shape::Circle(32, 24, 12.5f)
                              .Stroke(6)
                              .Intersect(Above(26))
                              .Union(Shape::Capsule(19.5f, 24, 19.5f, 32, 3))
                              .Union(Shape::Capsule(44.5f, 24, 44.5f, 32, 3));
    const Shape body = Shape::RoundRect(11, 28, 42, 32, 8);
    // Both dark rims go down before either metal fill; otherwise the rim of the body would darken
    // the foot of the shackle.
    c.Fill(shackle.Offset(2), Palette::Outline(), 0.7f);
    c.Fill(body.Offset(2), Palette::Outline(), 0.7f);
    c.Fill(shackle, Paint::Linear(0, 10, Color::Hex("#F2F0FA"), 0, 32, Palette::Secondary()));
    c.Fill(body, Paint::Linear(0, 28, Color::Hex("#F2F0FA"), 0, 60, Palette::Secondary()));
    c.Fill(Shape::Circle(32, 41, 4.5f).Union(Shape::Capsule(32, 41, 32, 50, 2.2f)), Palette::Outline());
    return c;
}

Canvas UiPainter::Glow() {
    Canvas c(128, 128);
    c.Fill(Everything(c), Paint([](float x, float y) {
               // Capped at 1 because the corners are about 90 pixels from the centre. Without the
               // cap the square below would rise again beyond the radius and light up the corners.
               const float r = std::min(1.0f, std::hypot(x - 64.0f, y - 64.0f) / 64.0f);
               const float a = (1.0f - r) * (1.0f - r);
               // A smooth curve over the squared falloff: 1 in the centre, about 0.16 at half the
               // radius and 0 at the rim, with no visible edge.
               return Color{1, 1, 1, a * a * (3.0f - 2.0f * a)};
           }));
    return c;
}

Canvas UiPainter::Spotlight() {
    Canvas c(256, 512);
    c.Fill(Everything(c), Paint([](float x, float y) {
               const float t = y / 512.0f;
               // Runs from 10 at the top to 126 at the bottom, just inside the half width of 128,
               // so the cone is not cut off at the sides.
               const float half = 10.0f + 116.0f * t;  // the cone widens downwards
               const float across = std::min(1.0f, std::fabs(x - 128.0f) / half);
               const float edge = 1.0f - across * across;
               // Fades out towards the bottom, while the second factor ramps up from 0.3 to 1 over
               // roughly the first 30 rows to soften the start. On the axis halfway down the alpha
               // is about 0.57 * 0.85 = 0.49.
               const float along = std::pow(1.0f - t, 0.8f) * std::min(1.0f, t * 12.0f + 0.3f);
               return Color{1, 1, 1, std::clamp(edge * along * 0.85f, 0.0f, 1.0f)};
           }));
    return c;
}

}  // namespace bs
