#include "engine/render/SoftRaster.h"

#ifdef __linux__
#include <sched.h>
#endif

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace bs {

namespace {

constexpr int kSub = 16;        // sub-pixel steps a pixel
constexpr float kFar = 1.0e6f;  // vertices beyond this many pixels are a fault upstream: skipped

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}

int64_t CeilDiv(int64_t a, int64_t b) {  // b > 0
    return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}

bool SameColor(SDL_Color a, SDL_Color b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

struct Edge {
    int64_t ax, ay, dx, dy;
    int64_t bias;  // 1 where the edge is top-left: a centre exactly on it counts as inside
    int64_t At(int64_t px, int64_t py) const { return dx * (py - ay) - dy * (px - ax); }
};

// A step over a divisor as whole part and remainder, split once a triangle.
struct Split {
    int64_t quotient, remainder;
    Split(int64_t step, int64_t d) : quotient(FloorDiv(step, d)), remainder(step - quotient * d) {}
};

// floor(n / d) for n = start, start + step, ... (d > 0), exactly, without a division a step.
struct Stepper {
    int64_t quotient, remainder, stepQuotient, stepRemainder, divisor;
    Stepper(int64_t start, const Split& step, int64_t d)
        : quotient(FloorDiv(start, d)),
          remainder(start - quotient * d),
          stepQuotient(step.quotient),
          stepRemainder(step.remainder),
          divisor(d) {}
    void Next() {
        quotient += stepQuotient;
        remainder += stepRemainder;
        if (remainder >= divisor) remainder -= divisor, ++quotient;
    }
    int Clamped(int max) const { return static_cast<int>(std::clamp<int64_t>(quotient, 0, max)); }
};

Edge MakeEdge(int64_t ax, int64_t ay, int64_t bx, int64_t by) {
    Edge e{ax, ay, bx - ax, by - ay, 0};
    e.bias = (e.dy > 0 || (e.dy == 0 && e.dx > 0)) ? 1 : 0;
    return e;
}

// A shape's pixel over the destination, as SDL blits a filled triangle's colour (0..255).
inline void FillPixel(uint8_t* d, uint32_t r, uint32_t g, uint32_t b, uint32_t a, bool additive) {
    if (a == 0) return;
    if (additive) {
        d[0] = static_cast<uint8_t>(std::min<uint32_t>(255, d[0] + r * a / 255));
        d[1] = static_cast<uint8_t>(std::min<uint32_t>(255, d[1] + g * a / 255));
        d[2] = static_cast<uint8_t>(std::min<uint32_t>(255, d[2] + b * a / 255));
        return;
    }
    if (a == 255) {
        d[0] = static_cast<uint8_t>(r), d[1] = static_cast<uint8_t>(g), d[2] = static_cast<uint8_t>(b),
        d[3] = 255;
        return;
    }
    auto mix = [a](int dst, int src) {
        return static_cast<uint8_t>(dst + (((src - dst) * static_cast<int>(a)) >> 8));
    };
    d[0] = mix(d[0], static_cast<int>(r));
    d[1] = mix(d[1], static_cast<int>(g));
    d[2] = mix(d[2], static_cast<int>(b));
    d[3] = static_cast<uint8_t>(a + ((d[3] * (a ^ 0xFF)) >> 8));
}

// A texel already multiplied by the vertex colour over the destination, as SDL blits a picture.
inline void CopyPixel(uint8_t* d, uint32_t r, uint32_t g, uint32_t b, uint32_t a, bool additive) {
    if (a == 0) return;
    r = r * a / 255, g = g * a / 255, b = b * a / 255;
    if (additive) {
        d[0] = static_cast<uint8_t>(std::min<uint32_t>(255, d[0] + r));
        d[1] = static_cast<uint8_t>(std::min<uint32_t>(255, d[1] + g));
        d[2] = static_cast<uint8_t>(std::min<uint32_t>(255, d[2] + b));
        return;
    }
    const uint32_t keep = 255 - a;
    d[0] = static_cast<uint8_t>(r + keep * d[0] / 255);
    d[1] = static_cast<uint8_t>(g + keep * d[1] / 255);
    d[2] = static_cast<uint8_t>(b + keep * d[2] / 255);
    d[3] = static_cast<uint8_t>(a + keep * d[3] / 255);
}

// x / 255 for x in 0..65025 (a product of two bytes), exactly, without a division.
inline uint32_t Div255(uint32_t x) {
    return (x + 1 + (x >> 8)) >> 8;
}

// `count` pixels of one colour, as FillPixel draws each.
void FillRow(uint8_t* d, int64_t count, uint32_t r, uint32_t g, uint32_t b, uint32_t a, bool additive) {
    if (a == 0) return;
    if (additive) {
        const uint32_t ar = Div255(r * a), ag = Div255(g * a), ab = Div255(b * a);
        if ((ar | ag | ab) == 0) return;
        for (int64_t k = 0; k < count; ++k, d += 4) {
            d[0] = static_cast<uint8_t>(std::min<uint32_t>(255, d[0] + ar));
            d[1] = static_cast<uint8_t>(std::min<uint32_t>(255, d[1] + ag));
            d[2] = static_cast<uint8_t>(std::min<uint32_t>(255, d[2] + ab));
        }
        return;
    }
    if (a == 255) {
        const uint8_t px[4] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b),
                               255};
        uint32_t word = 0;
        std::memcpy(&word, px, 4);
        for (int64_t k = 0; k < count; ++k, d += 4) std::memcpy(d, &word, 4);
        return;
    }
    const int ia = static_cast<int>(a), ir = static_cast<int>(r), ig = static_cast<int>(g),
              ib = static_cast<int>(b);
    const uint32_t keep = a ^ 0xFF;
    for (int64_t k = 0; k < count; ++k, d += 4) {
        d[0] = static_cast<uint8_t>(d[0] + (((ir - d[0]) * ia) >> 8));
        d[1] = static_cast<uint8_t>(d[1] + (((ig - d[1]) * ia) >> 8));
        d[2] = static_cast<uint8_t>(d[2] + (((ib - d[2]) * ia) >> 8));
        d[3] = static_cast<uint8_t>(a + ((d[3] * keep) >> 8));
    }
}

