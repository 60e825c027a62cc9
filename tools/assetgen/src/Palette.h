/*
 * Keeps the shared colours in one place, each as a static function that builds its Color from a
 * hex string when called. There are no static Color objects, so code that runs during static
 * initialisation can use them without depending on the order in which source files are
 * initialised.
 */
#pragma once
#include "Color.h"

namespace bs {

// The stage's colours (see the art notes in the design docs).
struct Palette {
    static Color BackgroundTop() { return Color::Hex("#140A2E"); }
    static Color BackgroundBottom() { return Color::Hex("#2B1656"); }
    static Color Glass() { return Color::Hex("#1A0F38", 0.85f); }
    static Color GlassBorder() { return Color::Hex("#6C4BD8"); }
    static Color Magenta() { return Color::Hex("#FF3CAC"); }
    static Color Cyan() { return Color::Hex("#2BD2FF"); }
    static Color Lime() { return Color::Hex("#7CFF6B"); }
    static Color Gold() { return Color::Hex("#FFD23F"); }
    static Color Violet() { return Color::Hex("#9B6BFF"); }
    static Color MissGrey() { return Color::Hex("#8C8799"); }
    static Color Outline() { return Color::Hex("#0B0620"); }
    static Color White() { return Color::Hex("#FFFFFF"); }
    static Color Secondary() { return Color::Hex("#B9B3D6"); }
};

}  // namespace bs
