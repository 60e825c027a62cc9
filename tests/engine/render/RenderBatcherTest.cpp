#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/FontCache.h"
#include "engine/render/RenderBatcher.h"
#include "engine/render/RenderCoverage.h"
#include "engine/render/RendererSurface.h"
#include "engine/render/RendererView.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectClip.h"

using namespace bs;

namespace {

// A software target of 64x64 with the batcher over it, counting its batches.
class RenderBatcherTest : public ::testing::Test {
protected:
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
    RendererView view = RendererView::Fit(64, 64);
    RenderCoverage coverage;
    RenderBatcher batcher{sdl, surface, 1, view, coverage};
    SDL_Texture* textures[2] = {White(), White()};

    RenderBatcherTest() { coverage.Count(true); }
    ~RenderBatcherTest() override {
        batcher.Discard();
        for (SDL_Texture* t : textures) SDL_DestroyTexture(t);
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
    // A 1x1 white texture the software target can read.
    SDL_Texture* White() {
        SDL_Texture* t = SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 1, 1);
        const uint32_t white = 0xFFFFFFFF;
        SDL_UpdateTexture(t, nullptr, &white, 4);
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        return t;
    }
    // A quad of output pixels in one colour, submitted.
    void Quad(Rect r, Color c, SDL_Texture* texture = nullptr, bool additive = false, bool opaque = false) {
        DrawMesh& mesh = batcher.Mesh();
        mesh.Clear();
        mesh.ClearClip();
        mesh.SetTransform({});
        mesh.SetPaint(DrawMesh::Paint::Flat(c));
        mesh.AddQuad(r.x, r.y, r.x + r.w, r.y + r.h, 0, 0, 1, 1);
        batcher.Submit(texture, additive, opaque);
    }
    uint32_t PixelAt(int x, int y) const {
        const auto* p = static_cast<const uint8_t*>(surface->pixels) + y * surface->pitch + x * 4;
        return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
    }
    long Batches() const { return coverage.ByLayer().empty() ? 0 : coverage.ByLayer()[0].batches; }
};

// Consecutive meshes with the same texture and blending are one batch; a change of either sends
// the batch before it, so each batch is one draw of SDL's or the rasteriser's.
TEST_F(RenderBatcherTest, ConsecutiveMeshesWithTheSameTextureAndBlendingAreOneBatch) {
    struct Submission {
        int texture;  // -1: none, else an index into textures
        bool additive = false, opaque = false;
    };
    const struct Case {
        std::string name;
        std::vector<Submission> submissions;
        long batches;
    } cases[] = {
        {"untextured, three alike", {{-1}, {-1}, {-1}}, 1},
        {"one texture, three alike", {{0}, {0}, {0}}, 1},
        {"another texture between", {{0}, {0}, {1}, {0}}, 3},
        {"untextured, then textured", {{-1}, {0}}, 2},
        {"blended, then added", {{-1}, {-1, true}}, 2},
        {"textured, added, then blended", {{0, true}, {0, true}, {0}}, 2},
        {"blended, then opaque", {{-1}, {-1, false, true}, {-1, false, true}}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        coverage.Reset();
        float x = 0;
        for (const auto& s : c.submissions) {
            Quad({x, 0, 4, 4}, Color{1, 0, 0, 1}, s.texture < 0 ? nullptr : textures[s.texture], s.additive,
                 s.opaque);
            x += 4;
        }
        batcher.Flush();
        batcher.Flush();  // nothing left: no batch
        ASSERT_EQ(coverage.ByLayer().size(), 1u);
        EXPECT_EQ(Batches(), c.batches);
        EXPECT_EQ(coverage.ByLayer()[0].triangles, static_cast<long>(2 * c.submissions.size()));
        EXPECT_DOUBLE_EQ(coverage.ByLayer()[0].pixels, 16.0 * static_cast<double>(c.submissions.size()));
    }
}

// Within a batch and across batches, later meshes lie on top; a batch is drawn with the clip
// that holds when it is sent, which is why a clip change sends the batch first.
TEST_F(RenderBatcherTest, LaterMeshesLieOnTopAndABatchTakesTheClipItIsSentUnder) {
    const Color red{1, 0, 0, 1}, green{0, 1, 0, 1}, blue{0, 0, 1, 1};
    Quad({0, 0, 64, 64}, red, nullptr, false, true);
    Quad({0, 0, 32, 64}, green);
    Quad({0, 0, 16, 64}, blue, textures[0]);  // textured: a batch of its own
    batcher.Settle();
    EXPECT_EQ(PixelAt(8, 8), 0x0000FFFFu);
    EXPECT_EQ(PixelAt(24, 8), 0x00FF00FFu);
    EXPECT_EQ(PixelAt(48, 8), 0xFF0000FFu);

    Quad({0, 0, 64, 64}, red);
    const SDL_Rect clip{0, 0, 8, 8};
    SDL_RenderSetClipRect(sdl, &clip);  // the red quad still waits in the batch
    batcher.Settle();
    SDL_RenderSetClipRect(sdl, nullptr);
    EXPECT_EQ(PixelAt(4, 4), 0xFF0000FFu);
    EXPECT_EQ(PixelAt(12, 12), 0x0000FFFFu);  // outside the clip: as before
}

// The interface walk sends its batch before a clipped node's children and after them, so the
// clip holds for exactly those: three images with the middle one clipped are three batches.
TEST(RendererBatches, AClipBreaksTheInterfaceBatchAroundItsChildren) {
    static FontCache fonts;
    for (bool clipped : {false, true}) {
        SCOPED_TRACE(clipped ? "the middle image clipped" : "no clip");
        Engine engine;
        RendererSurface frame(480, 270, fonts);
        auto box = [&](Node* parent, Rect r) {
            Node* n = engine.CreateNode("box", parent);
            n->anchorMin = n->anchorMax = n->pivot = {0, 0};
            n->anchoredPosition = {r.x, r.y};
            n->size = {r.w, r.h};
            return n;
        };
        box(nullptr, {100, 100, 200, 200})->AddBehaviour<Image>();
        Node* viewport = box(nullptr, {400, 100, 200, 200});
        if (clipped) viewport->AddBehaviour<RectClip>();
        box(viewport, {0, 0, 300, 200})->AddBehaviour<Image>();
        box(nullptr, {700, 100, 200, 200})->AddBehaviour<Image>();
        frame.Draw().CountCoverage(true);
        frame.Render(engine);
        const auto& layers = frame.Draw().CoverageByLayer();
        ASSERT_EQ(layers.size(), 2u);
        EXPECT_EQ(layers[1].layer, "interface");
        EXPECT_EQ(layers[1].batches, clipped ? 3 : 1);
        // Clipped, the middle image keeps to its viewport: 200 of its 300 canvas pixels wide.
        const double scale = 480.0 / 1920.0;
        const double middle = (clipped ? 200.0 : 300.0) * 200.0 * scale * scale;
        EXPECT_NEAR(layers[1].pixels, 2 * 200.0 * 200.0 * scale * scale + middle, 1.0);
    }
}

}  // namespace
