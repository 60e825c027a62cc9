/*
 * Rasterises shapes and masks into a float picture and turns it into an 8-bit surface or a PNG.
 * Fill, Glow and Draw work out a coverage for each pixel, sample the paint at the pixel's centre,
 * and pass the coverage times opacity and clip to Blend, which alone changes pixels. The buffer is
 * premultiplied; At divides alpha out again, and ToSurface reads through At, so saved pictures
 * hold straight alpha.
 */
#include "Canvas.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace bs {

Canvas::Canvas(int width, int height)
    : width(width), height(height), rgba(size_t(width) * height * 4, 0.0f) {}

float Canvas::ClipAt(float x, float y) const {
    if (!clip) return 1.0f;
    return std::clamp(0.5f - clip->At(x, y), 0.0f, 1.0f);
}

void Canvas::Blend(int x, int y, const Color& c, float coverage) {
    const float a = std::clamp(c.a * coverage, 0.0f, 1.0f);
    if (a <= 0.0f) return;
    float* p = &rgba[(size_t(y) * width + x) * 4];
    const float keep = 1.0f - a;
    p[0] = c.r * a + p[0] * keep;
    p[1] = c.g * a + p[1] * keep;
    p[2] = c.b * a + p[2] * keep;
    p[3] = a + p[3] * keep;
}

void Canvas::Fill(const Shape& shape, const Paint& paint, float opacity) {
    // The anti-aliased edge reaches half a pixel past the shape, so the box is widened to visit
    // those pixels.
    const Bounds b = shape.Box().Grow(1.0f);
    const int x0 = std::max(0, int(std::floor(b.x0))), y0 = std::max(0, int(std::floor(b.y0)));
    const int x1 = std::min(width, int(std::ceil(b.x1))), y1 = std::min(height, int(std::ceil(b.y1)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            // Coverage of a pixel by an edge at distance d is close to 0.5 - d.
            const float coverage = std::clamp(0.5f - shape.At(cx, cy), 0.0f, 1.0f);
            if (coverage <= 0.0f) continue;
            Blend(x, y, paint.At(cx, cy), coverage * opacity * ClipAt(cx, cy));
        }
}

void Canvas::Glow(const Shape& shape, const Paint& paint, float radius, float opacity) {
    const Bounds b = shape.Box().Grow(radius + 1.0f);
    const int x0 = std::max(0, int(std::floor(b.x0))), y0 = std::max(0, int(std::floor(b.y0)));
    const int x1 = std::min(width, int(std::ceil(b.x1))), y1 = std::min(height, int(std::ceil(b.y1)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            const float d = shape.At(cx, cy);
            if (d >= radius) continue;
            const float t = std::clamp(1.0f - d / radius, 0.0f, 1.0f);
            // Smoothstep times t, which fades faster than smoothstep alone: halfway out t is 0.5
            // and coverage 0.5 * 0.5 = 0.25.
            const float coverage = d <= 0.0f ? 1.0f : t * t * (3.0f - 2.0f * t) * t;
            Blend(x, y, paint.At(cx, cy), coverage * opacity * ClipAt(cx, cy));
        }
}

void Canvas::Draw(const Mask& mask, const Paint& paint, float opacity) {
    for (int my = 0; my < mask.height; ++my) {
        // A mask may hang over any side of the picture; rows and columns outside are skipped.
        const int y = mask.y + my;
        if (y < 0 || y >= height) continue;
        for (int mx = 0; mx < mask.width; ++mx) {
            const int x = mask.x + mx;
            if (x < 0 || x >= width) continue;
            const float coverage = mask.alpha[size_t(my) * mask.width + mx];
            if (coverage <= 0.0f) continue;
            const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
            Blend(x, y, paint.At(cx, cy), coverage * opacity * ClipAt(cx, cy));
        }
    }
}

Color Canvas::At(int x, int y) const {
    const float* p = &rgba[(size_t(y) * width + x) * 4];
    // An untouched pixel has alpha 0 and would divide by zero below.
    if (p[3] <= 0.0f) return {0, 0, 0, 0};
    return {p[0] / p[3], p[1] / p[3], p[2] / p[3], p[3]};
}

SDL_Surface* Canvas::ToSurface() const {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) throw std::runtime_error(std::string("SDL_CreateRGBSurfaceWithFormat: ") + SDL_GetError());
    // Clamped before the cast, since Uint8 cannot hold values outside 0..255.
    auto byte = [](float v) { return Uint8(std::lrint(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    for (int y = 0; y < height; ++y) {
        // Rows are stepped by pitch, which may be larger than width * 4.
        Uint8* row = static_cast<Uint8*>(s->pixels) + size_t(y) * s->pitch;
        for (int x = 0; x < width; ++x) {
            const Color c = At(x, y);
            row[x * 4 + 0] = byte(c.r);
            row[x * 4 + 1] = byte(c.g);
            row[x * 4 + 2] = byte(c.b);
            row[x * 4 + 3] = byte(c.a);
        }
    }
    return s;
}

void Canvas::SavePng(const std::filesystem::path& path) const {
    SDL_Surface* s = ToSurface();
    const int rc = IMG_SavePNG(s, path.string().c_str());
    // Freed before the result is tested, so a failed save does not leak the surface.
    SDL_FreeSurface(s);
    if (rc != 0) throw std::runtime_error("cannot write " + path.string() + ": " + IMG_GetError());
}

}  // namespace bs