// What a texel gives under one tint: its colour tinted and premultiplied, and whether it
// leaves the pixel as it is (below one step of alpha; added, nothing to add).
struct Tinted {
    uint32_t r = 0, g = 0, b = 0, a = 0, keep = 0;
    bool skip = true;
    Tinted(const uint8_t* t, uint32_t cr, uint32_t cg, uint32_t cb, uint32_t ca, int ri, int bi,
           bool additive) {
        if (t[3] * ca < 255) return;
        a = Div255(t[3] * ca);
        r = Div255(Div255(t[ri] * cr) * a), g = Div255(Div255(t[1] * cg) * a),
        b = Div255(Div255(t[bi] * cb) * a);
        keep = 255 - a;
        skip = additive && (r | g | b) == 0;
    }
};

// A row of pixels along one row of texels, u stepping: a texel's run of pixels shares what it
// gives, and a run that leaves the pixels as they are is stepped over whole.
void UprightRow(uint8_t* d, int64_t count, const uint8_t* texels, const Stepper& u, int maxU, uint32_t cr,
                uint32_t cg, uint32_t cb, uint32_t ca, int ri, int bi, bool additive) {
    int64_t q = u.quotient, rem = u.remainder;
    const int64_t sq = u.stepQuotient, sr = u.stepRemainder, div = u.divisor;
    const auto texel = [&](int64_t at) { return texels + std::clamp<int64_t>(at, 0, maxU) * 4; };
    Tinted c(texel(q), cr, cg, cb, ca, ri, bi, additive);
    int64_t shown = q;
    for (int64_t k = 0; k < count;) {
        if (c.skip && sq == 0 && sr > 0) {
            // The pixels left on this texel, at least one.
            const int64_t n = std::min(count - k, (div - rem + sr - 1) / sr);
            k += n, d += 4 * n, rem += n * sr;
        } else {
            if (!c.skip) {
                if (additive) {
                    d[0] = static_cast<uint8_t>(std::min<uint32_t>(255, d[0] + c.r));
                    d[1] = static_cast<uint8_t>(std::min<uint32_t>(255, d[1] + c.g));
                    d[2] = static_cast<uint8_t>(std::min<uint32_t>(255, d[2] + c.b));
                } else {
                    d[0] = static_cast<uint8_t>(c.r + Div255(c.keep * d[0]));
                    d[1] = static_cast<uint8_t>(c.g + Div255(c.keep * d[1]));
                    d[2] = static_cast<uint8_t>(c.b + Div255(c.keep * d[2]));
                    d[3] = static_cast<uint8_t>(c.a + Div255(c.keep * d[3]));
                }
            }
            ++k, d += 4, q += sq, rem += sr;
        }
        if (rem >= div) rem -= div, ++q;
        if (q != shown) {
            if (std::clamp<int64_t>(q, 0, maxU) != std::clamp<int64_t>(shown, 0, maxU))
                c = Tinted(texel(q), cr, cg, cb, ca, ri, bi, additive);
            shown = q;
        }
    }
}

