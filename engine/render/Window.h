#pragma once
#include <string>

#include "engine/core/Math.h"

struct SDL_Window;
struct SDL_Renderer;

namespace bs {

// The game's window and its SDL renderer (accelerated with vsync when the machine has one,
// SDL's software renderer otherwise, e.g. under xvfb).
class Window {
public:
    struct Options {
        std::string title = "beatstage";
        int width = 1280;
        int height = 720;
        bool fullscreen = false;  // desktop fullscreen
    };

    // Needs SDL's video subsystem. Throws std::runtime_error with SDL's reason on failure.
    explicit Window(const Options& options);
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    SDL_Window* Sdl() const { return window; }
    SDL_Renderer* Renderer() const { return renderer; }
    bool HasVsync() const { return vsync; }
    // The refresh rate of the display the window is on, in Hz; 0 when SDL does not know it.
    int RefreshRate() const;
    const std::string& RendererName() const { return rendererName; }

    void ToggleFullscreen();
    // Into desktop fullscreen, or out of it back to the size the window had before (or opened
    // at), which not every video driver restores by itself.
    void SetFullscreen(bool on);
    bool IsFullscreen() const;

    // The display the window is on (0 when SDL cannot tell).
    int Display() const;
    // The part of a display a window may take (less the desktop's panels and docks), in window
    // coordinates. False when SDL does not know it.
    static bool UsableSize(int display, int& width, int& height);
    // The largest size of the same shape as width x height that fits maxWidth x maxHeight; the
    // size itself when it fits (or when the limit is unknown, 0).
    static void FitInside(int& width, int& height, int maxWidth, int maxHeight);

    // Drawing pixels (larger than the window's size on high-density displays).
    void OutputSize(int& w, int& h) const;
    // From window coordinates (what mouse events carry) to drawing pixels.
    Vec2 WindowToOutput(Vec2 p) const;

private:
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool vsync = false;
    std::string rendererName;
    int windowedWidth = 0, windowedHeight = 0;  // the size outside fullscreen
};

}  // namespace bs
