#pragma once
#include <string>

#include "Canvas.h"
#include "TextRenderer.h"

namespace bs {

// Pictures made mostly of lettering: the judgement words and the studio logo.
class TitlePainter {
public:
    static constexpr int judgementHeight = 150;
    static constexpr int judgementCount = 5;
    static const char* const studioName;

    TitlePainter(TextRenderer titleFont, TextRenderer bodyFont)
        : titleFont(std::move(titleFont)), bodyFont(std::move(bodyFont)) {}

    static const char* JudgementWord(int k);
    // k: 0 Perfect, 1 Great, 2 Good, 3 Cool, 4 Miss.
    Canvas Judgement(int k) const;
    Canvas Logo() const;

private:
    TextRenderer titleFont;
    TextRenderer bodyFont;
};

}  // namespace bs
