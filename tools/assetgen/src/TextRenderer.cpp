/*
 * Renders a string with SDL2_ttf, reads the surface's alpha as coverage and crops it to the pixels
 * that have some, so a mask's size is the size of its visible ink. The font is opened and closed
 * again within each Render call. SizeForInkHeight relies on the cropping: it renders once at a
 * fixed size and scales from the height it measures.
 */
#include "TextRenderer.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace bs {

Mask TextRenderer::Render(const std::string& text, int pointSize, int outline) const {
    TTF_Font* font = TTF_OpenFont(fontFile.string().c_str(), pointSize);
    if (!font) throw std::runtime_error("cannot open font " + fontFile.string() + ": " + TTF_GetError());
    TTF_SetFontHinting(font, TTF_HINTING_LIGHT);
    TTF_SetFontOutline(font, outline);
    SDL_Surface* rendered = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{255, 255, 255, 255});
    TTF_CloseFont(font);
    if (!rendered) throw std::runtime_error(std::string("cannot render text: ") + TTF_GetError());
    // RGBA32 fixes the byte order in memory on any machine, so alphaAt can take byte 3 of each
    // pixel.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(rendered);
    if (!s) throw std::runtime_error(std::string("cannot convert text surface: ") + SDL_GetError());

    // The bounds start inverted: if no pixel has coverage, maxX stays below minX and the mask is
    // left empty.
    int minX = s->w, minY = s->h, maxX = -1, maxY = -1;
    auto alphaAt = [&](int x, int y) {
        return float(static_cast<const Uint8*>(s->pixels)[size_t(y) * s->pitch + size_t(x) * 4 + 3]) / 255.0f;
    };
    for (int y = 0; y < s->h; ++y)
        for (int x = 0; x < s->w; ++x)
            if (alphaAt(x, y) > 0.0f) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    Mask m;
    if (maxX >= minX) {
        m.width = maxX - minX + 1;
        m.height = maxY - minY + 1;
        m.alpha.resize(size_t(m.width) * m.height);
        for (int y = 0; y < m.height; ++y)
            for (int x = 0; x < m.width; ++x) m.alpha[size_t(y) * m.width + x] = alphaAt(minX + x, minY + y);
    }
    SDL_FreeSurface(s);
    return m;
}

int TextRenderer::SizeForInkHeight(const std::string& text, int inkHeight) const {
    const int probe = 100;
    const Mask m = Render(text, probe);
    if (m.height == 0) return probe;
    // Ink 70 pixels tall at size 100 and a request for 112 give size 160.
    return std::max(1, int(std::floor(float(probe) * float(inkHeight) / float(m.height))));
}

}  // namespace bs
