#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/render/DrawMasks.h"
#include "engine/render/DrawMesh.h"

using namespace bs;

namespace {

// Inside a convex polygon of either winding (on the edge counts).
bool Inside(const std::vector<Vec2>& poly, Vec2 p) {
    float sign = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2 a = poly[i], b = poly[(i + 1) % poly.size()];
        const float c = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        if (std::fabs(c) < 1e-6f) continue;
        if (sign == 0) sign = c;
        if ((c > 0) != (sign > 0)) return false;
    }
    return true;
}

float Area(const std::vector<Vec2>& poly) {
    float a = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2 p = poly[i], q = poly[(i + 1) % poly.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return std::fabs(a) * 0.5f;
}

struct Mask {
    const char* name;
    int w, h;
    std::function<int(int, int)> alpha;
};

// For every level, each texel brighter than the level lies inside the outline with the texel
// around it to spare (what bilinear filtering reads), the outline stays on the picture, and it
// is no larger than it needs be: a picture with clear margins is cut to well under its square.
TEST(DrawMasksOutlines, EveryTexelAboveTheLevelLiesInsideWithATexelToSpare) {
    const std::vector<uint32_t> glow = DrawMasks::Glow(64);
    const Mask masks[] = {
        {"glow", 64, 64, [&glow](int x, int y) { return static_cast<int>(glow[size_t(y) * 64 + x] >> 24); }},
        {"opaque square", 16, 16, [](int, int) { return 255; }},
        {"disc off centre with clear margins", 80, 40,
         [](int x, int y) {
             const float dx = x + 0.5f - 20, dy = y + 0.5f - 20;
             return std::sqrt(dx * dx + dy * dy) < 12 ? 255 : 0;
         }},
        {"one texel", 9, 7, [](int x, int y) { return x == 6 && y == 2 ? 200 : 0; }},
        {"faint everywhere", 12, 12, [](int, int) { return 3; }},
    };
    for (const Mask& m : masks) {
        const DrawMasks::Outlines o = DrawMasks::VisibleOutlines(m.w, m.h, m.alpha);
        ASSERT_TRUE(o.Ready()) << m.name;
        for (size_t k = 0; k < DrawMasks::kOutlineLevels.size(); ++k) {
            const int level = DrawMasks::kOutlineLevels[k];
            const std::vector<Vec2>& poly = o.byLevel[k];
            bool any = false;
            for (int y = 0; y < m.h; ++y)
                for (int x = 0; x < m.w; ++x) {
                    if (m.alpha(x, y) <= level) continue;
                    any = true;
                    ASSERT_GE(poly.size(), 3u) << m.name << " level " << level;
                    // The texel's box grown by one texel, kept on the picture.
                    for (float fy : {-1.0f, 2.0f})
                        for (float fx : {-1.0f, 2.0f}) {
                            const Vec2 p{std::clamp((x + fx) / m.w, 0.0f, 1.0f),
                                         std::clamp((y + fy) / m.h, 0.0f, 1.0f)};
                            ASSERT_TRUE(Inside(poly, p))
                                << m.name << " level " << level << " texel " << x << "," << y;
                        }
                }
            if (!any) {
                EXPECT_TRUE(poly.empty())
                    << m.name << " level " << level << ": nothing shows, nothing to draw";
            }
            for (const Vec2& p : poly) {
                EXPECT_GE(p.x, -1e-4f) << m.name;
                EXPECT_LE(p.x, 1 + 1e-4f) << m.name;
                EXPECT_GE(p.y, -1e-4f) << m.name;
                EXPECT_LE(p.y, 1 + 1e-4f) << m.name;
            }
        }
    }
    const auto disc = DrawMasks::VisibleOutlines(80, 40, masks[2].alpha);
    // The disc spans 26 of 80 columns (with the spare texels 28): a quarter of the square or so.
    EXPECT_LT(Area(disc.byLevel[0]), 0.3f);
    const auto g = DrawMasks::VisibleOutlines(64, 64, masks[0].alpha);
    // The glow's round falloff: its faint rim cut away, well inside the square's corners.
    EXPECT_LT(Area(g.byLevel[0]), 0.85f);
    EXPECT_LT(Area(g.byLevel[4]), Area(g.byLevel[0]));
}

// The level a draw may use: the faintest texel left outside, times the draw's alpha, must stay
// under one step, so nothing outside would have changed.
TEST(DrawMasksOutlines, ADrawsAlphaPicksTheLevelThatLeavesThePixelsOutsideAsTheyWere) {
    const DrawMasks::Outlines o = DrawMasks::VisibleOutlines(4, 4, [](int, int) { return 255; });
    struct Case {
        int alpha;
        int level;
    } cases[] = {{255, 0}, {128, 1}, {127, 2}, {100, 2}, {63, 4}, {20, 8}, {3, 64}, {0, 64}};
    for (const Case& c : cases) {
        const std::vector<Vec2>* chosen = o.For(c.alpha);
        ASSERT_NE(chosen, nullptr) << c.alpha;
        size_t k = 0;
        while (&o.byLevel[k] != chosen) ++k;
        EXPECT_EQ(DrawMasks::kOutlineLevels[k], c.level) << "alpha " << c.alpha;
    }
    EXPECT_EQ(DrawMasks::Outlines{}.For(255), nullptr) << "outlines not made yet: draw the whole quad";
}

// A quad cut to an outline lays the picture exactly as the whole quad does: each corner of the
// cut carries the texture coordinates the whole quad has at that point (after the whole quad's
// corners are put on whole pixels), and sits on the sixteenth-pixel grid.
TEST(DrawMeshOutlinedQuad, TheCutShowsThePictureWhereTheWholeQuadPutsIt) {
    // Touching the picture's edges, as a cone of light that starts at its top does.
    const std::vector<Vec2> outline =
        DrawMasks::Enclosing({{0.45f, 0}, {0.55f, 0}, {1, 0.95f}, {0.5f, 1}, {0, 0.95f}});
    struct Case {
        const char* name;
        Affine2 transform;
    } cases[] = {
        {"upright, off whole pixels", {1.5f, 0, 0, 1.25f, 10.3f, 7.7f}},
        {"turned", Affine2::About({50, 50}, 1.2f, 0.8f, 30)},
        {"mirrored", {-1, 0, 0, 1, 300.4f, 0}},
    };
    for (const Case& c : cases) {
        DrawMesh whole, cut;
        for (DrawMesh* m : {&whole, &cut}) {
            m->SetTransform(c.transform);
            m->SetPaint(DrawMesh::Paint::Flat({1, 1, 1, 1}));
        }
        whole.AddQuad(20, 30, 120, 90, 0, 0, 1, 1);
        cut.AddOutlinedQuad(20, 30, 120, 90, outline);
        ASSERT_EQ(whole.Vertices().size(), 4u) << c.name;
        ASSERT_EQ(cut.Vertices().size(), outline.size()) << c.name;
        EXPECT_EQ(cut.Indices().size(), 3 * (outline.size() - 2)) << c.name;
        // The whole quad's map from output pixels to texture coordinates.
        const auto& w = whole.Vertices();
        const Vec2 o{w[0].position.x, w[0].position.y};
        const Vec2 du{w[1].position.x - o.x, w[1].position.y - o.y},
            dv{w[3].position.x - o.x, w[3].position.y - o.y};
        const float det = du.x * dv.y - du.y * dv.x;
        for (const SDL_Vertex& v : cut.Vertices()) {
            const Vec2 q{v.position.x - o.x, v.position.y - o.y};
            EXPECT_NEAR(v.tex_coord.x, std::clamp((q.x * dv.y - q.y * dv.x) / det, 0.0f, 1.0f), 1e-5f)
                << c.name;
            EXPECT_NEAR(v.tex_coord.y, std::clamp((du.x * q.y - du.y * q.x) / det, 0.0f, 1.0f), 1e-5f)
                << c.name;
            // SDL refuses a whole geometry call with a coordinate outside 0..1.
            EXPECT_GE(v.tex_coord.x, 0.0f) << c.name;
            EXPECT_LE(v.tex_coord.x, 1.0f) << c.name;
            EXPECT_GE(v.tex_coord.y, 0.0f) << c.name;
            EXPECT_LE(v.tex_coord.y, 1.0f) << c.name;
            EXPECT_FLOAT_EQ(v.position.x * 16, std::round(v.position.x * 16)) << c.name;
            EXPECT_FLOAT_EQ(v.position.y * 16, std::round(v.position.y * 16)) << c.name;
        }
    }
    // Under a clip (a fill amount) the whole quad is drawn, clipped, as before.
    DrawMesh clipped;
    clipped.SetClip({{{0, 0}, {60, 0}, {60, 200}, {0, 200}}});
    clipped.AddOutlinedQuad(20, 30, 120, 90, outline);
    for (const SDL_Vertex& v : clipped.Vertices()) EXPECT_LE(v.position.x, 60.001f);
    EXPECT_FALSE(clipped.Empty());
}

}  // namespace
