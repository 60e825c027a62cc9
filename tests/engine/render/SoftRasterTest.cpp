#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "engine/render/SoftRaster.h"

#ifdef __linux__
#include <sched.h>
#endif

namespace bs {
namespace {

// An RGBA32 picture of one colour, with the raster's view of it.
struct Picture {
    int w, h;
    std::vector<uint8_t> px;
    Picture(int width, int height, uint8_t r, uint8_t g, uint8_t b)
        : w(width), h(height), px(size_t(width) * height * 4) {
        for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 255;
    }
    SoftRaster::Target Target() { return {px.data(), w * 4, w, h}; }
    const uint8_t* At(int x, int y) const { return &px[(size_t(y) * w + x) * 4]; }
};

// Where two pictures of one size first differ, "" when they do not.
std::string FirstDifference(const Picture& a, const Picture& b) {
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            for (int i = 0; i < 4; ++i)
                if (a.At(x, y)[i] != b.At(x, y)[i])
                    return "pixel " + std::to_string(x) + "," + std::to_string(y) + " byte " +
                           std::to_string(i) + ": " + std::to_string(a.At(x, y)[i]) + " against " +
                           std::to_string(b.At(x, y)[i]);
    return "";
}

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
    const float pts[][2] = {{4, 4},   {20, 4},  {40, 4}, {60, 4}, {60, 30},
                            {60, 60}, {33, 60}, {4, 60}, {4, 27}};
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
            banded.Draw(many.Target(), &clip, t, additive, v.data(), idx.data(),
                        static_cast<int>(idx.size()));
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
        SDL_Vertex v[] = {V(0, 0, c.color), V(8, 0, c.color, 1, 0), V(8, 8, c.color, 1, 1),
                          V(0, 8, c.color, 0, 1)};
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
        {4, 63, false, false}, {4, 64, false, true},  {1, 254, false, false},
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
        EXPECT_EQ(changed, c.changes) << "texel alpha " << int(c.texelAlpha) << ", tint alpha "
                                      << int(c.tintAlpha) << (c.additive ? ", added" : ", blended");
    }
}

// Random triangles in [lo, hi) with random colours (and texture coordinates), in batches of
// `perBatch`, each drawn through `draw`.
void RandomBatches(std::mt19937& rng, int batches, int perBatch, float lo, float hi,
                   const std::function<void(const std::vector<SDL_Vertex>&, const std::vector<int>&)>& draw,
                   bool oneColourEach = false) {
    std::uniform_real_distribution<float> pos(lo, hi), col(0, 255), uv(0, 1);
    for (int b = 0; b < batches; ++b) {
        std::vector<SDL_Vertex> v;
        std::vector<int> idx;
        for (int i = 0; i < perBatch; ++i) {
            SDL_Color c{uint8_t(col(rng)), uint8_t(col(rng)), uint8_t(col(rng)), uint8_t(col(rng))};
            for (int k = 0; k < 3; ++k) {
                if (!oneColourEach)
                    c = {uint8_t(col(rng)), uint8_t(col(rng)), uint8_t(col(rng)), uint8_t(col(rng))};
                v.push_back(V(pos(rng), pos(rng), c, uv(rng), uv(rng)));
                idx.push_back(static_cast<int>(v.size()) - 1);
            }
        }
        draw(v, idx);
    }
}

// A soft round spot, B, G, R, A, like the renderer's glow: clear at its corners.
std::vector<uint8_t> Spot(int side) {
    std::vector<uint8_t> px(size_t(side) * side * 4);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const float dx = (x + 0.5f) / side * 2 - 1, dy = (y + 0.5f) / side * 2 - 1;
            const float a = std::max(0.0f, 1 - std::sqrt(dx * dx + dy * dy));
            uint8_t* p = &px[(size_t(y) * side + x) * 4];
            p[0] = uint8_t(120 + x), p[1] = uint8_t(200 - y), p[2] = 255, p[3] = uint8_t(a * a * 255);
        }
    return px;
}

