/*
 * Opens an SDL window with a renderer on it, and asks SDL afresh for sizes, display and fullscreen
 * state instead of caching them. What it keeps is the renderer's name, its vsync flag and the size
 * to return to after fullscreen. The window allows high-DPI output, so window coordinates and
 * drawing pixels can differ, and WindowToOutput scales from one to the other.
 */
#include "engine/render/Window.h"

#include <SDL.h>

#include <algorithm>
#include <stdexcept>

namespace bs {

Window::Window(const Options& options) {
    // The 2D renderer never tests depth or stencil: without those buffers the driver keeps less
    // memory a frame, and a software driver may take its faster path for plain copies.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                              options.width, options.height, flags);
    if (!window) throw std::runtime_error(std::string("cannot open the window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(window, 320, 180);
    windowedWidth = options.width;
    windowedHeight = options.height;
    renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer) {
        // The reason is copied before another SDL call can replace it. The window is destroyed by
        // hand because a constructor that throws never reaches the destructor.
        std::string why = SDL_GetError();
        SDL_DestroyWindow(window);
        throw std::runtime_error("cannot create a renderer for the window: " + why);
    }
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
        // Read back from the renderer obtained, since the software fallback does not ask for
        // vsync.
        vsync = (info.flags & SDL_RENDERER_PRESENTVSYNC) != 0;
        rendererName = info.name ? info.name : "";
    }
}

Window::~Window() {
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
}

int Window::RefreshRate() const {
    SDL_DisplayMode mode;
    if (SDL_GetWindowDisplayMode(window, &mode) != 0) return 0;
    return mode.refresh_rate;
}

void Window::ToggleFullscreen() {
    SetFullscreen(!IsFullscreen());
}

void Window::SetFullscreen(bool on) {
    if (on == IsFullscreen()) return;
    // Saved before the switch; afterwards SDL would report the fullscreen size.
    if (on) SDL_GetWindowSize(window, &windowedWidth, &windowedHeight);
    SDL_SetWindowFullscreen(window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    if (!on && windowedWidth > 0 && windowedHeight > 0)
        SDL_SetWindowSize(window, windowedWidth, windowedHeight);
}

bool Window::IsFullscreen() const {
    return (SDL_GetWindowFlags(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) != 0;
}

int Window::Display() const {
    const int display = SDL_GetWindowDisplayIndex(window);
    return display < 0 ? 0 : display;
}

bool Window::UsableSize(int display, int& width, int& height) {
    SDL_Rect area;
    if (SDL_GetDisplayUsableBounds(display, &area) != 0 || area.w <= 0 || area.h <= 0) return false;
    width = area.w;
    height = area.h;
    return true;
}

void Window::FitInside(int& width, int& height, int maxWidth, int maxHeight) {
    if (maxWidth <= 0 || maxHeight <= 0 || width <= 0 || height <= 0) return;
    if (width <= maxWidth && height <= maxHeight) return;
    // The tighter side decides: 1600x900 into 800x600 gives ratios 0.5 and 0.67, so 800x450. The
    // clamp keeps a very thin shape at least 1 pixel: 4000x2 into 1000x1000 would otherwise
    // truncate to height 0.
    const double scale =
        std::min(static_cast<double>(maxWidth) / width, static_cast<double>(maxHeight) / height);
    width = std::clamp(static_cast<int>(width * scale), 1, maxWidth);
    height = std::clamp(static_cast<int>(height * scale), 1, maxHeight);
}

void Window::OutputSize(int& w, int& h) const {
    if (SDL_GetRendererOutputSize(renderer, &w, &h) != 0) SDL_GetWindowSize(window, &w, &h);
}

Vec2 Window::WindowToOutput(Vec2 p) const {
    // The starting values and the max below keep the division away from zero. With a window 1280
    // wide and an output of 2560, x 100 becomes 200.
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    OutputSize(ow, oh);
    return {p.x * static_cast<float>(ow) / static_cast<float>(std::max(ww, 1)),
            p.y * static_cast<float>(oh) / static_cast<float>(std::max(wh, 1))};
}

}  // namespace bs
