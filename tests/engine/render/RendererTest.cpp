#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Texture.h"
#include "engine/render/Camera.h"
#include "engine/render/FontCache.h"
#include "engine/render/ParticleEffect.h"
#include "engine/render/RendererSurface.h"
#include "engine/render/RendererView.h"
#include "engine/render/StageSprite.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectClip.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"

using namespace bs;

namespace {

struct Rgb {
    int r, g, b;
};
Rgb Split(uint32_t rgba) {
    return {static_cast<int>(rgba >> 24), static_cast<int>((rgba >> 16) & 0xFF),
            static_cast<int>((rgba >> 8) & 0xFF)};
}
::testing::AssertionResult Near(uint32_t actual, uint32_t expectedRgb, int tolerance = 2) {
    const Rgb a = Split(actual);
    const Rgb e{static_cast<int>(expectedRgb >> 16), static_cast<int>((expectedRgb >> 8) & 0xFF),
                static_cast<int>(expectedRgb & 0xFF)};
    if (std::abs(a.r - e.r) <= tolerance && std::abs(a.g - e.g) <= tolerance &&
        std::abs(a.b - e.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel " << a.r << "," << a.g << "," << a.b << " is not near "
                                         << e.r << "," << e.g << "," << e.b;
}

// One font cache for the whole file: opening the faces is the slow part.
FontCache& Fonts() {
    static FontCache fonts;
    return fonts;
}

class RendererTest : public ::testing::Test {
protected:
    Engine engine;
    RendererSurface frame{1920, 1080, Fonts()};

    // A node whose rectangle is given in canvas pixels from the top-left of its parent.
    Node* Box(Node* parent, Rect r) {
        Node* n = engine.CreateNode("box", parent);
        n->anchorMin = n->anchorMax = {0, 0};
        n->pivot = {0, 0};
        n->anchoredPosition = {r.x, r.y};
        n->size = {r.w, r.h};
        return n;
    }
    Image* Plain(Node* parent, Rect r, uint32_t rgb) {
        auto* img = Box(parent, r)->AddBehaviour<Image>();
        img->color = Color::Hex(rgb);
        return img;
    }
    uint32_t Render(int x, int y) {
        frame.Render(engine);
        return frame.PixelAt(x, y);
    }
};

TEST_F(RendererTest, PlainImageShowsItsColourOverTheGradientBackground) {
    Plain(nullptr, {800, 400, 200, 100}, 0xFF3CAC);
    frame.Render(engine);
    EXPECT_TRUE(Near(frame.PixelAt(900, 450), 0xFF3CAC, 0));
    EXPECT_TRUE(Near(frame.PixelAt(100, 0), 0x140A2E));
    EXPECT_TRUE(Near(frame.PixelAt(100, 1079), 0x2B1656));
    // Between the ends the gradient runs monotonically.
    const Rgb mid = Split(frame.PixelAt(100, 540));
    EXPECT_GT(mid.r, 0x14);
    EXPECT_LT(mid.r, 0x2B);
    // Outside the image, just left of its edge, the background shows.
    EXPECT_FALSE(Near(frame.PixelAt(798, 450), 0xFF3CAC, 40));
}

TEST_F(RendererTest, CanvasGroupOpacityMultipliesDownTheTree) {
    struct Case {
        float outer, inner;
        bool visible;
    };
    const Case cases[] = {{1, 1, true}, {0, 1, false}, {1, 0, false}, {0.5f, 0.5f, true}};
    for (const auto& c : cases) {
        Engine e;
        RendererSurface f(1920, 1080, Fonts());
        Node* outer = e.CreateNode("outer");
        RectLayout::Stretch(*outer);
        outer->AddBehaviour<CanvasGroup>()->alpha = c.outer;
        Node* inner = e.CreateNode("inner", outer);
        RectLayout::Stretch(*inner);
        inner->AddBehaviour<CanvasGroup>()->alpha = c.inner;
        Node* leaf = e.CreateNode("leaf", inner);
        leaf->anchorMin = leaf->anchorMax = {0, 0};
        leaf->pivot = {0, 0};
        leaf->anchoredPosition = {100, 100};
        leaf->size = {50, 50};
        leaf->AddBehaviour<Image>()->color = Color::Hex(0xFFFFFF);
        f.Render(e);
        const Rgb px = Split(f.PixelAt(125, 125));
        const Rgb bg = Split(f.PixelAt(300, 125));
        if (!c.visible) {
            EXPECT_EQ(px.r, bg.r) << c.outer << " x " << c.inner;
        } else if (c.outer * c.inner < 1) {
            // A quarter of white over the dark background.
            EXPECT_NEAR(px.r, bg.r + (255 - bg.r) / 4, 3);
        } else {
            EXPECT_EQ(px.r, 255);
        }
    }
}

TEST_F(RendererTest, InactiveNodesAndTheirChildrenAreNotDrawn) {
    Image* parent = Plain(nullptr, {100, 100, 300, 300}, 0x7CFF6B);
    Plain(parent->node, {100, 100, 50, 50}, 0xFF3CAC);
    EXPECT_TRUE(Near(Render(225, 225), 0xFF3CAC, 0));
    parent->node->SetActive(false);
    EXPECT_TRUE(Near(Render(225, 225), 0x140A2E, 20));
    parent->node->SetActive(true);
    parent->SetEnabled(false);  // a disabled graphic hides only itself
    EXPECT_TRUE(Near(Render(225, 225), 0xFF3CAC, 0));
    EXPECT_FALSE(Near(Render(150, 150), 0x7CFF6B, 40));
}

TEST_F(RendererTest, LaterSiblingsAndChildrenDrawOnTop) {
    Image* a = Plain(nullptr, {100, 100, 200, 200}, 0xFF0000);
    Plain(nullptr, {200, 200, 200, 200}, 0x0000FF);
    Plain(a->node, {20, 20, 40, 40}, 0x00FF00);
    frame.Render(engine);
    EXPECT_TRUE(Near(frame.PixelAt(250, 250), 0x0000FF, 0));
    EXPECT_TRUE(Near(frame.PixelAt(110, 110), 0xFF0000, 0));
    EXPECT_TRUE(Near(frame.PixelAt(140, 140), 0x00FF00, 0));
}

TEST_F(RendererTest, RoundedPanelHasSoftCornersAndAnInsideBorder) {
    Image* panel = Plain(nullptr, {400, 300, 400, 200}, 0x1A0F38);
    panel->cornerRadius = 24;
    panel->outlineWidth = 2;
    panel->outlineColor = Color::Hex(0x6C4BD8);
    frame.Render(engine);
    EXPECT_TRUE(Near(frame.PixelAt(600, 400), 0x1A0F38, 1));  // centre: the fill
    EXPECT_TRUE(Near(frame.PixelAt(600, 300), 0x6C4BD8, 1));  // first row: the border
    EXPECT_TRUE(Near(frame.PixelAt(600, 301), 0x6C4BD8, 1));
    EXPECT_TRUE(Near(frame.PixelAt(600, 303), 0x1A0F38, 1));                      // past the 2 px border
    EXPECT_TRUE(Near(frame.PixelAt(401, 301), frame.PixelAt(390, 301) >> 8, 1));  // the cut corner
    // Along the corner's diagonal, coverage ramps rather than steps.
    bool partial = false;
    for (int i = 0; i < 12; ++i) {
        const Rgb p = Split(frame.PixelAt(400 + i, 300 + i));
        const Rgb bg = Split(frame.PixelAt(390, 300 + i));
        if (p.b > bg.b + 10 && p.b < 0xD8 - 10) partial = true;
    }
    EXPECT_TRUE(partial);
}

TEST_F(RendererTest, FillAmountClipsFromItsOrigin) {
    struct Case {
        Image::FillMethod method;
        Image::FillOrigin origin;
        Vec2 shown, hidden;  // fractions of the rectangle
    };
    const Case cases[] = {
        {Image::FillMethod::Horizontal, Image::FillOrigin::Left, {0.25f, 0.5f}, {0.75f, 0.5f}},
        {Image::FillMethod::Horizontal, Image::FillOrigin::Right, {0.75f, 0.5f}, {0.25f, 0.5f}},
        {Image::FillMethod::Vertical, Image::FillOrigin::Bottom, {0.5f, 0.75f}, {0.5f, 0.25f}},
        {Image::FillMethod::Vertical, Image::FillOrigin::Top, {0.5f, 0.25f}, {0.5f, 0.75f}},
        // Clockwise from the top, half a turn covers the right half.
        {Image::FillMethod::Radial360, Image::FillOrigin::Top, {0.75f, 0.5f}, {0.25f, 0.5f}},
        {Image::FillMethod::Radial360, Image::FillOrigin::Bottom, {0.25f, 0.5f}, {0.75f, 0.5f}},
    };
    for (const auto& c : cases) {
        Engine e;
        RendererSurface f(1920, 1080, Fonts());
        Node* n = e.CreateNode("fill");
        n->anchorMin = n->anchorMax = {0, 0};
        n->pivot = {0, 0};
        n->anchoredPosition = {200, 200};
        n->size = {400, 400};
        auto* img = n->AddBehaviour<Image>();
        img->color = Color::Hex(0x7CFF6B);
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillAmount = 0.5f;
        f.Render(e);
        auto at = [&](Vec2 frac) {
            return f.PixelAt(200 + static_cast<int>(400 * frac.x), 200 + static_cast<int>(400 * frac.y));
        };
        EXPECT_TRUE(Near(at(c.shown), 0x7CFF6B, 0))
            << static_cast<int>(c.method) << "/" << static_cast<int>(c.origin);
        EXPECT_FALSE(Near(at(c.hidden), 0x7CFF6B, 60))
            << static_cast<int>(c.method) << "/" << static_cast<int>(c.origin);
    }
}

TEST_F(RendererTest, PicturesAreTintedAndScaledAboutThePivot) {
    Node* n = Box(nullptr, {800, 400, 200, 200});
    n->pivot = {0.5f, 0.5f};
    n->anchoredPosition = {900, 500};  // the same rectangle, pivot at its centre
    auto* img = n->AddBehaviour<Image>();
    img->picture = Texture::Solid(4, 4, 255, 255, 255, 255);
    img->color = Color::Hex(0x2BD2FF);
    n->scale = {0.5f, 0.5f, 1};
    frame.Render(engine);
    EXPECT_TRUE(Near(frame.PixelAt(900, 500), 0x2BD2FF, 0));
    EXPECT_TRUE(Near(frame.PixelAt(945, 545), 0x2BD2FF, 0));
    EXPECT_FALSE(Near(frame.PixelAt(960, 560), 0x2BD2FF, 60));  // outside the halved rectangle
}

TEST_F(RendererTest, NineSliceKeepsCornersAndOffsetScrollsTheTexture) {
    // 4x4: a one-pixel red frame around a green middle.
    auto framed = std::make_shared<Texture>(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) {
            const bool edge = x == 0 || y == 0 || x == 3 || y == 3;
            framed->SetPixel(x, y, edge ? 255 : 0, edge ? 0 : 255, 0, 255);
        }
    Image* sliced = Plain(nullptr, {100, 100, 200, 200}, 0xFFFFFF);
    sliced->picture = framed;
    sliced->border = {1, 1, 1, 1};
    Image* stretched = Plain(nullptr, {400, 100, 200, 200}, 0xFFFFFF);
    stretched->picture = framed;
    frame.Render(engine);
    EXPECT_TRUE(Near(frame.PixelAt(100, 200), 0xFF0000, 0));  // the frame keeps one pixel
    EXPECT_TRUE(Near(frame.PixelAt(105, 200), 0x00FF00, 0));
    EXPECT_TRUE(Near(frame.PixelAt(200, 200), 0x00FF00, 0));
    EXPECT_TRUE(Near(frame.PixelAt(405, 200), 0xFF0000, 0));  // stretched, it is 50 wide

    // 2x1: red | blue. Half a turn of offset swaps the halves; the picture repeats.
    Engine e;
    RendererSurface f(1920, 1080, Fonts());
    auto halves = std::make_shared<Texture>(2, 1);
    halves->SetPixel(0, 0, 255, 0, 0, 255);
    halves->SetPixel(1, 0, 0, 0, 255, 255);
    Node* n = e.CreateNode("scroll");
    n->anchorMin = n->anchorMax = n->pivot = {0, 0};
    n->anchoredPosition = {100, 100};
    n->size = {400, 100};
    auto* img = n->AddBehaviour<Image>();
    img->picture = halves;
    f.Render(e);
    EXPECT_TRUE(Near(f.PixelAt(150, 150), 0xFF0000, 0));
    EXPECT_TRUE(Near(f.PixelAt(450, 150), 0x0000FF, 0));
    img->textureOffset = {0.5f, 0};
    f.Render(e);
    EXPECT_TRUE(Near(f.PixelAt(150, 150), 0x0000FF, 0));
    EXPECT_TRUE(Near(f.PixelAt(450, 150), 0xFF0000, 0));
    img->textureOffset = {0, 0};
    img->textureScale = {2, 1};  // twice across: red, blue, red, blue
    f.Render(e);
    EXPECT_TRUE(Near(f.PixelAt(150, 150), 0xFF0000, 0));
    EXPECT_TRUE(Near(f.PixelAt(250, 150), 0x0000FF, 0));
    EXPECT_TRUE(Near(f.PixelAt(350, 150), 0xFF0000, 0));
    EXPECT_TRUE(Near(f.PixelAt(450, 150), 0x0000FF, 0));
}

TEST_F(RendererTest, PreserveAspectFitsThePictureInsideTheRectangle) {
    Image* img = Plain(nullptr, {100, 100, 400, 100}, 0xFFFFFF);
    img->picture = Texture::Solid(2, 2, 0, 255, 0, 255);
    img->preserveAspect = true;
    frame.Render(engine);
    EXPECT_TRUE(Near(frame.PixelAt(300, 150), 0x00FF00, 0));  // a 100x100 square in the middle
    EXPECT_FALSE(Near(frame.PixelAt(200, 150), 0x00FF00, 60));
    EXPECT_FALSE(Near(frame.PixelAt(400, 150), 0x00FF00, 60));
}

TEST_F(RendererTest, ARoundedPictureIsCutToItsRoundedShape) {
    Image* img = Plain(nullptr, {600, 300, 200, 200}, 0xFFFFFF);
    img->picture = Texture::Solid(2, 2, 0, 255, 0, 255);
    img->cornerRadius = 100;  // a circle
    frame.Render(engine);
    EXPECT_TRUE(Near(frame.PixelAt(700, 400), 0x00FF00, 0));    // the centre
    EXPECT_TRUE(Near(frame.PixelAt(700, 305), 0x00FF00, 0));    // just inside the top edge
    EXPECT_FALSE(Near(frame.PixelAt(610, 310), 0x00FF00, 60));  // the corner is cut away
    EXPECT_FALSE(Near(frame.PixelAt(790, 490), 0x00FF00, 60));
}

TEST_F(RendererTest, TextSitsWhereItsAlignmentPutsIt) {
    struct Case {
        Text::HAlign align;
        int minX, maxX;  // where the ink's centre must fall
    };
    const Case cases[] = {
        {Text::HAlign::Left, 100, 400}, {Text::HAlign::Center, 850, 1070}, {Text::HAlign::Right, 1520, 1820}};
    for (const auto& c : cases) {
        Engine e;
        RendererSurface f(1920, 1080, Fonts());
        Node* n = e.CreateNode("label");
        n->anchorMin = n->anchorMax = {0, 0};
        n->pivot = {0, 0};
        n->anchoredPosition = {100, 100};
        n->size = {1720, 200};
        auto* t = n->AddBehaviour<Text>();
        t->text = "BEAT";
        t->fontSize = 120;
        t->font = Text::FontFace::Title;
        t->hAlign = c.align;
        f.Render(e);
        long sumX = 0, count = 0;
        for (int y = 100; y < 300; y += 2)
            for (int x = 100; x < 1820; x += 2)
                if (Split(f.PixelAt(x, y)).g > 200) sumX += x, ++count;
        ASSERT_GT(count, 100) << static_cast<int>(c.align);
        const long centre = sumX / count;
        EXPECT_GE(centre, c.minX) << static_cast<int>(c.align);
        EXPECT_LE(centre, c.maxX) << static_cast<int>(c.align);
    }
}

TEST_F(RendererTest, TextOutlineIsDrawnBehindTheLetters) {
    Node* n = Box(nullptr, {100, 100, 800, 300});
    auto* t = n->AddBehaviour<Text>();
    t->text = "I";
    t->fontSize = 200;
    t->font = Text::FontFace::Title;
    t->color = Color::Hex(0xFFFFFF);
    frame.Render(engine);
    // Find the stroke of the I along the middle row, then look just outside it.
    int left = -1, right = -1;
    for (int x = 100; x < 900; ++x)
        if (Split(frame.PixelAt(x, 250)).r > 250) {
            if (left < 0) left = x;
            right = x;
        }
    ASSERT_GT(left, 0);
    const Rgb before = Split(frame.PixelAt(left - 3, 250));
    t->outlineWidth = 6;
    t->outlineColor = Color::Hex(0xFF0000);
    frame.Render(engine);
    EXPECT_EQ(Split(frame.PixelAt((left + right) / 2, 250)).g, 255);  // the fill is on top
    const Rgb after = Split(frame.PixelAt(left - 3, 250));
    EXPECT_GT(after.r, before.r + 150);
    EXPECT_LT(after.g, 40);
}

TEST_F(RendererTest, StageSpriteIsDrawnThroughTheCamera) {
    Node* stage = engine.CreateNode("Stage");
    auto* camera = stage->AddBehaviour<Camera>();
    Node* n = engine.CreateNode("spot", stage);
    n->position = camera->focus;
    n->size = {0.5f, 0.5f};
    auto* sprite = n->AddBehaviour<StageSprite>();
    sprite->color = Color::Hex(0xFFD23F);
    const Vec2 centre = camera->WorldToScreen(camera->focus);
    frame.Render(engine);
    EXPECT_TRUE(Near(frame.PixelAt(static_cast<int>(centre.x), static_cast<int>(centre.y)), 0xFFD23F, 0));
    const float halfPx = 0.25f * camera->PixelsPerUnitAt(camera->focus.z);
    EXPECT_TRUE(Near(frame.PixelAt(static_cast<int>(centre.x + halfPx - 3), static_cast<int>(centre.y)),
                     0xFFD23F, 0));
    EXPECT_FALSE(Near(frame.PixelAt(static_cast<int>(centre.x + halfPx + 3), static_cast<int>(centre.y)),
                      0xFFD23F, 60));
    // Interface drawn later covers the stage.
    Plain(nullptr, {centre.x - 5, centre.y - 5, 10, 10}, 0x0000FF);
    EXPECT_TRUE(Near(Render(static_cast<int>(centre.x), static_cast<int>(centre.y)), 0x0000FF, 0));
}

TEST_F(RendererTest, ParticlesGlowOnTheStageAndOnTheInterface) {
    ParticlePreset preset;
    preset.speedMin = preset.speedMax = 0;
    preset.lifetimeMin = preset.lifetimeMax = 10;
    preset.colors = {Color::Hex(0x2BD2FF)};
    preset.endTint = {1, 1, 1, 1};
    preset.rate = 0;

    Node* stage = engine.CreateNode("Stage");
    auto* camera = stage->AddBehaviour<Camera>();
    Node* spark = engine.CreateNode("spark", stage);
    spark->position = camera->focus;
    auto* onStage = spark->AddBehaviour<ParticleEffect>();
    preset.sizeMin = preset.sizeMax = 0.5f;  // world units
    onStage->SetPreset(preset);

    Node* badge = Box(nullptr, {200, 800, 100, 100});  // particles start at its pivot, the top-left
    auto* onCanvas = badge->AddBehaviour<ParticleEffect>();
    preset.sizeMin = preset.sizeMax = 80;  // canvas pixels
    onCanvas->SetPreset(preset);

    const Vec2 centre = camera->WorldToScreen(camera->focus);
    const int cx = static_cast<int>(centre.x), cy = static_cast<int>(centre.y);
    const Rgb before = Split(Render(cx, cy));
    const Rgb beforeBadge = Split(frame.PixelAt(200, 800));
    onStage->Emit(3);
    onCanvas->Emit(3);
    const Rgb after = Split(Render(cx, cy));
    const Rgb afterBadge = Split(frame.PixelAt(200, 800));
    // Added light: brighter where the particles are, most in the blue of their colour.
    EXPECT_GT(after.b, before.b + 100);
    EXPECT_GT(after.g, before.g + 50);
    EXPECT_GT(afterBadge.b, beforeBadge.b + 100);
    // A transparent group above hides them like any other graphic.
    badge->AddBehaviour<CanvasGroup>()->alpha = 0;
    EXPECT_EQ(Split(Render(200, 800)).b, beforeBadge.b);
}

// The coverage counter the benchmarks read: each layer's pixels, inside the clip, per frame.
TEST_F(RendererTest, CoverageCountsEachLayersPixelsInsideTheCanvas) {
    Plain(nullptr, {800, 400, 200, 100}, 0xFF3CAC);
    Plain(nullptr, {1900, 0, 100, 50}, 0x2BD2FF);  // half of it beyond the canvas's right edge
    frame.Draw().CountCoverage(true);
    frame.Render(engine);
    frame.Render(engine);
    const auto& layers = frame.Draw().CoverageByLayer();
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].layer, "background");
    EXPECT_NEAR(layers[0].pixels, 2 * 1920.0 * 1080.0, 1920.0 * 2);
    EXPECT_EQ(layers[1].layer, "interface");
    EXPECT_NEAR(layers[1].pixels, 2 * (200.0 * 100.0 + 20.0 * 50.0), 1.0);
    EXPECT_EQ(layers[1].triangles, 2 * 4);
    frame.Draw().ResetCoverage();
    EXPECT_TRUE(frame.Draw().CoverageByLayer().empty());
}

TEST(RendererView, WindowPixelsMapToCanvasCoordinates) {
    struct Case {
        int w, h;
        Vec2 window, canvas;
        bool onCanvas;
    };
    const Case cases[] = {
        {1280, 720, {0, 0}, {0, 0}, true},
        {1280, 720, {640, 360}, {960, 540}, true},
        {1280, 720, {1280, 720}, {1920, 1080}, false},
        {1280, 720, {128, 72}, {192, 108}, true},
        {1000, 1000, {500, 500}, {960, 540}, true},
        {1000, 1000, {0, 218.75f}, {0, 0}, true},
        {1000, 1000, {1000, 781.25f}, {1920, 1080}, false},
        {1000, 1000, {500, 100}, {960, -228}, false},  // in the top bar
        {1920, 1080, {33, 44}, {33, 44}, true},
        {2000, 1000, {1000.0f - 960 * 1000.0f / 1080, 0}, {0, 0}, true},  // side bars on a wide window
        {2000, 1000, {50, 500}, {-66, 540}, false},
    };
    for (const auto& c : cases) {
        const RendererView v = RendererView::Fit(c.w, c.h);
        const Vec2 got = v.OutputToCanvas(c.window);
        EXPECT_NEAR(got.x, c.canvas.x, 0.05f) << c.w << "x" << c.h;
        EXPECT_NEAR(got.y, c.canvas.y, 0.05f) << c.w << "x" << c.h;
        EXPECT_EQ(v.OnCanvas(c.window), c.onCanvas) << c.w << "x" << c.h;
        const Vec2 back = v.CanvasToOutput(got);
        EXPECT_NEAR(back.x, c.window.x, 0.05f);
        EXPECT_NEAR(back.y, c.window.y, 0.05f);
    }
}

TEST(RendererLetterbox, BarsTakeTheBackgroundAndTheCanvasIsCentred) {
    Engine engine;
    RendererSurface frame(1000, 1000, Fonts());
    Node* n = engine.CreateNode("centre");  // default anchors and pivot: the canvas centre
    n->size = {192, 108};
    n->AddBehaviour<Image>()->color = Color::Hex(0xFF3CAC);
    // Something far outside the canvas must not paint the bars.
    Node* off = engine.CreateNode("off");
    off->anchoredPosition = {0, -700};
    off->size = {400, 200};
    off->AddBehaviour<Image>()->color = Color::Hex(0x00FF00);
    frame.Render(engine);
    EXPECT_TRUE(Near(frame.PixelAt(500, 500), 0xFF3CAC, 0));
    EXPECT_TRUE(Near(frame.PixelAt(500 + 45, 500 + 25), 0xFF3CAC, 0));  // 192 canvas px = 100 output px
    EXPECT_FALSE(Near(frame.PixelAt(500 + 55, 500), 0xFF3CAC, 60));
    EXPECT_TRUE(Near(frame.PixelAt(500, 100), 0x140A2E, 0));
    EXPECT_TRUE(Near(frame.PixelAt(500, 900), 0x2B1656, 0));
}

}  // namespace

