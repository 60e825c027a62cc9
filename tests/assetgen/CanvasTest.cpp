/*
 * Exercises drawing from single shapes up to finished picture files. The first tests fill shapes
 * on small canvases and read the pixels back, taking summed alpha as the painted area. The arrow
 * test measures whole pictures straight from UiPainter, with no file in between. The portrait test
 * takes the full path: it writes a small catalog to the temp folder, lets ContentGenerator turn it
 * into PNG files, and loads those through SDL_image.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>

#include "Canvas.h"
#include "ContentGenerator.h"
#include "ContentPaths.h"
#include "UiPainter.h"

namespace bs {
namespace {

// With an opaque fill, a pixel half inside the shape has alpha 0.5 and adds half a pixel, so the
// sum is the shape's area in pixels.
double Coverage(const Canvas& c) {
    double sum = 0.0;
    for (int y = 0; y < c.Height(); ++y)
        for (int x = 0; x < c.Width(); ++x) sum += c.At(x, y).a;
    return sum;
}

TEST(Canvas, AntiAliasedShapesCoverTheirArea) {
    struct Case {
        const char* name;
        Shape shape;
        double area;
    };
    const float pi = std::numbers::pi_v<float>;
    // The expected areas come from plain geometry. The round rect is 1500 less the four corners'
    // loss of (4 - pi) * 64, about 1445. The stroke of 4 straddles the radius of 20, so the ring
    // runs from 18 to 22.
    const Case cases[] = {
        {"circle", Shape::Circle(32.3f, 31.7f, 20), pi * 400},
        {"round rect", Shape::RoundRect(5, 9, 50, 30, 8), 50.0 * 30 - (4 - pi) * 64},
        {"triangle", Shape::Polygon({{4, 60}, {60, 60}, {32, 4}}), 0.5 * 56 * 56},
        {"rotated square", Shape::RoundRect(17, 17, 30, 30, 0).Rotate(45, 32, 32), 900},
        {"ring", Shape::Circle(32, 32, 20).Stroke(4), pi * (22 * 22 - 18 * 18)},
    };
    for (const Case& k : cases) {
        // A fresh canvas for each case, because coverage left from an earlier shape would add to
        // the sum.
        Canvas c(64, 64);
        c.Fill(k.shape, Color{1, 1, 1, 1});
        EXPECT_NEAR(Coverage(c), k.area, k.area * 0.01) << k.name;
    }
}

TEST(Canvas, EdgesArePartlyCoveredAndInsideIsSolid) {
    Canvas c(64, 64);
    // Along row 32 the edge falls near x = 11.5 and x = 52.5, in the middle of pixels 11 and 52,
    // so both are about half covered. A radius of 20 would end near pixel borders and leave no
    // clearly partial pixel to count.
    c.Fill(Shape::Circle(32, 32, 20.5f), Color{1, 1, 1, 1});
    EXPECT_FLOAT_EQ(c.At(32, 32).a, 1.0f);
    EXPECT_FLOAT_EQ(c.At(2, 2).a, 0.0f);
    int partial = 0;
    for (int x = 0; x < 64; ++x) {
        const float a = c.At(x, 32).a;
        if (a > 0.05f && a < 0.95f) ++partial;
    }
    EXPECT_EQ(partial, 2) << "one soft pixel on each side of the row";
}

TEST(Canvas, SourceOverBlending) {
    Canvas c(4, 4);
    const Shape all = Shape::RoundRect(0, 0, 4, 4, 0);
    c.Fill(all, Color{0, 0, 1, 1});
    c.Fill(all, Color{1, 0, 0, 0.5f});
    const Color p = c.At(1, 1);
    EXPECT_NEAR(p.r, 0.5f, 1e-5f);
    EXPECT_NEAR(p.b, 0.5f, 1e-5f);
    EXPECT_NEAR(p.a, 1.0f, 1e-5f);
    Canvas clear(4, 4);
    clear.Fill(all, Color{1, 0, 0, 0.5f});
    // Onto a transparent canvas alpha builds up as 0.5 + 0.5 * 0.5 = 0.75. Green supplies 0.5 of
    // that, and At returns colour not multiplied by alpha, hence 0.5 / 0.75.
    clear.Fill(all, Color{0, 1, 0, 0.5f});
    EXPECT_NEAR(clear.At(1, 1).a, 0.75f, 1e-5f);
    EXPECT_NEAR(clear.At(1, 1).g, 0.5f / 0.75f, 1e-5f);
}

TEST(Arrows, StayLightSoTheEnteredTintReadsGrey) {
    for (auto d : {UiPainter::Direction::Left, UiPainter::Direction::Up, UiPainter::Direction::Right,
                   UiPainter::Direction::Down}) {
        const Canvas c = UiPainter::Arrow(d);
        double luminance = 0.0, weight = 0.0;
        for (int y = 0; y < c.Height(); ++y)
            for (int x = 0; x < c.Width(); ++x) {
                const Color p = c.At(x, y);
                // Weighting by alpha keeps transparent pixels out of the mean; the same weight,
                // summed, gives the covered area checked below.
                luminance += (0.2126 * p.r + 0.7152 * p.g + 0.0722 * p.b) * p.a;
                weight += p.a;
            }
        EXPECT_GT(luminance / weight, 0.6) << int(d);
        EXPECT_GT(weight, 0.6 * c.Width() * c.Height()) << "the cell fills most of the picture";
    }
}

TEST(Portraits, EveryDancerOfACatalogGetsOne) {
    const auto root = std::filesystem::temp_directory_path() / "assetgen_portraits";
    // A fatal assertion leaves the test before the cleanup at its end, so old portraits are
    // cleared first and can't satisfy the checks.
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "src");
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // generator is built. One isOwned is a number and the other a string; both must load.
    std::ofstream(root / "src" / "characters.json") << R"({"list":[
      {"name":"A","id":"ann","isOwned":1,"look":{"skin":"#F2C7A5","hair":"#FF3CAC","hairStyle":"afro",
       "top":"#2BD2FF","bottom":"#1E1B4B","shoes":"#FFFFFF","accent":"#FFD23F","accessory":"bow","build":0.9}},
      {"name":"B","id":"bo","isOwned":"0","look":{"skin":"#5C3A24","hair":"#2A1A12","hairStyle":"buzz",
       "top":"#FFD23F","bottom":"#7A1E5C","shoes":"#2BD2FF","accent":"#FF3CAC","accessory":"cap","build":1.1}}]})";
    std::ofstream(root / "src" / "tracks.json") << R"({"list":[]})";
    ContentGenerator gen(root / "src", root / "out");
    gen.WritePortraits();
    ASSERT_EQ(gen.Entries().size(), 2u);
    for (const char* id : {"ann", "bo"}) {
        SCOPED_TRACE(id);
        const auto path = root / "out" / "pict" / (std::string("portrait_") + id + ".png");
        SDL_Surface* s = IMG_Load(path.string().c_str());
        ASSERT_NE(s, nullptr) << IMG_GetError();
        EXPECT_EQ(s->w, 256);
        EXPECT_EQ(s->h, 256);
        // RGBA32 puts the bytes in R, G, B, A order on any platform, which makes byte 3 the alpha.
        // Rows are stepped by pitch, since they may be padded.
        SDL_Surface* rgba = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGBA32, 0);
        const Uint8* centre = static_cast<const Uint8*>(rgba->pixels) + 128 * rgba->pitch + 128 * 4;
        EXPECT_EQ(centre[3], 255) << "the face is opaque";
        SDL_FreeSurface(rgba);
        SDL_FreeSurface(s);
    }
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace bs
