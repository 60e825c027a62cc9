#pragma once
#include <string>

#include "Canvas.h"
#include "Color.h"
#include "TextRenderer.h"

namespace bs {

// Arrows, glass skins, buttons and small icons of the interface.
class UiPainter {
public:
    enum class Direction { Left, Up, Right, Down };

    explicit UiPainter(TextRenderer titleFont) : titleFont(std::move(titleFont)) {}

    static Color DirectionColor(Direction d);
    // A white arrow on a light cell of the direction's colour: light enough that the runtime's
    // "entered" tint (a multiply with #6E6A80) turns it into a calm grey.
    static Canvas Arrow(Direction d);
    // Glass panel for 9-slice drawing; panelInset pixels on each side are the fixed border.
    static Canvas Panel();
    static Canvas Card();
    static Canvas ButtonRound();
    static Canvas ButtonWide();
    Canvas ButtonBeat() const;
    static Canvas Coin();
    static Canvas Padlock();
    static Canvas Glow();
    static Canvas Spotlight();

    static constexpr int panelSize = 96, panelInset = 32;
    static constexpr int cardSize = 64, cardInset = 24;
    static constexpr int wideWidth = 360, wideHeight = 100, wideInset = 40;

private:
    TextRenderer titleFont;
};

}  // namespace bs