void DrawTriangle(const SoftRaster::Target& target, const SDL_Rect& clip, const SoftRaster::Source* tex,
                  bool additive, const SDL_Vertex* v0, const SDL_Vertex* v1, const SDL_Vertex* v2) {
    for (const SDL_Vertex* v : {v0, v1, v2})
        if (!(std::fabs(v->position.x) < kFar && std::fabs(v->position.y) < kFar)) return;
    auto snap = [](float p) { return static_cast<int64_t>(p) * kSub; };
    int64_t x[3] = {snap(v0->position.x), snap(v1->position.x), snap(v2->position.x)};
    int64_t y[3] = {snap(v0->position.y), snap(v1->position.y), snap(v2->position.y)};
    const SDL_Vertex* vs[3] = {v0, v1, v2};
    int64_t area = MakeEdge(x[0], y[0], x[1], y[1]).At(x[2], y[2]);
    if (area == 0) return;
    if (area < 0) {
        std::swap(x[1], x[2]);
        std::swap(y[1], y[2]);
        std::swap(vs[1], vs[2]);
        area = -area;
    }
    // Edge i faces vertex i: its value at a point, over the area, is that vertex's weight.
    const Edge e[3] = {MakeEdge(x[1], y[1], x[2], y[2]), MakeEdge(x[2], y[2], x[0], y[0]),
                       MakeEdge(x[0], y[0], x[1], y[1])};

    const int64_t minX = std::max<int64_t>(clip.x, FloorDiv(std::min({x[0], x[1], x[2]}), kSub));
    const int64_t maxX = std::min<int64_t>(clip.x + clip.w - 1, CeilDiv(std::max({x[0], x[1], x[2]}), kSub));
    const int64_t minY = std::max<int64_t>(clip.y, FloorDiv(std::min({y[0], y[1], y[2]}), kSub));
    const int64_t maxY = std::min<int64_t>(clip.y + clip.h - 1, CeilDiv(std::max({y[0], y[1], y[2]}), kSub));
    if (minX > maxX || minY > maxY) return;

    // Colours as they are, texture coordinates in whole texels (SDL's software path truncates them).
    int64_t value[3][6];
    for (int i = 0; i < 3; ++i) {
        const SDL_Vertex& v = *vs[i];
        value[i][0] = v.color.r, value[i][1] = v.color.g, value[i][2] = v.color.b, value[i][3] = v.color.a;
        value[i][4] = tex ? static_cast<int64_t>(v.tex_coord.x * static_cast<float>(tex->width)) : 0;
        value[i][5] = tex ? static_cast<int64_t>(v.tex_coord.y * static_cast<float>(tex->height)) : 0;
    }
    const bool uniform = SameColor(vs[0]->color, vs[1]->color) && SameColor(vs[0]->color, vs[2]->color);
    const bool flat = !tex && uniform;
    if (uniform && vs[0]->color.a == 0) return;
    const int64_t stepE[3] = {-e[0].dy * kSub, -e[1].dy * kSub, -e[2].dy * kSub};
    // What each attribute's weighted sum gains a pixel along a row, over the area: the same on
    // every row of the triangle.
    int64_t step[6];
    for (int k = 0; k < 6; ++k)
        step[k] = stepE[0] * value[0][k] + stepE[1] * value[1][k] + stepE[2] * value[2][k];
    const Split split[6] = {{step[0], area}, {step[1], area}, {step[2], area},
                            {step[3], area}, {step[4], area}, {step[5], area}};
    const bool colourAlongRows = step[0] == 0 && step[1] == 0 && step[2] == 0 && step[3] == 0;
    const int ri = tex && tex->bgra ? 2 : 0, bi = tex && tex->bgra ? 0 : 2;
    for (int64_t py = minY; py <= maxY; ++py) {
        const int64_t cy = py * kSub + kSub / 2;
        const int64_t cx0 = minX * kSub + kSub / 2;
        // The exact run of centres inside all three edges on this row.
        int64_t kFirst = 0, kLast = maxX - minX;
        int64_t rowE[3];
        for (int i = 0; i < 3 && kFirst <= kLast; ++i) {
            const int64_t e0 = e[i].At(cx0, cy) + e[i].bias;  // inside: e0 + k·step > 0
            rowE[i] = e0 - e[i].bias;
            const int64_t s = stepE[i];
            if (s == 0) {
                if (e0 <= 0) kFirst = kLast + 1;
            } else if (s > 0) {
                kFirst = std::max(kFirst, FloorDiv(-e0, s) + 1);
            } else {
                kLast = std::min(kLast, CeilDiv(e0, -s) - 1);
            }
        }
        if (kFirst > kLast) continue;
        uint8_t* row = target.pixels + py * target.pitch;
        uint8_t* d = row + (minX + kFirst) * 4;
        const int64_t count = kLast - kFirst + 1;
        if (flat) {
            FillRow(d, count, vs[0]->color.r, vs[0]->color.g, vs[0]->color.b, vs[0]->color.a, additive);
            continue;
        }
        // Each attribute is its vertices' values weighted by the edge values over the area,
        // truncated, as SDL does; the weighted sums step exactly in integers along the row.
        int64_t sum[6];
        for (int k = 0; k < 6; ++k) {
            sum[k] = 0;
            for (int i = 0; i < 3; ++i) sum[k] += (rowE[i] + stepE[i] * kFirst) * value[i][k];
        }
        // Each value is its weighted sum over the area, truncated: a Stepper keeps that quotient
        // exactly, in whole numbers, along the row.
        if (!tex) {
            // Colours are never below zero inside, so the quotient's floor is the truncation.
            Stepper sr(sum[0], split[0], area), sg(sum[1], split[1], area), sb(sum[2], split[2], area),
                sa(sum[3], split[3], area);
            if (colourAlongRows) {
                // The colour changes only from row to row (a vertical gradient): one fill.
                FillRow(d, count, static_cast<uint32_t>(sr.Clamped(255)),
                        static_cast<uint32_t>(sg.Clamped(255)), static_cast<uint32_t>(sb.Clamped(255)),
                        static_cast<uint32_t>(sa.Clamped(255)), additive);
                continue;
            }
            for (int64_t k = 0; k < count; ++k, d += 4, sr.Next(), sg.Next(), sb.Next(), sa.Next())
                FillPixel(d, static_cast<uint32_t>(sr.Clamped(255)), static_cast<uint32_t>(sg.Clamped(255)),
                          static_cast<uint32_t>(sb.Clamped(255)), static_cast<uint32_t>(sa.Clamped(255)),
                          additive);
            continue;
        }
        const int maxU = tex->width - 1, maxV = tex->height - 1;
        if (uniform) {
            // One colour over the triangle (glows, pictures, labels): only the texel varies, and
            // a magnified picture repeats each texel over several pixels, so what a texel gives
            // is worked out once for its run.
            const uint32_t cr = vs[0]->color.r, cg = vs[0]->color.g, cb = vs[0]->color.b, ca = vs[0]->color.a;
            // Below zero the floor and the truncation differ, but both clamp to the first texel.
            Stepper su(sum[4], split[4], area), sv(sum[5], split[5], area);
            if (split[5].quotient == 0 && split[5].remainder == 0) {
                // The same row of texels all along (an upright quad): only u steps.
                const uint8_t* texels = tex->pixels + static_cast<ptrdiff_t>(sv.Clamped(maxV)) * tex->pitch;
                UprightRow(d, count, texels, su, maxU, cr, cg, cb, ca, ri, bi, additive);
                continue;
            }
            const uint8_t* last = nullptr;
            bool skip = true;
            uint32_t pr = 0, pg = 0, pb = 0, pa = 0, keep = 0;
            for (int64_t k = 0; k < count; ++k, d += 4, su.Next(), sv.Next()) {
                const uint8_t* t = tex->pixels + static_cast<ptrdiff_t>(sv.Clamped(maxV)) * tex->pitch +
                                   su.Clamped(maxU) * 4;
                if (t != last) {
                    last = t;
                    // Below one step of alpha the pixel keeps its value (CopyPixel would leave it).
                    skip = t[3] * ca < 255;
                    if (!skip) {
                        pa = Div255(t[3] * ca);
                        pr = Div255(Div255(t[ri] * cr) * pa), pg = Div255(Div255(t[1] * cg) * pa),
                        pb = Div255(Div255(t[bi] * cb) * pa);
                        keep = 255 - pa;
                        // Nothing to add leaves the pixel as it is.
                        if (additive && (pr | pg | pb) == 0) skip = true;
                    }
                }
                if (skip) continue;
                if (additive) {
                    d[0] = static_cast<uint8_t>(std::min<uint32_t>(255, d[0] + pr));
                    d[1] = static_cast<uint8_t>(std::min<uint32_t>(255, d[1] + pg));
                    d[2] = static_cast<uint8_t>(std::min<uint32_t>(255, d[2] + pb));
                } else {
                    d[0] = static_cast<uint8_t>(pr + Div255(keep * d[0]));
                    d[1] = static_cast<uint8_t>(pg + Div255(keep * d[1]));
                    d[2] = static_cast<uint8_t>(pb + Div255(keep * d[2]));
                    d[3] = static_cast<uint8_t>(pa + Div255(keep * d[3]));
                }
            }
            continue;
        }
        Stepper sr(sum[0], split[0], area), sg(sum[1], split[1], area), sb(sum[2], split[2], area),
            sa(sum[3], split[3], area), su(sum[4], split[4], area), sv(sum[5], split[5], area);
        for (int64_t k = 0; k < count;
             ++k, d += 4, sr.Next(), sg.Next(), sb.Next(), sa.Next(), su.Next(), sv.Next()) {
            const uint8_t* t =
                tex->pixels + static_cast<ptrdiff_t>(sv.Clamped(maxV)) * tex->pitch + su.Clamped(maxU) * 4;
            const uint32_t r = static_cast<uint32_t>(sr.Clamped(255)),
                           g = static_cast<uint32_t>(sg.Clamped(255)),
                           b = static_cast<uint32_t>(sb.Clamped(255)),
                           a = static_cast<uint32_t>(sa.Clamped(255));
            CopyPixel(d, t[ri] * r / 255, t[1] * g / 255, t[bi] * b / 255, t[3] * a / 255, additive);
        }
    }
}

}  // namespace

