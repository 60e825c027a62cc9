/*
 * Renders each effect in memory and holds it to limits on length, level, a silent ending and being
 * unlike the others, then checks that the ids just outside the range are refused.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "SfxBank.h"
#include "WavFile.h"

namespace bs {
namespace {

TEST(SfxBank, EveryEffectIsShortAudibleAndUnclipped) {
    for (int id = 0; id < SfxBank::count; ++id) {
        SCOPED_TRACE(id);
        const AudioBuffer a = SfxBank::Render(id);
        const float seconds = float(a.Frames()) / 48000.0f;
        // Effects 5 and 6 may run up to 2 seconds; the rest must stay under half a second.
        const bool sting = id == 5 || id == 6;
        EXPECT_GT(seconds, 0.02f);
        EXPECT_LT(seconds, sting ? 2.0f : 0.5f);
        EXPECT_GT(a.Peak(), 0.2f);
        EXPECT_LE(a.Peak(), 0.7f) << "effects sit under the music";
        EXPECT_LT(std::fabs(a.left.back()), 1e-3f) << "ends in silence";
    }
}

TEST(SfxBank, EffectsAreDistinct) {
    std::vector<std::vector<uint8_t>> encoded;
    // Comparing the encoded mono bytes means a difference too small to survive encoding doesn't
    // count.
    for (int id = 0; id < SfxBank::count; ++id) encoded.push_back(WavFile::Encode(SfxBank::Render(id), 1));
    for (int a = 0; a < SfxBank::count; ++a)
        for (int b = a + 1; b < SfxBank::count; ++b) EXPECT_NE(encoded[a], encoded[b]) << a << " vs " << b;
}

TEST(SfxBank, UnknownIdThrows) {
    EXPECT_THROW(SfxBank::Render(-1), std::out_of_range);
    EXPECT_THROW(SfxBank::Render(SfxBank::count), std::out_of_range);
}

}  // namespace
}  // namespace bs
