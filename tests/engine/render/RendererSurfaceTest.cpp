#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Texture.h"
#include "engine/render/Camera.h"
#include "engine/render/FontCache.h"
#include "engine/render/RenderCache.h"
#include "engine/render/RendererSurface.h"
#include "engine/render/StageDrawable.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

using namespace bs;

namespace {

FontCache& Fonts() {
    static FontCache fonts;
    return fonts;
}

// Where two frames first differ, "" when every byte is the same.
std::string FirstDifference(const RendererSurface& a, const RendererSurface& b) {
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.PixelAt(x, y) != b.PixelAt(x, y))
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " +
                       std::to_string(a.PixelAt(x, y)) + " against " + std::to_string(b.PixelAt(x, y));
    return "";
}

// A stage layer drawn by the test's own code.
class Layer : public StageDrawable {
public:
    std::function<void(Renderer&)> draw;
    void Draw(Renderer& renderer, const Camera&) override { draw(renderer); }
};

const Rect kWhole{0, 0, RendererView::kCanvasWidth, RendererView::kCanvasHeight};

// A picture of a gradient, its colours turned about by `shift`.
void Paint(Texture& t, int side, int shift) {
    t.width = t.height = side;
    t.pixels.assign(static_cast<size_t>(side) * side * 4, 0);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            t.SetPixel(x, y, static_cast<uint8_t>(x * 255 / side + shift),
                       static_cast<uint8_t>(y * 255 / side), static_cast<uint8_t>(shift * 3),
                       static_cast<uint8_t>(100 + (x + y + shift) % 156));
    t.Touch();
}

