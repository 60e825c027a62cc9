#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/render/SoftRaster.h"

namespace bs {
namespace {

// An RGBA32 picture of one colour, with the raster's view of it.
struct Picture {
    int w, h;
    std::vector<uint8_t> px;
    Picture(int width, int height, uint8_t r, uint8_t g, uint8_t b) : w(width), h(height), px(size_t(width) * height * 4) {
        for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 255;
    }
    SoftRaster::Target Target() { return {px.data(), w * 4, w, h}; }
    const uint8_t* At(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
};

SDL_Vertex V(float x, float y, SDL_Color c, float u = 0, float v = 0) {
    return SDL_Vertex{{x, y}, c, {u, v}};
}

// A fan of thin triangles about one centre, all half transparent: every pixel inside is covered
// exactly once, so it comes out one blend over the background, with no seam darker (drawn twice)
// or lighter (missed) along the shared edges.
TEST(SoftRaster, TrianglesSharingEdgesCoverEachPixelOnce) {
    SoftRaster raster(1);
    Picture pic(64, 64, 0, 0, 0);
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    const SDL_Color half{255, 255, 255, 128};
    // A square split into 24 triangles about an off-centre point, with diagonal shared edges.
    const float pts[][2] = {{4, 4}, {20, 4}, {40, 4}, {60, 4}, {60, 30}, {60, 60}, {33, 60}, {4, 60}, {4, 27}};
    v.push_back(V(29, 31, half));
    for (const auto& p : pts) v.push_back(V(p[0], p[1], half));
    const int n = static_cast<int>(std::size(pts));
    for (int i = 0; i < n; ++i) idx.insert(idx.end(), {0, 1 + i, 1 + (i + 1) % n});
    raster.Draw(pic.Target(), nullptr, nullptr, false, v.data(), idx.data(), static_cast<int>(idx.size()));
    const uint8_t once = pic.At(29, 31)[0];
    EXPECT_GT(once, 100);
    EXPECT_LT(once, 160);
    for (int y = 4; y < 60; ++y)
        for (int x = 4; x < 60; ++x) ASSERT_EQ(pic.At(x, y)[0], once) << x << "," << y;
    EXPECT_EQ(pic.At(3, 30)[0], 0);
    EXPECT_EQ(pic.At(60, 30)[0], 0);  // the right edge is not the square's
}

// Banded drawing on several threads gives the very same pixels as one thread, clip included.
TEST(SoftRaster, ThreadsDrawTheSamePictureAsOne) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> pos(-40, 340), col(0, 255);
    std::vector<SDL_Vertex> v;
    std::vector<int> idx;
    for (int i = 0; i < 300; ++i) {
        for (int k = 0; k < 3; ++k) {
            const SDL_Color c{uint8_t(col(rng)), uint8_t(col(rng)), uint8_t(col(rng)), uint8_t(col(rng))};
            v.push_back(V(pos(rng), pos(rng), c, col(rng) / 255, col(rng) / 255));
            idx.push_back(static_cast<int>(v.size()) - 1);
        }
    }
    std::vector<uint8_t> texels(8 * 8 * 4);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 37);
    const SoftRaster::Source tex{texels.data(), 32, 8, 8, true};
    const SDL_Rect clip{10, 20, 270, 250};
    for (bool additive : {false, true})
        for (const SoftRaster::Source* t : {static_cast<const SoftRaster::Source*>(nullptr), &tex}) {
            Picture one(300, 300, 20, 10, 40), many(300, 300, 20, 10, 40);
            SoftRaster single(1), banded(4);
            single.Draw(one.Target(), &clip, t, additive, v.data(), idx.data(), static_cast<int>(idx.size()));
            banded.Draw(many.Target(), &clip, t, additive, v.data(), idx.data(), static_cast<int>(idx.size()));
            EXPECT_EQ(one.px, many.px) << "additive " << additive << ", textured " << (t != nullptr);
            for (int x = 0; x < 300; ++x) {
                ASSERT_EQ(one.At(x, 19)[0], 20) << x;  // above the clip: untouched
                ASSERT_EQ(one.At(x, 270)[0], 20) << x;
            }
        }
}

// The blends, on a known pixel: a flat colour over grey, a texel tinted and added.
TEST(SoftRaster, BlendsAsTheSoftwareRendererDoes) {
    SoftRaster raster(1);
    struct Case {
        const char* what;
        SDL_Color color;
        bool additive, textured;
        uint8_t expect;
    } cases[] = {
        {"opaque fill replaces", {200, 0, 0, 255}, false, false, 200},
        {"half fill mixes", {200, 0, 0, 128}, false, false, uint8_t(100 + (((200 - 100) * 128) >> 8))},
        {"added fill", {200, 0, 0, 128}, true, false, uint8_t(100 + 200 * 128 / 255)},
        {"tinted texel blended", {128, 0, 0, 255}, false, true, uint8_t(250 * 128 / 255)},
        {"tinted texel added, clamped", {255, 0, 0, 255}, true, true, 255},
    };
    const uint8_t texel[4] = {0, 0, 250, 255};  // B, G, R, A: red 250, opaque
    const SoftRaster::Source tex{texel, 4, 1, 1, true};
    for (const Case& c : cases) {
        Picture pic(8, 8, 100, 100, 100);
        SDL_Vertex v[] = {V(0, 0, c.color), V(8, 0, c.color, 1, 0), V(8, 8, c.color, 1, 1), V(0, 8, c.color, 0, 1)};
        const int idx[] = {0, 1, 2, 0, 2, 3};
        raster.Draw(pic.Target(), nullptr, c.textured ? &tex : nullptr, c.additive, v, idx, 6);
        EXPECT_EQ(pic.At(4, 4)[0], c.expect) << c.what;
        EXPECT_EQ(pic.At(0, 0)[0], c.expect) << c.what << ": the quad covers its corner pixels";
    }
}

// A faint texel under a faint tint: below one step of alpha the pixel is left exactly as it was
// (blended or added), from one step on it changes.
TEST(SoftRaster, AlphaBelowOneStepLeavesThePixelAndOneStepChangesIt) {
    SoftRaster raster(1);
    struct Case {
        uint8_t texelAlpha, tintAlpha;
        bool additive;
        bool changes;
    } cases[] = {
        {4, 63, false, false}, {4, 64, false, true}, {1, 254, false, false},
        {1, 255, false, true}, {16, 15, true, false}, {16, 16, true, true},
    };
    for (const Case& c : cases) {
        const uint8_t texel[4] = {255, 255, 255, c.texelAlpha};
        const SoftRaster::Source tex{texel, 4, 1, 1, true};
        const SDL_Color tint{255, 255, 255, c.tintAlpha};
        Picture pic(8, 8, 0, 0, 0);  // on black one step of alpha shows as one step of colour
        SDL_Vertex v[] = {V(0, 0, tint), V(8, 0, tint, 1, 0), V(8, 8, tint, 1, 1), V(0, 8, tint, 0, 1)};
        const int idx[] = {0, 1, 2, 0, 2, 3};
        raster.Draw(pic.Target(), nullptr, &tex, c.additive, v, idx, 6);
        const bool changed = pic.At(3, 3)[0] != 0 || pic.At(3, 3)[1] != 0 || pic.At(3, 3)[2] != 0;
        EXPECT_EQ(changed, c.changes) << "texel alpha " << int(c.texelAlpha) << ", tint alpha " << int(c.tintAlpha)
                                      << (c.additive ? ", added" : ", blended");
    }
}

}  // namespace
}  // namespace bs