int SoftRaster::MachineThreads() {
    unsigned cores = std::thread::hardware_concurrency();
#ifdef __linux__
    // The cores this process may run on (a CI job pinned to two of many), not the machine's.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
    return static_cast<int>(std::clamp(cores, 1u, 8u));
}

SoftRaster::SoftRaster(int threads) {
    if (threads <= 0)
        if (const char* env = std::getenv("BS_RASTER_THREADS"); env && *env) threads = std::atoi(env);
    if (threads <= 0) threads = MachineThreads();
    threads = std::min(threads, 64);
    for (int i = 1; i < threads; ++i) helpers.emplace_back([this] { Help(); });
}

SoftRaster::~SoftRaster() {
    {
        std::lock_guard<std::mutex> hold(lock);
        stopping = true;
    }
    wake.notify_all();
    for (auto& t : helpers) t.join();
}

void SoftRaster::Defer(bool on) {
    if (!on) Finish();
    deferring = on;
}

void SoftRaster::Draw(const Target& to, const SDL_Rect* clip, const Source* texture, bool additive,
                      const SDL_Vertex* vertexList, const int* indexList, int indexCount) {
    SDL_Rect whole{0, 0, to.width, to.height};
    SDL_Rect area = whole;
    if (clip && !SDL_IntersectRect(clip, &whole, &area)) return;
    if (texture && (!texture->pixels || texture->width <= 0 || texture->height <= 0)) return;
    const int triangles = std::max(0, indexCount / 3);
    if (triangles == 0) return;
    if (!ops.empty() && to.pixels != target.pixels) Finish();  // bands are rows of one target
    // What the batch can reach, and the rows of each run of triangles. Triangles with a vertex
    // beyond kFar are skipped when drawn, so they reach nothing.
    float x0 = kFar, y0 = kFar, x1 = -kFar, y1 = -kFar;
    int vertexCount = 0;
    const size_t firstChunk = chunks.size();
    for (int t = 0; t < triangles; ++t) {
        if (t % kChunk == 0) chunks.push_back({INT_MAX, INT_MIN});
        float ty0 = kFar, ty1 = -kFar, tx0 = kFar, tx1 = -kFar;
        bool far = false;
        for (int k = 0; k < 3; ++k) {
            const int i = indexList[3 * t + k];
            if (i < 0) {  // a fault upstream: nothing of this batch is drawn
                chunks.resize(firstChunk);
                return;
            }
            vertexCount = std::max(vertexCount, i + 1);
            const SDL_FPoint p = vertexList[i].position;
            if (!(std::fabs(p.x) < kFar && std::fabs(p.y) < kFar)) far = true;
            tx0 = std::min(tx0, p.x), tx1 = std::max(tx1, p.x), ty0 = std::min(ty0, p.y),
            ty1 = std::max(ty1, p.y);
        }
        if (far) continue;
        x0 = std::min(x0, tx0), x1 = std::max(x1, tx1), y0 = std::min(y0, ty0), y1 = std::max(y1, ty1);
        Chunk& c = chunks.back();
        c.y0 = std::min(c.y0, static_cast<int>(std::floor(ty0)) - 1);
        c.y1 = std::max(c.y1, static_cast<int>(std::ceil(ty1)) + 1);
    }
    const SDL_Rect batchReach{static_cast<int>(std::floor(x0)) - 1, static_cast<int>(std::floor(y0)) - 1,
                              static_cast<int>(std::ceil(x1 - x0)) + 3,
                              static_cast<int>(std::ceil(y1 - y0)) + 3};
    Op op;
    if (x1 < x0 || !SDL_IntersectRect(&batchReach, &area, &op.area)) {
        chunks.resize(firstChunk);
        return;
    }
    op.additive = additive;
    op.textured = texture != nullptr;
    if (texture) op.source = *texture;
    op.vertexBase = static_cast<int>(vertices.size());
    op.firstIndex = static_cast<int>(indices.size());
    op.triangles = triangles;
    op.firstChunk = static_cast<int>(firstChunk);
    vertices.insert(vertices.end(), vertexList, vertexList + vertexCount);
    indices.insert(indices.end(), indexList, indexList + 3 * triangles);
    Record(to, op);
}

