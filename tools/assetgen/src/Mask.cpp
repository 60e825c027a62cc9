/*
 * Softens a mask by copying it into the middle of a larger empty one and running box blurs over
 * its rows and columns in place. The margin is sized to hold the full spread of the passes.
 */
#include "Mask.h"

namespace bs {

namespace {

// One pass of a box blur along rows (step 1) or columns (step = width).
void BoxPass(std::vector<float>& data, int count, int length, int stride, int lineStride, int radius) {
    // A copy of the line is needed because the results overwrite base while the running sum still
    // reads the original values.
    std::vector<float> line(static_cast<size_t>(length));
    const float norm = 1.0f / float(2 * radius + 1);
    for (int l = 0; l < count; ++l) {
        float* base = data.data() + size_t(l) * size_t(lineStride);
        for (int i = 0; i < length; ++i) line[size_t(i)] = base[size_t(i) * size_t(stride)];
        // The sum starts as the window around pixel 0. Pixels outside count as zero but norm stays
        // the same, so coverage fades at the borders.
        float sum = 0.0f;
        for (int i = -radius; i <= radius; ++i)
            if (i >= 0 && i < length) sum += line[size_t(i)];
        for (int i = 0; i < length; ++i) {
            base[size_t(i) * size_t(stride)] = sum * norm;
            const int add = i + radius + 1, drop = i - radius;
            if (add < length) sum += line[size_t(add)];
            if (drop >= 0) sum -= line[size_t(drop)];
        }
    }
}

}  // namespace

Mask Mask::Blurred(int radius) const {
    Mask out;
    // Two passes each spread coverage by radius, so the margin is twice that: 10 by 10 pixels at
    // radius 3 become 22 by 22.
    const int grow = radius * 2;
    out.width = width + 2 * grow;
    out.height = height + 2 * grow;
    out.x = x - grow;
    out.y = y - grow;
    out.alpha.assign(size_t(out.width) * out.height, 0.0f);
    for (int py = 0; py < height; ++py)
        for (int px = 0; px < width; ++px) out.alpha[size_t(py + grow) * out.width + px + grow] = At(px, py);
    // Two box passes per axis approximate a gaussian.
    for (int pass = 0; pass < 2; ++pass) {
        BoxPass(out.alpha, out.height, out.width, 1, out.width, radius);
        BoxPass(out.alpha, out.width, out.height, out.width, 1, radius);
    }
    return out;
}

}  // namespace bs
