#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "engine/render/Renderer.h"

struct SDL_Surface;
struct SDL_Renderer;

namespace bs {

class Engine;
class FontCache;

// An off-screen frame: an RGBA surface with SDL's software renderer on it and our Renderer over
// that. Needs no display (SDL_VIDEODRIVER=dummy is enough, or no video subsystem at all): it is
// how headless runs and screenshots draw, and what the renderer's tests read pixels from.
class RendererSurface {
public:
    // Throws std::runtime_error when SDL cannot make the surface or the renderer. rasterThreads:
    // how many threads draw its frames (0: as many as SoftRaster picks).
    RendererSurface(int width, int height, FontCache& fonts, int rasterThreads = 0);
    ~RendererSurface();
    RendererSurface(const RendererSurface&) = delete;
    RendererSurface& operator=(const RendererSurface&) = delete;

    int Width() const { return width; }
    int Height() const { return height; }
    Renderer& Draw() { return *renderer; }
    SDL_Surface* Surface() const { return surface; }

    // Draws the engine's frame (background, stage, interface) into the surface.
    void Render(const Engine& engine);
    // 0xRRGGBBAA of one pixel; 0 outside.
    uint32_t PixelAt(int x, int y) const;
    // Writes the surface as a PNG; false with a message naming the path when that fails.
    bool SavePng(const std::string& path, std::string& error) const;

private:
    int width, height;
    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<Renderer> renderer;
};

}  // namespace bs
