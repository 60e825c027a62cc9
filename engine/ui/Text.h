#pragma once
#include <string>

#include "engine/ui/Graphic.h"

namespace bs {

// A label drawn in the node's rectangle. The text may contain '\n'; lines longer than the
// rectangle wrap at spaces when wrap is set, else they overflow.
class Text : public Graphic {
public:
    enum class FontFace { Title /* League Spartan bold */, Body /* Inter */ };
    enum class HAlign { Left, Center, Right };
    enum class VAlign { Top, Middle, Bottom };

    std::string text;
    float fontSize = 36;  // canvas pixels (the line height before lineSpacing)
    FontFace font = FontFace::Body;
    HAlign hAlign = HAlign::Center;
    VAlign vAlign = VAlign::Middle;
    float lineSpacing = 1.0f;  // multiple of the font's natural line height
    bool wrap = true;

    // Texts on the stage carry a 3 px #0B0620 outline.
    float outlineWidth = 0;
    Color outlineColor = Color::Hex(0x0B0620);

    // Every digit takes the same advance, so counting numbers do not jitter.
    bool tabularDigits = false;

    // Shrink the font (down to minFontSize) until the text fits the rectangle.
    bool bestFit = false;
    float minFontSize = 12;

    void SetText(std::string value) { text = std::move(value); }
};

}  // namespace bs
