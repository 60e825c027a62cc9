/*
 * Stacks a pixel surface, an SDL software renderer and a Renderer, each built on the one before.
 * Render fills the surface, and PixelAt and SavePng read whatever it holds at that moment, so they
 * come after it. Setup failures throw, while a failed save returns false with a message.
 */
#include "engine/render/RendererSurface.h"

#include <SDL.h>
#include <SDL_image.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "engine/core/Log.h"

namespace bs {

RendererSurface::RendererSurface(int w, int h, FontCache& fonts, int rasterThreads) : width(w), height(h) {
    // RGBA32 keeps the bytes in R, G, B, A order, which is what PNG writing and tests expect.
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
    if (!surface)
        throw std::runtime_error(
            fmt::format("cannot create a {}x{} frame surface: {}", w, h, SDL_GetError()));
    sdl = SDL_CreateSoftwareRenderer(surface);
    if (!sdl) {
        // Copied before the cleanup, which could change SDL's error text. The destructor doesn't
        // run when a constructor throws, so the surface is freed here.
        std::string why = SDL_GetError();
        SDL_FreeSurface(surface);
        throw std::runtime_error("cannot create the software renderer: " + why);
    }
    renderer = std::make_unique<Renderer>(sdl, fonts, surface, rasterThreads);
}

RendererSurface::~RendererSurface() {
    // Reverse order of creation: the Renderer's textures belong to sdl, which itself draws into
    // the surface.
    renderer.reset();
    if (sdl) SDL_DestroyRenderer(sdl);
    if (surface) SDL_FreeSurface(surface);
}

void RendererSurface::Render(const Engine& engine) {
    renderer->DrawFrame(engine);
    SDL_RenderPresent(sdl);
}

uint32_t RendererSurface::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    SDL_LockSurface(surface);
    // Rows are pitch bytes apart, which may exceed width * 4. Bytes 14 0A 2E FF give 0x140A2EFF.
    const auto* p =
        static_cast<const uint8_t*>(surface->pixels) + static_cast<size_t>(y) * surface->pitch + x * 4;
    const uint32_t v =
        (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
    SDL_UnlockSurface(surface);
    return v;
}

bool RendererSurface::SavePng(const std::string& path, std::string& error) const {
    std::error_code ec;
    const std::filesystem::path p(path);
    // A bare file name has no parent and skips this check.
    if (p.has_parent_path() && !std::filesystem::is_directory(p.parent_path(), ec)) {
        error = fmt::format("cannot write the screenshot {}: the directory {} does not exist", path,
                            p.parent_path().string());
        return false;
    }
    if (IMG_SavePNG(surface, path.c_str()) != 0) {
        error = fmt::format("cannot write the screenshot {}: {}", path, IMG_GetError());
        return false;
    }
    return true;
}

}  // namespace bs
