#include "engine/app/Page.h"

#include <algorithm>
#include <cmath>

namespace bs {

void Page::DrawingSize(double cssWidth, double cssHeight, double pixelRatio, int& width, int& height) {
    // Zoomed out a CSS pixel is less than a device pixel: the buffer shrinks with it.
    const double ratio =
        std::isfinite(pixelRatio) && pixelRatio > 0 ? std::min(pixelRatio, maxPixelRatio) : 1.0;
    auto pixels = [&](double css) {
        return std::isfinite(css) ? std::max(1, static_cast<int>(std::lround(css * ratio))) : 1;
    };
    width = pixels(cssWidth);
    height = pixels(cssHeight);
}

}  // namespace bs
