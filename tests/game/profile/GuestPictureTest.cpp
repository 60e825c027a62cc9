/*
 * Draws guest pictures from numeric seeds and checks their pixels: the same seed gives the same
 * picture, mirrored left to right, in one accent colour on a fixed ground. LookOf gathers the
 * colours and the symmetry that both tests judge.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/Texture.h"
#include "profile/GuestPicture.h"

namespace bs::test {

namespace {
// The colours the picture holds, and whether it reads the same mirrored left to right.
struct Look {
    std::set<uint32_t> colours;
    bool mirrored = true;
};
Look LookOf(const Texture& t) {
    Look l;
    for (int y = 0; y < t.height; ++y)
        for (int x = 0; x < t.width; ++x) {
            l.colours.insert(t.PixelAt(x, y));
            if (t.PixelAt(x, y) != t.PixelAt(t.width - 1 - x, y)) l.mirrored = false;
        }
    return l;
}
}  // namespace

TEST(GuestPicture, IsAStableMirroredPatternOfOneAccentOnIndigo) {
    auto a = GuestPicture::For(12345);
    ASSERT_EQ(a->width, GuestPicture::size);
    EXPECT_EQ(a->pixels, GuestPicture::For(12345)->pixels);
    const Look look = LookOf(*a);
    EXPECT_TRUE(look.mirrored);
    EXPECT_EQ(look.colours.size(), 2u);  // the ground and one accent
    EXPECT_TRUE(look.colours.count(0x2B1656FFu));
    EXPECT_EQ(a->PixelAt(0, 0), 0x2B1656FFu);  // the margin is ground
}

TEST(GuestPicture, DifferentSeedsMostlyLookDifferentAndNoneIsBlank) {
    std::set<std::string> seen;
    std::set<uint32_t> inks;
    for (uint32_t seed = 0; seed < 60; ++seed) {
        // The product wraps at 32 bits, and since the factor is odd, the 60 seeds stay distinct.
        auto p = GuestPicture::For(seed * 0x9E3779B9u);
        const Look look = LookOf(*p);
        EXPECT_EQ(look.colours.size(), 2u) << seed;
        for (uint32_t c : look.colours)
            if (c != 0x2B1656FFu) inks.insert(c);
        seen.insert(std::string(p->pixels.begin(), p->pixels.end()));
    }
    // Up to four repeats among the 60 pictures are allowed.
    EXPECT_GT(seen.size(), 55u);
    // The accents come from a set of five, and 60 seeds must reach them all.
    EXPECT_EQ(inks.size(), 5u);
}

}  // namespace bs::test