namespace {

// A list's rows are drawn only inside the clipping node's rectangle, nested clips inside both,
// and whatever comes after the clipped node is drawn unclipped again.
TEST_F(RendererTest, AClipDrawsItsChildrenOnlyInsideItsRectangle) {
    Node* viewport = Box(nullptr, {200, 200, 400, 300});
    viewport->AddBehaviour<RectClip>();
    Plain(viewport, {-100, 100, 600, 100}, 0xFF3CAC);  // runs out on both sides
    Node* inner = Box(viewport, {300, 0, 300, 300});   // half outside the outer clip
    inner->AddBehaviour<RectClip>();
    Plain(inner, {-50, 250, 400, 40}, 0x2BD2FF);
    Plain(nullptr, {100, 600, 200, 50}, 0x7CFF6B);  // after the clip
    frame.Render(engine);
    EXPECT_TRUE(Near(frame.PixelAt(400, 350), 0xFF3CAC, 0));
    EXPECT_FALSE(Near(frame.PixelAt(150, 350), 0xFF3CAC, 40));  // left of the viewport
    EXPECT_FALSE(Near(frame.PixelAt(650, 350), 0xFF3CAC, 40));  // right of it
    EXPECT_TRUE(Near(frame.PixelAt(550, 470), 0x2BD2FF, 0));    // inside both clips
    EXPECT_FALSE(Near(frame.PixelAt(480, 470), 0x2BD2FF, 40));  // left of the inner clip
    EXPECT_FALSE(Near(frame.PixelAt(620, 470), 0x2BD2FF, 40));  // right of the outer one
    EXPECT_TRUE(Near(frame.PixelAt(110, 620), 0x7CFF6B, 0));
}

}  // namespace

