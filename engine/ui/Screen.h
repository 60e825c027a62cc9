#pragma once
#include "engine/core/Math.h"

namespace bs {

// The window and how the 1920x1080 reference canvas sits in it. The app layer calls
// SetWindowSize at start and on every resize; everything else only reads.
//
// The canvas is scaled uniformly to fit the window (scale = min(w/1920, h/1080)) and centred;
// the bars left over on the longer side are letterbox.
class Screen {
public:
    static constexpr float kCanvasWidth = 1920;
    static constexpr float kCanvasHeight = 1080;

    static void SetWindowSize(int widthPixels, int heightPixels);
    static int Width();   // window width in pixels
    static int Height();  // window height in pixels

    // Window pixels per canvas unit, and where the canvas's top-left corner lies in the window.
    static float CanvasScale();
    static Vec2 CanvasOffset();

    static Vec2 WindowToCanvas(Vec2 windowPoint);
    static Vec2 CanvasToWindow(Vec2 canvasPoint);

private:
    static inline int width = 1280;
    static inline int height = 720;
};

}  // namespace bs