void SoftRaster::Copy(const Target& to, const SDL_Rect& where, const Source& picture, int fromX, int fromY,
                      Blend blend, uint8_t strength) {
    if (!picture.pixels || (blend == Blend::Additive && strength == 0)) return;
    // Inside the target and inside the picture.
    SDL_Rect within{0, 0, to.width, to.height}, area{};
    if (!SDL_IntersectRect(&where, &within, &area)) return;
    const SDL_Rect inPicture{where.x - fromX, where.y - fromY, picture.width, picture.height};
    if (!SDL_IntersectRect(&area, &inPicture, &area)) return;
    if (!ops.empty() && to.pixels != target.pixels) Finish();
    Op op;
    op.copy = true;
    op.area = area;
    op.source = picture;
    op.fromX = fromX + (area.x - where.x);
    op.fromY = fromY + (area.y - where.y);
    op.blend = blend;
    op.strength = strength;
    Record(to, op);
}

void SoftRaster::Record(const Target& to, const Op& op) {
    if (ops.empty()) {
        target = to;
        reach = op.area;
        reachPixels = 0;
    } else {
        SDL_UnionRect(&reach, &op.area, &reach);
    }
    reachPixels += static_cast<long>(op.area.w) * op.area.h;
    ops.push_back(op);
    if (!deferring) Finish();
}