// Drawn deferred and in bands on several threads, a list of batches (and copies of a layer)
// gives exactly the pixels of one thread drawing each batch as it comes: every pixel sees the
// batches in order, whatever band it falls in and however small each batch is.
TEST(SoftRaster, DeferredBandsDrawTheSamePictureAsOneThreadBatchByBatch) {
    std::vector<uint8_t> spot = Spot(32), texels(8 * 8 * 4);
    for (size_t i = 0; i < texels.size(); ++i) texels[i] = uint8_t(i * 37);
    const SoftRaster::Source glow{spot.data(), 32 * 4, 32, 32, true}, tex{texels.data(), 32, 8, 8, false};
    // Each scene draws onto the frame (300 x 300) and may use a layer (120 x 90) of its own.
    using Scene = std::function<void(SoftRaster&, Picture & frame, Picture & layer)>;
    const auto batches = [](const SoftRaster::Source* t, bool additive, int count, int each,
                            const SDL_Rect* clip, bool oneColourEach) {
        return [=](SoftRaster& r, Picture& frame, Picture&) {
            std::mt19937 rng(11);
            RandomBatches(
                rng, count, each, -30, 330,
                [&](const std::vector<SDL_Vertex>& v, const std::vector<int>& i) {
                    r.Draw(frame.Target(), clip, t, additive, v.data(), i.data(), static_cast<int>(i.size()));
                },
                oneColourEach);
        };
    };
    static const SDL_Rect kClip{13, 37, 201, 195};
    const struct Case {
        std::string name;
        Scene scene;
    } cases[] = {
        {"many small blended batches, shaded", batches(nullptr, false, 60, 4, nullptr, false)},
        {"flat colours, added", batches(nullptr, true, 40, 6, nullptr, true)},
        {"pictures in one tint each, blended", batches(&tex, false, 30, 5, nullptr, true)},
        {"soft spots in one tint each, added", batches(&glow, true, 30, 5, nullptr, true)},
        {"texels tinted per vertex", batches(&tex, false, 30, 5, nullptr, false)},
        {"clipped across the bands", batches(&glow, false, 30, 8, &kClip, false)},
        {"slivers a row or two high at every height",
         [](SoftRaster& r, Picture& frame, Picture&) {
             for (int y = 0; y < 300; y += 3) {
                 const float top = static_cast<float>(y) + (y % 7) * 0.1f;
                 const SDL_Color c{uint8_t(y), uint8_t(255 - y % 256), 90, uint8_t(60 + y % 150)};
                 SDL_Vertex v[] = {V(-5, top, c), V(310, top + 0.6f, c), V(150, top + 1.8f, c)};
                 const int idx[] = {0, 1, 2};
                 r.Draw(frame.Target(), nullptr, nullptr, y % 2 == 0, v, idx, 3);
             }
         }},
        {"a layer drawn, then copied under and over the frame's batches",
         [&](SoftRaster& r, Picture& frame, Picture& layer) {
             std::mt19937 rng(5);
             const auto onto = [&](Picture& p, const SoftRaster::Source* t, bool additive) {
                 return [&, t, additive](const std::vector<SDL_Vertex>& v, const std::vector<int>& i) {
                     r.Draw(p.Target(), nullptr, t, additive, v.data(), i.data(), static_cast<int>(i.size()));
                 };
             };
             const SoftRaster::Source cache{layer.px.data(), layer.w * 4, layer.w, layer.h, false};
             RandomBatches(rng, 10, 6, -30, 330, onto(frame, nullptr, false));
             RandomBatches(rng, 6, 4, -10, 130,
                           onto(layer, &glow, true));  // another target: the list is drawn first
             r.Copy(frame.Target(), {40, 100, 120, 90}, cache, 0, 0, SoftRaster::Blend::Premultiplied);
             r.Copy(frame.Target(), {150, 20, 100, 60}, cache, 10, 20, SoftRaster::Blend::Additive, 90);
             RandomBatches(rng, 10, 6, -30, 330, onto(frame, &tex, false));
             // Past the frame's edges and the picture's: only what lies inside both is copied.
             r.Copy(frame.Target(), {250, 260, 120, 90}, cache, 0, 0, SoftRaster::Blend::Premultiplied);
             r.Copy(frame.Target(), {-20, -10, 120, 90}, cache, 30, 0, SoftRaster::Blend::Additive, 255);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Picture straightFrame(300, 300, 20, 10, 40), straightLayer(120, 90, 0, 0, 0);
        SoftRaster one(1);
        c.scene(one, straightFrame, straightLayer);
        for (int threads : {3, 4}) {
            Picture frame(300, 300, 20, 10, 40), layer(120, 90, 0, 0, 0);
            SoftRaster banded(threads);
            banded.Defer(true);
            c.scene(banded, frame, layer);
            banded.Defer(false);
            EXPECT_EQ(FirstDifference(frame, straightFrame), "") << threads << " threads";
            EXPECT_EQ(FirstDifference(layer, straightLayer), "") << threads << " threads";
        }
        EXPECT_NE(FirstDifference(straightFrame, Picture(300, 300, 20, 10, 40)), "")
            << "the scene draws something";
    }
}

// While deferring, nothing lands until Finish; after it the sources may change freely.
TEST(SoftRaster, DeferredBatchesLandAtFinishWithTheSourcesAsTheyWereThen) {
    SoftRaster raster(4);
    Picture pic(400, 400, 0, 0, 0);
    std::vector<uint8_t> texel = {0, 0, 200, 255};  // B, G, R, A: red 200
    const SoftRaster::Source tex{texel.data(), 4, 1, 1, true};
    const SDL_Color white{255, 255, 255, 255};
    SDL_Vertex v[] = {V(0, 0, white), V(400, 0, white, 1, 0), V(400, 400, white, 1, 1),
                      V(0, 400, white, 0, 1)};
    const int idx[] = {0, 1, 2, 0, 2, 3};
    raster.Defer(true);
    raster.Draw(pic.Target(), nullptr, &tex, false, v, idx, 6);
    EXPECT_EQ(pic.At(200, 200)[0], 0) << "drawn before Finish";
    raster.Finish();
    EXPECT_EQ(pic.At(200, 200)[0], 200);
    EXPECT_EQ(pic.At(399, 399)[0], 200);
    texel[2] = 50;
    raster.Draw(pic.Target(), nullptr, &tex, true, v, idx, 6);
    raster.Defer(false);
    EXPECT_EQ(pic.At(200, 200)[0], 250);  // added at Defer(false)
    EXPECT_EQ(pic.At(0, 0)[0], 250);
}

// The thread count: as asked, from the environment when not, from the machine otherwise.
TEST(SoftRaster, ThreadsAsAskedFromTheEnvironmentOrTheMachine) {
    EXPECT_EQ(SoftRaster(3).Threads(), 3);
    setenv("BS_RASTER_THREADS", "2", 1);
    EXPECT_EQ(SoftRaster().Threads(), 2);
    EXPECT_EQ(SoftRaster(5).Threads(), 5);
    unsetenv("BS_RASTER_THREADS");
    EXPECT_EQ(SoftRaster().Threads(), SoftRaster::MachineThreads());
    EXPECT_GE(SoftRaster::MachineThreads(), 1);
#ifdef __linux__
    // Pinned to one core (as a CI job may be on a machine of many), one thread draws.
    cpu_set_t before, one;
    ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &before)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    EXPECT_EQ(SoftRaster::MachineThreads(), 1);
    EXPECT_EQ(SoftRaster().Threads(), 1);
    sched_setaffinity(0, sizeof before, &before);
#endif
}

// Each pixel worked out on its own, from the rules the raster keeps (vertices truncated to whole
// pixels in sixteenths, centres inside by the top-left rule, attributes weighted by the edge
// values and truncated, SDL's blends with their divisions by 255): no stepping along rows, no
// values kept from one pixel to the next.
void ReferenceTriangle(Picture& pic, const SoftRaster::Source* tex, bool additive, SDL_Vertex a, SDL_Vertex b,
                       SDL_Vertex c) {
    const auto snap = [](float p) { return static_cast<int64_t>(p) * 16; };
    const auto floorDiv = [](int64_t n, int64_t d) { return n >= 0 ? n / d : -((-n + d - 1) / d); };
    SDL_Vertex v[3] = {a, b, c};
    int64_t x[3], y[3];
    for (int i = 0; i < 3; ++i) x[i] = snap(v[i].position.x), y[i] = snap(v[i].position.y);
    const auto edge = [&](int i, int j, int64_t px, int64_t py) {
        return (x[j] - x[i]) * (py - y[i]) - (y[j] - y[i]) * (px - x[i]);
    };
    int64_t area = edge(0, 1, x[2], y[2]);
    if (area == 0) return;
    if (area < 0) {
        std::swap(v[1], v[2]), std::swap(x[1], x[2]), std::swap(y[1], y[2]);
        area = -area;
    }
    const int from[3] = {1, 2, 0}, to[3] = {2, 0, 1};  // edge i faces vertex i
    int bias[3];
    for (int i = 0; i < 3; ++i) {
        const int64_t dx = x[to[i]] - x[from[i]], dy = y[to[i]] - y[from[i]];
        bias[i] = (dy > 0 || (dy == 0 && dx > 0)) ? 1 : 0;
    }
    for (int py = 0; py < pic.h; ++py)
        for (int px = 0; px < pic.w; ++px) {
            int64_t w[3];
            bool inside = true;
            for (int i = 0; i < 3; ++i) {
                w[i] = edge(from[i], to[i], px * 16 + 8, py * 16 + 8);
                inside = inside && w[i] + bias[i] > 0;
            }
            if (!inside) continue;
            const auto weigh = [&](auto value, int64_t max) {
                int64_t sum = 0;
                for (int i = 0; i < 3; ++i) sum += w[i] * value(v[i]);
                return static_cast<uint32_t>(std::clamp<int64_t>(floorDiv(sum, area), 0, max));
            };
            const uint32_t r = weigh([](const SDL_Vertex& q) { return int64_t{q.color.r}; }, 255);
            const uint32_t g = weigh([](const SDL_Vertex& q) { return int64_t{q.color.g}; }, 255);
            const uint32_t bl = weigh([](const SDL_Vertex& q) { return int64_t{q.color.b}; }, 255);
            const uint32_t al = weigh([](const SDL_Vertex& q) { return int64_t{q.color.a}; }, 255);
            uint8_t* d = &pic.px[(size_t(py) * pic.w + px) * 4];
            if (!tex) {  // SDL's fill of a shape
                if (al == 0) continue;
                if (additive) {
                    d[0] = uint8_t(std::min<uint32_t>(255, d[0] + r * al / 255));
                    d[1] = uint8_t(std::min<uint32_t>(255, d[1] + g * al / 255));
                    d[2] = uint8_t(std::min<uint32_t>(255, d[2] + bl * al / 255));
                } else if (al == 255) {
                    d[0] = uint8_t(r), d[1] = uint8_t(g), d[2] = uint8_t(bl), d[3] = 255;
                } else {
                    const auto mix = [&](int dst, int src) {
                        return uint8_t(dst + (((src - dst) * int(al)) >> 8));
                    };
                    d[0] = mix(d[0], int(r)), d[1] = mix(d[1], int(g)), d[2] = mix(d[2], int(bl));
                    d[3] = uint8_t(al + ((d[3] * (al ^ 0xFF)) >> 8));
                }
                continue;
            }
            const int64_t maxU = tex->width - 1, maxV = tex->height - 1;
            const uint32_t u =
                weigh([&](const SDL_Vertex& q) { return int64_t(q.tex_coord.x * float(tex->width)); }, maxU);
            const uint32_t t =
                weigh([&](const SDL_Vertex& q) { return int64_t(q.tex_coord.y * float(tex->height)); }, maxV);
            const uint8_t* texel = tex->pixels + t * tex->pitch + u * 4;
            const int ri = tex->bgra ? 2 : 0, bi = tex->bgra ? 0 : 2;
            // SDL's blit of a tinted picture
            const uint32_t sa = texel[3] * al / 255;
            if (sa == 0) continue;
            const uint32_t sr = texel[ri] * r / 255 * sa / 255, sg = texel[1] * g / 255 * sa / 255,
                           sb = texel[bi] * bl / 255 * sa / 255;
            if (additive) {
                d[0] = uint8_t(std::min<uint32_t>(255, d[0] + sr));
                d[1] = uint8_t(std::min<uint32_t>(255, d[1] + sg));
                d[2] = uint8_t(std::min<uint32_t>(255, d[2] + sb));
            } else {
                const uint32_t keep = 255 - sa;
                d[0] = uint8_t(sr + keep * d[0] / 255), d[1] = uint8_t(sg + keep * d[1] / 255);
                d[2] = uint8_t(sb + keep * d[2] / 255), d[3] = uint8_t(sa + keep * d[3] / 255);
            }
        }
}

// The raster's rows, stepped and with what a texel gives kept over its run, give each pixel
// exactly what working it out on its own gives: shapes flat, shaded and in vertical gradients,
// pictures magnified and shrunk, in one tint and tinted per vertex, blended and added.
TEST(SoftRaster, EveryPixelIsWhatTheRulesGiveItOnItsOwn) {
    std::mt19937 rng(3);
    std::vector<uint8_t> noise(8 * 8 * 4), spot = Spot(16);
    for (auto& b : noise) b = uint8_t(rng());
    for (size_t i = 3; i < noise.size(); i += 16) noise[i] = uint8_t(i % 3);  // some clear and faint texels
    const SoftRaster::Source noisy{noise.data(), 32, 8, 8, false}, glow{spot.data(), 64, 16, 16, true};
    enum class Paint { OneColour, PerVertex, Vertical, Upright };
    const struct Case {
        const char* name;
        const SoftRaster::Source* texture;
        Paint paint;
        float lo, hi;  // where the vertices fall
    } cases[] = {
        {"flat shapes", nullptr, Paint::OneColour, -20, 110},
        {"shaded shapes", nullptr, Paint::PerVertex, -20, 110},
        {"vertical gradients", nullptr, Paint::Vertical, -20, 110},
        {"a soft spot magnified, one tint", &glow, Paint::OneColour, -20, 110},
        {"a picture shrunk, one tint", &noisy, Paint::OneColour, 30, 40},
        {"a soft spot on upright quads, one tint", &glow, Paint::Upright, -20, 110},
        {"a picture on small upright quads, one tint", &noisy, Paint::Upright, 30, 45},
        {"a picture tinted per vertex", &noisy, Paint::PerVertex, -20, 110},
    };
    for (const Case& c : cases)
        for (bool additive : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (additive ? ", added" : ", blended"));
            Picture raster(96, 96, 70, 140, 210), reference(96, 96, 70, 140, 210);
            SoftRaster one(1);
            std::uniform_real_distribution<float> pos(c.lo, c.hi), uv(-0.2f, 1.2f);
            std::uniform_int_distribution<int> byte(0, 255);
            for (int n = 0; n < 60; ++n) {
                SDL_Vertex v[3];
                const SDL_Color tint{uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)),
                                     uint8_t(byte(rng))};
                for (auto& q : v) {
                    q = V(pos(rng), pos(rng), tint, uv(rng), uv(rng));
                    if (c.paint == Paint::PerVertex)
                        q.color = {uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)),
                                   uint8_t(byte(rng))};
                }
                if (c.paint == Paint::Upright) {  // an upright quad's half: one row of texels a row
                    v[1].position.y = v[0].position.y, v[1].tex_coord.y = v[0].tex_coord.y;
                    v[2].position.x = v[0].position.x, v[2].tex_coord.x = v[0].tex_coord.x;
                }
                if (c.paint == Paint::Vertical) {  // an axis-aligned quad's half: colours by row only
                    v[1].position.y = v[0].position.y, v[1].color = v[0].color;
                    v[2].position.x = v[0].position.x;
                    v[2].color = {uint8_t(byte(rng)), uint8_t(byte(rng)), uint8_t(byte(rng)),
                                  uint8_t(byte(rng))};
                }
                const int idx[] = {0, 1, 2};
                one.Draw(raster.Target(), nullptr, c.texture, additive, v, idx, 3);
                ReferenceTriangle(reference, c.texture, additive, v[0], v[1], v[2]);
                ASSERT_EQ(FirstDifference(raster, reference), "") << "triangle " << n;
            }
        }
}

}  // namespace
}  // namespace bs