// A device that lost every texture (SDL's device reset): pictures, labels and rounded panels
// are made again from what the game keeps, and the frame looks as before.
TEST_F(RendererTest, AfterADeviceResetTheFrameLooksAsBefore) {
    auto* picture = Box(nullptr, {100, 100, 300, 200})->AddBehaviour<Image>();
    auto halves = std::make_shared<Texture>(2, 1);
    halves->SetPixel(0, 0, 255, 0, 0, 255);
    halves->SetPixel(1, 0, 0, 0, 255, 255);
    picture->picture = halves;
    Image* panel = Plain(nullptr, {500, 100, 400, 300}, 0x2BD2FF);
    panel->cornerRadius = 40;
    auto* label = Box(nullptr, {100, 500, 1200, 200})->AddBehaviour<Text>();
    label->text = "BEAT";
    label->fontSize = 120;
    auto pixels = [&] {
        frame.Render(engine);
        std::vector<uint32_t> all;
        for (int y = 0; y < frame.Height(); y += 3)
            for (int x = 0; x < frame.Width(); x += 3) all.push_back(frame.PixelAt(x, y));
        return all;
    };
    const std::vector<uint32_t> before = pixels();
    ASSERT_TRUE(Near(frame.PixelAt(150, 200), 0xFF0000, 0));
    frame.Draw().ContentsLost(true);
    EXPECT_TRUE(pixels() == before);
    frame.Draw().ContentsLost(false);
    EXPECT_TRUE(pixels() == before);
}
namespace {

// A window's renderer lets go of a picture's copy in memory once its texture holds it; the
// software surface (screenshots) and a window renderer made anew (its textures lost) still draw
// the picture, read again from its file. The stand-in window is SDL's software renderer on a
// surface without our software target: the renderer's window path.
class WindowPictureTest : public RendererTest {
protected:
    std::string path =
        (std::filesystem::temp_directory_path() /
         ("bs_window_picture_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + ".png"))
            .string();
    SDL_Surface* windowSurface = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* windowSdl = SDL_CreateSoftwareRenderer(windowSurface);

    void TearDown() override {
        if (windowSdl) SDL_DestroyRenderer(windowSdl);
        if (windowSurface) SDL_FreeSurface(windowSurface);
        std::filesystem::remove(path);
    }
    std::shared_ptr<Texture> CyanPictureFile() {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_RGBA32);
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 0x2B, 0xD2, 0xFF, 255));
        EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0);
        SDL_FreeSurface(s);
        return Texture::LoadFile(path);
    }
    uint32_t WindowPixelAt(int x, int y) {
        SDL_RenderFlush(windowSdl);
        const auto* p = static_cast<const uint8_t*>(windowSurface->pixels) + y * windowSurface->pitch + x * 4;
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
};

