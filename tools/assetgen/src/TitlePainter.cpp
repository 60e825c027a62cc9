/*
 * Paints words and a logo by stacking text masks and shapes on a Canvas from back to front:
 * blurred glow, dark outline, then the coloured face. For a judgement the word is measured and
 * rendered first, since its ink width decides the canvas width; the logo has a fixed canvas and
 * centres its text on it. Both painters are const and share only the two fonts.
 */
#include "TitlePainter.h"

#include <stdexcept>

#include "Palette.h"

namespace bs {

// Logo draws its own text literals and does not read this constant, so a new name has to be
// changed there as well.
const char* const TitlePainter::studioName = "Nightmoth Studio";

namespace {

// Takes the mask by value and returns the moved copy, so one rendered mask can be reused. Render
// leaves its ink at (0, 0), which is why masks have to be placed before drawing.
Mask Placed(Mask m, int x, int y) {
    m.x = x;
    m.y = y;
    return m;
}

}  // namespace

const char* TitlePainter::JudgementWord(int k) {
    static const char* const words[judgementCount] = {"Perfect", "Great", "Good", "Cool", "Miss"};
    if (k < 0 || k >= judgementCount) throw std::out_of_range("no judgement " + std::to_string(k));
    return words[k];
}

Canvas TitlePainter::Judgement(int k) const {
    // Also checks k: a bad value throws here, before any drawing, so the default branch of the
    // switch below is reached for 4 only.
    const std::string word = JudgementWord(k);
    const bool miss = k == 4;
    const int outline = 3, edge = miss ? 3 : 0;
    // Leaves 150 - 2 * 19 = 112 pixels for the ink and a margin for the outline, which is up to 6
    // pixels wide, and its blurred glow.
    const int pad = 19;
    const int size = titleFont.SizeForInkHeight(word, judgementHeight - 2 * pad);
    const Mask fill = titleFont.Render(word, size);
    Canvas c(fill.width + 2 * pad, judgementHeight);
    // Centred by the height really rendered, which need not be exactly the height asked for.
    const int x = pad, y = (judgementHeight - fill.height) / 2;

    Color glow;
    Paint paint = Palette::White();
    switch (k) {
        case 0:
            paint =
                Paint::Linear(0, float(y), Palette::Gold(), 0, float(y + fill.height), Palette::Magenta());
            glow = Palette::Magenta();
            break;
        case 1:
            paint = Paint::Linear(0, float(y), Palette::Cyan().Lighter(0.35f), 0, float(y + fill.height),
                                  Palette::Cyan());
            glow = Palette::Cyan();
            break;
        case 2:
            paint = Paint::Linear(0, float(y), Palette::Lime().Lighter(0.35f), 0, float(y + fill.height),
                                  Palette::Lime());
            glow = Palette::Lime();
            break;
        case 3:
            paint = Paint::Linear(0, float(y), Palette::Violet().Lighter(0.35f), 0, float(y + fill.height),
                                  Palette::Violet());
            glow = Palette::Violet();
            break;
        default:
            paint = Palette::MissGrey();
            glow = Color::Hex("#FF3B4E");
            break;
    }
    const int around = outline + edge;
    // Growing the glyphs by some pixels also moves the trimmed mask's left and top edges out by as
    // many, so the offset is taken off again to keep both masks concentric. For "Great" the face
    // is at x 19 and the ring at 16; for "Miss" the ring is at 13.
    const Mask ring = Placed(titleFont.Render(word, size, around), x - around, y - around);
    c.Draw(ring.Blurred(5), glow, miss ? 0.35f : 0.55f);
    c.Draw(ring, Palette::Outline());
    // The red mask is grown by 3 and lies over a dark ring grown by 6, so 3 pixels of each stay
    // visible around the face.
    if (miss) c.Draw(Placed(titleFont.Render(word, size, edge), x - edge, y - edge), Color::Hex("#FF3B4E"));
    const Mask placed = Placed(fill, x, y);
    c.Draw(placed, paint);
    // A gloss over the upper part of the letters.
    c.Draw(placed, Paint::Linear(0, float(y), Color{1, 1, 1, 0.35f}, 0, float(y) + float(fill.height) * 0.5f,
                                 Color{1, 1, 1, 0.0f}));
    return c;
}

Canvas TitlePainter::Logo() const {
    Canvas c(768, 384);
    // The emblem's centre. Its parts are placed relative to this point, while the lettering below
    // uses fixed positions and does not move with it.
    const float cx = 384, cy = 118;
    // The emblem: a moth with neon wings.
    Shape wings = Shape::Ellipse(cx - 62, cy - 6, 66, 36)
                      .Rotate(-24, cx - 62, cy - 6)
                      .Union(Shape::Ellipse(cx + 62, cy - 6, 66, 36).Rotate(24, cx + 62, cy - 6))
                      .Union(Shape::Ellipse(cx - 40, cy + 40, 38, 26).Rotate(30, cx - 40, cy + 40))
                      .Union(Shape::Ellipse(cx + 40, cy + 40, 38, 26).Rotate(-30, cx + 40, cy + 40));
    c.Glow(wings, Palette::Cyan(), 18, 0.35f);
    c.Fill(wings, Paint::Linear(cx - 120, cy - 40, Palette::Magenta(), cx + 120, cy + 60, Palette::Violet()));
    // The edge is pulled in by half the stroke width, so the line stays inside the wings instead
    // of straddling their outline.
    c.Fill(wings.Offset(-1.5f).Stroke(3), Palette::Cyan());
    // Mirrors the wing spots and antennae about the centre line: the spots land at x 314 and 454.
    for (float side : {-1.0f, 1.0f}) {
        const float ex = cx + 70 * side, ey = cy - 10;
        c.Fill(Shape::Circle(ex, ey, 13), Palette::Gold());
        c.Fill(Shape::Circle(ex, ey, 6), Palette::Outline());
        c.Fill(Shape::Capsule(cx + 8 * side, cy - 50, cx + 34 * side, cy - 92, 2.5f), Palette::Cyan());
        c.Fill(Shape::Circle(cx + 35 * side, cy - 94, 5), Palette::Gold());
    }
    // Drawn after the antennae so that the head hides their lower ends: these start 10 pixels from
    // the head's centre, inside its radius of 12.
    const Shape body = Shape::Capsule(cx, cy - 34, cx, cy + 58, 11).Union(Shape::Circle(cx, cy - 44, 12));
    c.Fill(body, Palette::BackgroundTop());
    c.Fill(body.Stroke(3), Palette::Violet().Lighter(0.3f));

    // The name, then the word "studio" spaced out beneath it.
    const std::string name = "NIGHTMOTH";
    const int size = titleFont.SizeForInkHeight(name, 74);
    const Mask ink = titleFont.Render(name, size);
    const int x = 384 - ink.width / 2, y = 226;
    const Mask ring = Placed(titleFont.Render(name, size, 3), x - 3, y - 3);
    c.Draw(ring.Blurred(6), Palette::Magenta(), 0.5f);
    c.Draw(ring, Palette::Outline());
    // The gradient spans exactly the ink, so the first letter starts magenta and the last one ends
    // cyan at any text width.
    c.Draw(Placed(ink, x, y),
           Paint::Linear(float(x), 0, Palette::Magenta(), float(x + ink.width), 0, Palette::Cyan()));
    const std::string studio = "S T U D I O";
    // Sized to 24 pixels of ink, so from y 326 it ends near 350, inside the canvas height of 384.
    const Mask sub = bodyFont.Render(studio, bodyFont.SizeForInkHeight(studio, 24));
    c.Draw(Placed(sub, 384 - sub.width / 2, 326), Palette::Secondary());
    return c;
}

}  // namespace bs
