#pragma once
#include <array>

namespace bs {

// The pixel ratio a page draws at, held where its frames keep up: the device's (at most the
// cap it starts from) until frames run long, then half a step lower each time they keep doing
// so, never below one. A window of frames is slow when its middle frame is slower than 60 Hz
// (a browser that shows each frame when it is done) or when many of its frames were shown twice
// (one that waits for the display); a few long frames (a scene being built) are neither. It does not step
// back up during a visit: a picture that sharpened and blurred in turns would be worse than one a little
// soft.
class PixelRatioGovernor {
public:
    static constexpr int windowFrames = 60;       // about a second at 60 Hz
    static constexpr double longFrame = 0.025;    // seconds: a frame the display had to show twice
    static constexpr double slowMedian = 0.0183;  // a window's middle frame past 60 Hz by a tenth
    static constexpr double ignoredAbove = 0.25;  // a hidden tab or a scene being built, not the raster
    static constexpr int longInWindow = 6;        // long frames that make a window slow
    static constexpr int slowWindows = 2;         // slow windows in a row before a step down
    static constexpr double step = 0.5;

    explicit PixelRatioGovernor(double startCap) : cap(startCap) {}

    // One frame, the seconds since the one before; the cap then.
    double Frame(double interval);
    double Cap() const { return cap; }

private:
    double cap;
    std::array<double, windowFrames> intervals{};
    int frames = 0, longOnes = 0, slowInARow = 0;
};

}  // namespace bs