TEST_F(WindowPictureTest, APictureAWindowLetGoOfStillDrawsOnTheSurfaceAndInANewWindow) {
    ASSERT_NE(windowSdl, nullptr);
    auto picture = CyanPictureFile();
    Plain(nullptr, {800, 400, 200, 100}, 0xFFFFFF)->picture = picture;

    auto window = std::make_unique<Renderer>(windowSdl, Fonts());
    window->DrawFrame(engine);
    EXPECT_TRUE(Near(WindowPixelAt(900, 450), 0x2BD2FF, 0));
    EXPECT_TRUE(picture->PixelsReleased());

    // A screenshot while the window runs.
    frame.Render(engine);
    EXPECT_TRUE(Near(frame.PixelAt(900, 450), 0x2BD2FF, 0));

    // The window draws it again, and again lets go of the copy.
    SDL_FillRect(windowSurface, nullptr, 0);
    window->DrawFrame(engine);
    EXPECT_TRUE(Near(WindowPixelAt(900, 450), 0x2BD2FF, 0));
    EXPECT_TRUE(picture->PixelsReleased());

    // The window's textures are lost and its renderer made anew.
    window.reset();
    SDL_DestroyRenderer(windowSdl);
    windowSdl = SDL_CreateSoftwareRenderer(windowSurface);
    ASSERT_NE(windowSdl, nullptr);
    SDL_FillRect(windowSurface, nullptr, 0);
    window = std::make_unique<Renderer>(windowSdl, Fonts());
    window->DrawFrame(engine);
    EXPECT_TRUE(Near(WindowPixelAt(900, 450), 0x2BD2FF, 0));
}

}  // namespace
