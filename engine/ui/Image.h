#pragma once
#include <memory>

#include "engine/core/Texture.h"
#include "engine/ui/Graphic.h"

namespace bs {

// A picture (or, without one, a plain rectangle) stretched over the node's rectangle.
class Image : public Graphic {
public:
    enum class FillMethod { None, Horizontal, Vertical, Radial360 };
    // Where the fill grows from: Horizontal Left/Right, Vertical Bottom/Top,
    // Radial360 starts at Top/Right/Bottom/Left and runs clockwise unless fillClockwise is false.
    enum class FillOrigin { Left, Right, Bottom, Top };

    std::shared_ptr<Texture> picture;  // null: a plain coloured (possibly rounded) rectangle

    FillMethod fillMethod = FillMethod::None;
    float fillAmount = 1;  // 0..1, the visible fraction
    FillOrigin fillOrigin = FillOrigin::Left;
    bool fillClockwise = true;

    // Fit the picture inside the rectangle keeping its aspect ratio (centred).
    bool preserveAspect = false;

    // Offset of the picture's sampling in UV units, wrapping (a scrolling texture moves it).
    Vec2 textureOffset;
    // UV scale for tiling; 1,1 maps the picture once over the rectangle.
    Vec2 textureScale{1, 1};

    // 9-slice: insets in picture pixels (left, top, right, bottom); all zero = plain stretch.
    // The corners keep their size on screen, edges and centre stretch.
    struct Border {
        float left = 0, top = 0, right = 0, bottom = 0;
        bool Any() const { return left > 0 || top > 0 || right > 0 || bottom > 0; }
    };
    Border border;

    // Rounded corners in canvas pixels, and an outline drawn inside the edge (the glass panels:
    // radius 24, 2 px #6C4BD8). A picture is cut to the rounded shape (without an outline).
    float cornerRadius = 0;
    float outlineWidth = 0;
    Color outlineColor{1, 1, 1, 1};

    // Vertical gradient: when set, the fill runs from gradientTop to gradientBottom (each
    // multiplied by color) instead of a flat colour. Applies to pictures as a tint too.
    bool gradient = false;
    Color gradientTop{1, 1, 1, 1};
    Color gradientBottom{1, 1, 1, 1};

    // Drawn with additive blending (glows, flashes) instead of ordinary alpha blending.
    bool additive = false;
};

}  // namespace bs
