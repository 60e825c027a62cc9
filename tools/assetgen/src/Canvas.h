#pragma once
#include <filesystem>
#include <optional>
#include <vector>

#include "Color.h"
#include "Mask.h"
#include "Paint.h"
#include "Shape.h"

struct SDL_Surface;

namespace bs {

// An RGBA picture drawn with anti-aliased shapes and masks, composited "source over".
class Canvas {
public:
    Canvas(int width, int height);

    int Width() const { return width; }
    int Height() const { return height; }

    // Restricts later drawing to a shape (anti-aliased at its edge); nullopt removes it.
    void SetClip(std::optional<Shape> clip) { this->clip = std::move(clip); }

    void Fill(const Shape& shape, const Paint& paint, float opacity = 1.0f);
    // A soft halo: full strength inside the shape, fading to nothing `radius` outside it.
    void Glow(const Shape& shape, const Paint& paint, float radius, float opacity = 1.0f);
    void Draw(const Mask& mask, const Paint& paint, float opacity = 1.0f);

    Color At(int x, int y) const;
    // RGBA32 surface; the caller frees it with SDL_FreeSurface.
    SDL_Surface* ToSurface() const;
    // Writes a PNG; throws std::runtime_error when that fails.
    void SavePng(const std::filesystem::path& path) const;

private:
    void Blend(int x, int y, const Color& c, float coverage);
    float ClipAt(float x, float y) const;

    int width, height;
    std::vector<float> rgba;  // premultiplied
    std::optional<Shape> clip;
};

}  // namespace bs
