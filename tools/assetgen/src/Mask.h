#pragma once
#include <cstddef>
#include <vector>

namespace bs {

// A coverage picture (0..1 per pixel), e.g. rendered text, placed with its top-left corner at
// (x, y) of a canvas.
struct Mask {
    int width = 0, height = 0;
    int x = 0, y = 0;
    std::vector<float> alpha;

    float At(int px, int py) const {
        return (px < 0 || py < 0 || px >= width || py >= height) ? 0.0f : alpha[size_t(py) * width + px];
    }
    // A softened copy, grown by radius on every side (for glows).
    Mask Blurred(int radius) const;
};

}  // namespace bs