// The software surface records a frame's batches and draws them together on several threads at
// its end. Whatever reads or changes what a waiting batch uses in the middle of the frame (a
// picture's pixels, a layer cache drawn again, a texture evicted) must see it drawn first: each
// frame comes out byte for byte as one thread drawing each batch as it comes.
TEST(RendererSurface, AFrameDrawnTogetherOnThreadsLooksAsEachBatchDrawnAsItComes) {
    auto picture = std::make_shared<Texture>();
    RenderCache cache;
    long frameNo = 0;
    const auto shapes = [](Renderer& r, float shift) {
        r.DrawGlow({600 + shift, 500}, 450, Color{1, 0.4f, 0.7f, 0.4f});
        r.FillRect({100 + shift, 150, 1300, 260}, Color{0.2f, 0.8f, 1, 0.55f});
        r.FillCapsule({200, 800 - shift}, {1700, 700}, 60, Color{1, 1, 0.2f, 0.8f});
        r.DrawGlow({1500, 400}, 300, Color{0.3f, 1, 0.4f, 0.6f}, false);
    };
    const struct Case {
        std::string name;
        std::function<void(Renderer&)> draw;
    } cases[] = {
        {"shapes and glows, blended and added", [&](Renderer& r) { shapes(r, 0); }},
        {"a picture changed between two draws of it, then made larger",
         [&](Renderer& r) {
             Paint(*picture, 16, 0);
             r.DrawPicture(*picture, {100, 100, 900, 700}, Color{1, 1, 1, 0.9f});
             Paint(*picture, 16, 90);  // in place
             r.DrawPicture(*picture, {700, 300, 900, 700}, Color{1, 0.8f, 0.6f, 0.8f});
             Paint(*picture, 24, 40);  // a texture of another size
             r.DrawPicture(*picture, {300, 500, 1400, 500}, Color{1, 1, 1, 1}, true);
         }},
        {"a layer cache drawn, copied, drawn anew and copied again in one frame",
         [&](Renderer& r) {
             shapes(r, 0);
             for (int pass = 0; pass < 2; ++pass) {
                 if (cache.Begin(r, static_cast<uint64_t>(frameNo * 2 + pass), Color{0, 0, 0, 0}, kWhole)) {
                     shapes(r, 150.0f * static_cast<float>(pass + 1));
                     cache.End(r);
                 }
                 cache.Draw(r, RenderCache::Blend::Premultiplied, {0, 0, 1200.0f - 300 * pass, 1080});
                 r.FillRect({400.0f * pass, 600, 500, 300}, Color{0.9f, 0.1f, 0.3f, 0.5f});
             }
         }},
        {"more corner masks than the renderer keeps",
         [&](Renderer& r) {
             // Ten radii, each plain and with twelve outline widths: 130 masks, past the 128 kept.
             for (int radius = 2; radius < 12; ++radius)
                 for (int quarters = 0; quarters <= 12; ++quarters) {
                     const float x = static_cast<float>((radius - 2) * 190),
                                 y = static_cast<float>(quarters * 80);
                     r.FillRoundedRect({x, y, 150, 70}, static_cast<float>(radius) * 3,
                                       Color{0.9f, 0.7f, 0.2f, 0.7f}, Color{0.3f, 0.2f, 0.9f, 0.7f},
                                       static_cast<float>(quarters) * 0.75f, Color{1, 1, 1, 0.8f});
                 }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine engine;
        Node* stage = engine.CreateNode("Stage");
        stage->AddBehaviour<Camera>();
        stage->CreateChild("Layer")->AddBehaviour<Layer>()->draw = [&](Renderer& r) { c.draw(r); };
        Node* label = engine.CreateNode("label");
        label->anchorMin = label->anchorMax = {0, 0};
        label->pivot = {0, 0};
        label->anchoredPosition = {200, 820};
        label->size = {1500, 200};
        auto* text = label->AddBehaviour<Text>();
        text->text = "TOGETHER";
        text->fontSize = 110;
        text->outlineWidth = 4;
        Node* panel = engine.CreateNode("panel");
        panel->anchorMin = panel->anchorMax = {0, 0};
        panel->pivot = {0, 0};
        panel->anchoredPosition = {1300, 60};
        panel->size = {500, 300};
        panel->AddBehaviour<Image>()->color = Color{0.1f, 0.9f, 0.6f, 0.6f};

        RendererSurface straight(640, 360, Fonts(), 1), together(640, 360, Fonts(), 4);
        straight.Draw().DeferSoftware(false);
        // Two frames each: the second finds the caches and textures of the first.
        for (frameNo = 0; frameNo < 2; ++frameNo) {
            straight.Render(engine);
            together.Render(engine);
            EXPECT_EQ(FirstDifference(straight, together), "") << "frame " << frameNo;
        }
    }
}

// A picture drawn, then given another size and drawn again before the batch went out: the first
// draw still shows, with the pixels it had (its texture goes only after it is drawn), whether
// the frame is drawn batch by batch or all together.
TEST(RendererSurface, APictureResizedBetweenTwoDrawsShowsBoth) {
    auto picture = std::make_shared<Texture>();
    Engine engine;
    Node* stage = engine.CreateNode("Stage");
    stage->AddBehaviour<Camera>();
    stage->CreateChild("Layer")->AddBehaviour<Layer>()->draw = [&](Renderer& r) {
        // One picture, edited as its owner would (the renderer's copy kept on it).
        const auto fill = [&](int side, uint8_t red, uint8_t blue) {
            picture->width = picture->height = side;
            picture->pixels.assign(static_cast<size_t>(side) * side * 4, 0);
            for (int y = 0; y < side; ++y)
                for (int x = 0; x < side; ++x) picture->SetPixel(x, y, red, 20, blue, 255);
            picture->Touch();
        };
        fill(16, 250, 20);
        r.DrawPicture(*picture, {0, 0, 900, 1080}, Color{1, 1, 1, 1});
        fill(24, 20, 250);
        r.DrawPicture(*picture, {1000, 0, 920, 1080}, Color{1, 1, 1, 1});
    };
    for (bool together : {false, true}) {
        RendererSurface frame(320, 180, Fonts(), together ? 4 : 1);
        frame.Draw().DeferSoftware(together);
        frame.Render(engine);
        EXPECT_EQ(frame.PixelAt(40, 90), 0xFA1414FFu) << (together ? "together" : "batch by batch");
        EXPECT_EQ(frame.PixelAt(280, 90), 0x1414FAFFu) << (together ? "together" : "batch by batch");
    }
}

}  // namespace