void SoftRaster::Finish() {
    if (ops.empty()) return;
    const int n = Threads();
    constexpr long kWorthSharing =
        64 * 1024;  // pixels of reach: a label or a few shapes are not worth the handover
    if (helpers.empty() || reachPixels < kWorthSharing || reach.h < n * 8) {
        DrawBand(reach);
    } else {
        // A few bands a thread, so one that started late or met the heavy rows does not keep the
        // others waiting.
        uint64_t mine = 0;
        {
            std::lock_guard<std::mutex> hold(lock);
            mine = ++round;
            // The new tag first: a helper still looping on the last round's tag then fails its
            // exchange instead of taking a band past that round's end by this round's count.
            next.store((mine & 0xFFFFFFFFu) << 32);
            bandRows = std::max(8, (reach.h + 4 * n - 1) / (4 * n));
            bandCount.store((reach.h + bandRows - 1) / bandRows);
            finished.store(0);
        }
        wake.notify_all();
        TakeBands(mine);
        std::unique_lock<std::mutex> hold(lock);
        done.wait(hold, [&] { return finished.load() == bandCount.load(); });
    }
    ops.clear();
    vertices.clear();
    indices.clear();
    chunks.clear();
}

void SoftRaster::TakeBands(uint64_t mine) {
    const uint64_t tag = (mine & 0xFFFFFFFFu) << 32;
    for (;;) {
        uint64_t cur = next.load();
        int band = 0, count = 0;
        for (;;) {
            if ((cur & ~uint64_t{0xFFFFFFFFu}) != tag) return;  // a later round: not ours to draw
            band = static_cast<int>(cur & 0xFFFFFFFFu);
            // Possibly a later round's count already; then the exchange below fails on the tag.
            count = bandCount.load();
            if (band >= count) return;
            if (next.compare_exchange_weak(cur, cur + 1)) break;
        }
        const int y0 = reach.y + band * bandRows;
        DrawBand({reach.x, y0, reach.w, std::min(bandRows, reach.y + reach.h - y0)});
        // Our band holds the round open, so count is still this round's.
        if (finished.fetch_add(1) + 1 == count) {
            // Through the lock, so the caller cannot miss the wake between its test and its wait.
            { std::lock_guard<std::mutex> hold(lock); }
            done.notify_one();
        }
    }
}

