#pragma once
#include <functional>

#include "Color.h"

namespace bs {

// The colour of a fill at each pixel centre.
class Paint {
public:
    using Function = std::function<Color(float x, float y)>;

    explicit Paint(Function f) : f(std::move(f)) {}
    Paint(const Color& c) : f([c](float, float) { return c; }) {}  // NOLINT: a colour is a paint

    static Paint Linear(float x0, float y0, const Color& c0, float x1, float y1, const Color& c1);
    static Paint Radial(float cx, float cy, float radius, const Color& inner, const Color& outer);

    Color At(float x, float y) const { return f(x, y); }

private:
    Function f;
};

}  // namespace bs
