#pragma once
#include <filesystem>
#include <string>

#include "Mask.h"

namespace bs {

// Turns text into coverage masks through SDL2_ttf. Needs TTF_Init (see ContentGenerator).
class TextRenderer {
public:
    explicit TextRenderer(std::filesystem::path fontFile) : fontFile(std::move(fontFile)) {}

    // The text at a point size; outline > 0 renders the glyphs grown by that many pixels.
    // The mask is trimmed to its ink and placed at (0, 0).
    Mask Render(const std::string& text, int pointSize, int outline = 0) const;
    // The point size whose ink is inkHeight pixels tall (capitals and ascenders).
    int SizeForInkHeight(const std::string& text, int inkHeight) const;

private:
    std::filesystem::path fontFile;
};

}  // namespace bs
