#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/FontCache.h"
#include "engine/render/RenderCache.h"
#include "engine/render/RendererSurface.h"
#include "engine/render/StageDrawable.h"

using namespace bs;

namespace {

FontCache& Fonts() {
    static FontCache fonts;
    return fonts;
}

// The largest difference of any colour channel between two frames, over every pixel.
int Worst(const RendererSurface& a, const RendererSurface& b) {
    int worst = 0;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x) {
            const uint32_t p = a.PixelAt(x, y), q = b.PixelAt(x, y);
            for (int shift = 8; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                                 static_cast<int>((q >> shift) & 0xFF)));
        }
    return worst;
}

const Rect kWhole{0, 0, RendererView::kCanvasWidth, RendererView::kCanvasHeight};

// A stage layer drawn by the test's own code.
class Layer : public StageDrawable {
public:
    std::function<void(Renderer&)> draw;
    void Draw(Renderer& renderer, const Camera&) override { draw(renderer); }
};

// An engine whose stage is one such layer.
struct OneLayer {
    Engine engine;
    Layer* layer = nullptr;
    OneLayer() {
        Node* stage = engine.CreateNode("Stage");
        stage->AddBehaviour<Camera>();
        layer = stage->CreateChild("Layer")->AddBehaviour<Layer>();
    }
};

// Shapes drawn through a cache and copied onto the frame look as drawn onto the frame.
TEST(RenderCache, ACopiedLayerLooksAsTheLayerDrawnStraight) {
    struct Case {
        std::string name;
        std::function<void(Renderer&, float)> draw;  // at a strength, straight
        std::function<void(Renderer&)> layer;        // at full strength, into the cache
        RenderCache::Blend blend;
        float strength;
        Rect area = kWhole;                  // the cache's area
        std::vector<Rect> parts = {kWhole};  // copied part by part
    };
    const auto shapes = [](Renderer& r, float s) {
        r.DrawGlow({700, 500}, 400, Color{1, 0.3f, 0.6f, 0.3f * s});
        r.FillRect({200, 200, 900, 300}, Color{0.2f, 0.8f, 1, 0.55f * s});
        r.FillCapsule({300, 700}, {1500, 760}, 40, Color{1, 1, 0.2f, s});
        r.DrawGlow({1400, 300}, 250, Color{0.3f, 1, 0.4f, 0.5f * s});
    };
    const std::vector<Case> cases = {
        {"blended and added shapes over the frame", shapes, [&](Renderer& r) { shapes(r, 1); },
         RenderCache::Blend::Premultiplied, 1},
        {"added light at a third",
         [](Renderer& r, float s) {
             r.DrawGlow({900, 540}, 500, Color{1, 0.5f, 0.2f, 0.6f * s});
         },
         [](Renderer& r) {
             r.DrawGlow({900, 540}, 500, Color{1, 0.5f, 0.2f, 0.6f});
         },
         RenderCache::Blend::Additive, 1.0f / 3},
        // Parts meeting on edges that fall between output pixels (a quarter of the canvas's).
        {"a cache of the shapes' area copied in parts",
         shapes,
         [&](Renderer& r) { shapes(r, 1); },
         RenderCache::Blend::Premultiplied,
         1,
         Rect{150, 40, 1620, 950},
         {Rect{150, 40, 601.3f, 500.5f}, Rect{751.3f, 40, 1018.7f, 500.5f}, Rect{150, 540.5f, 1620, 449.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RendererSurface straight(480, 270, Fonts()), cached(480, 270, Fonts());
        OneLayer scene;
        scene.layer->draw = [&](Renderer& r) { c.draw(r, c.strength); };
        straight.Render(scene.engine);

        RenderCache cache;
        bool supported = false;
        scene.layer->draw = [&](Renderer& r) {
            supported = cache.Supported(r, c.blend);
            const Color clear =
                c.blend == RenderCache::Blend::Additive ? Color{0, 0, 0, 1} : Color{0, 0, 0, 0};
            if (cache.Begin(r, 7, clear, c.area)) {
                c.layer(r);
                cache.End(r);
            }
            for (const Rect& part : c.parts) cache.Draw(r, c.blend, part, c.strength);
        };
        cached.Render(scene.engine);  // drawn
        cached.Render(scene.engine);  // copied as kept
        EXPECT_TRUE(supported);
        EXPECT_EQ(cache.Redraws(), 1);
        EXPECT_LE(Worst(straight, cached), 3);
    }
}

// The picture is drawn again exactly when its key, its renderer or its size changes, and a
// copy after that shows the new picture.
TEST(RenderCache, IsDrawnAgainWhenWhatItShowsChanges) {
    RendererSurface small(320, 180, Fonts()), other(320, 180, Fonts()), large(640, 360, Fonts());
    RenderCache cache;
    long drawn = 0;
    // Draws the cache (if it asks) as a full-canvas rectangle of the colour, copies it, and
    // returns the pixel in the middle.
    OneLayer scene;
    auto frame = [&](RendererSurface& s, uint64_t key, Color colour) {
        scene.layer->draw = [&](Renderer& r) {
            if (cache.Begin(r, key, Color{0, 0, 0, 0}, kWhole)) {
                ++drawn;
                r.FillRect(kWhole, colour);
                cache.End(r);
            }
            cache.Draw(r, RenderCache::Blend::Premultiplied, kWhole);
        };
        s.Render(scene.engine);
        return s.PixelAt(s.Width() / 2, s.Height() / 2);
    };
    const Color red{1, 0, 0, 1}, blue{0, 0, 1, 1};
    EXPECT_EQ(frame(small, 1, red), 0xFF0000FFu);
    EXPECT_EQ(frame(small, 1, blue), 0xFF0000FFu);  // same key: kept, whatever the call would draw
    EXPECT_EQ(drawn, 1);
    EXPECT_EQ(frame(small, 2, blue), 0x0000FFFFu);  // another key
    cache.Invalidate();
    EXPECT_EQ(frame(small, 2, red), 0xFF0000FFu);
    EXPECT_EQ(frame(other, 2, blue), 0x0000FFFFu);    // another renderer
    EXPECT_EQ(frame(large, 2, red), 0xFF0000FFu);     // another size
    EXPECT_EQ(large.PixelAt(630, 350), 0xFF0000FFu);  // the whole of it
    EXPECT_EQ(drawn, 5);
    EXPECT_EQ(cache.Redraws(), 5);
    // A device that lost what its render targets held, or every texture: drawn again, same key.
    for (bool texturesToo : {false, true}) {
        SCOPED_TRACE(texturesToo ? "device reset" : "render targets reset");
        const Color colour = texturesToo ? red : blue;
        large.Draw().ContentsLost(texturesToo);
        EXPECT_EQ(frame(large, 2, colour), texturesToo ? 0xFF0000FFu : 0x0000FFFFu);
    }
    EXPECT_EQ(drawn, 7);
}

}  // namespace
