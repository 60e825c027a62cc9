#include <gtest/gtest.h>

#include <string>

#include "engine/core/Engine.h"
#include "engine/render/FontCache.h"
#include "engine/render/RendererSurface.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

using namespace bs;

namespace {

// What a lost device drops: a device reset every texture the renderer made (labels, masks),
// made again as they are next drawn; a reset of the render targets only counts as a loss, for
// the layer caches, and keeps them.
TEST(RenderTextures, ADeviceResetDropsEveryTextureARenderTargetsResetKeepsThem) {
    static FontCache fonts;
    Engine engine;
    RendererSurface frame(480, 270, fonts);
    Node* panel = engine.CreateNode("panel");
    panel->size = {600, 300};
    auto* image = panel->AddBehaviour<Image>();
    image->cornerRadius = 40;
    image->outlineWidth = 4;
    Node* label = engine.CreateNode("label");
    label->size = {600, 100};
    label->AddBehaviour<Text>()->text = "BEAT";
    frame.Render(engine);
    struct Counts {
        size_t text, masks;
        uint64_t generation;
        bool operator==(const Counts&) const = default;
    };
    auto counts = [&] {
        const RenderTextures& t = frame.Draw().Textures();
        return Counts{t.CachedTextTextures(), t.CachedMasks(), t.ContentsGeneration()};
    };
    const Counts drawn = counts();
    EXPECT_GT(drawn.text, 0u);
    EXPECT_EQ(drawn.masks, 2u);  // the fill's and the border's

    frame.Draw().ContentsLost(false);
    EXPECT_EQ(counts(), (Counts{drawn.text, drawn.masks, drawn.generation + 1}));
    frame.Draw().ContentsLost(true);
    EXPECT_EQ(counts(), (Counts{0, 0, drawn.generation + 2}));
    frame.Render(engine);
    EXPECT_EQ(counts(), (Counts{drawn.text, drawn.masks, drawn.generation + 2}));
}

}  // namespace
