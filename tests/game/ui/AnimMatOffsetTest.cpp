/*
 * Checks that AnimMatOffset moves its image's texture by scaled game time, equally on both axes.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"
#include "ui/AnimMatOffset.h"

using namespace bs;

namespace {

TEST(AnimMatOffset, ScrollsDiagonallyHalfATexturePerSecondOfGameTime) {
    for (float timeScale : {1.0f, 0.5f}) {
        SCOPED_TRACE("time scale " + std::to_string(timeScale));
        Engine engine;
        Node* node = engine.CreateNode("bg");
        auto* anim = node->AddBehaviour<AnimMatOffset>();
        anim->img = node->AddBehaviour<Image>();
        engine.time.timeScale = timeScale;
        engine.Advance(2, 60);
        // Two seconds at scale 1 give 0.5 * 2 * 1 = 1.0, and at scale 0.5 they give 0.5. The field
        // named speed holds this accumulated offset, not a rate.
        const float expected = 0.5f * 2 * timeScale;
        EXPECT_NEAR(anim->speed, expected, 1e-4f);
        EXPECT_EQ(anim->img->textureOffset, (Vec2{anim->speed, anim->speed}));
    }
}

}  // namespace