void SoftRaster::Help() {
    uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock<std::mutex> hold(lock);
            wake.wait(hold, [&] { return stopping || round != seen; });
            if (stopping) return;
            seen = round;
        }
        TakeBands(seen);
    }
}

void SoftRaster::DrawBand(const SDL_Rect& band) const {
    for (const Op& op : ops) {
        SDL_Rect area{};
        if (SDL_IntersectRect(&op.area, &band, &area)) {
            if (op.copy)
                CopyRows(op, area);
            else
                DrawOp(op, area);
        }
    }
}

void SoftRaster::DrawOp(const Op& op, const SDL_Rect& area) const {
    const SDL_Vertex* vs = vertices.data() + op.vertexBase;
    const int* idx = indices.data() + op.firstIndex;
    const Source* texture = op.textured ? &op.source : nullptr;
    const float top = static_cast<float>(area.y) - 1, bottom = static_cast<float>(area.y + area.h) + 1;
    for (int first = 0, c = op.firstChunk; first < op.triangles; first += kChunk, ++c) {
        if (chunks[c].y1 < area.y || chunks[c].y0 >= area.y + area.h) continue;
        const int end = std::min(op.triangles, first + kChunk);
        for (int t = first; t < end; ++t) {
            const SDL_Vertex* a = &vs[idx[3 * t]];
            const SDL_Vertex* b = &vs[idx[3 * t + 1]];
            const SDL_Vertex* c3 = &vs[idx[3 * t + 2]];
            // Outside the band's rows (a NaN passes, and DrawTriangle drops it).
            if (std::max({a->position.y, b->position.y, c3->position.y}) < top ||
                std::min({a->position.y, b->position.y, c3->position.y}) > bottom)
                continue;
            DrawTriangle(target, area, texture, op.additive, a, b, c3);
        }
    }
}

void SoftRaster::CopyRows(const Op& op, const SDL_Rect& area) const {
    const Source& s = op.source;
    const uint32_t scale = op.strength;
    for (int y = area.y; y < area.y + area.h; ++y) {
        const uint8_t* from = s.pixels + static_cast<ptrdiff_t>(op.fromY + (y - op.area.y)) * s.pitch +
                              (op.fromX + (area.x - op.area.x)) * 4;
        uint8_t* d = target.pixels + static_cast<ptrdiff_t>(y) * target.pitch + area.x * 4;
        for (int x = 0; x < area.w; ++x, from += 4, d += 4) {
            if ((from[0] | from[1] | from[2]) == 0 && (op.blend == Blend::Additive || from[3] == 0)) continue;
            if (op.blend == Blend::Premultiplied) {
                const uint32_t keep = 255u - from[3];
                for (int i = 0; i < 3; ++i)
                    d[i] = static_cast<uint8_t>(std::min<uint32_t>(255, from[i] + (d[i] * keep + 127) / 255));
                d[3] = static_cast<uint8_t>(from[3] + (d[3] * keep + 127) / 255);
            } else {
                for (int i = 0; i < 3; ++i)
                    d[i] =
                        static_cast<uint8_t>(std::min<uint32_t>(255, d[i] + (from[i] * scale + 127) / 255));
            }
        }
    }
}

}  // namespace bs
