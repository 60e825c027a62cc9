#pragma once
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/ui/Text.h"

struct _TTF_Font;
struct SDL_Surface;

namespace bs {

// The game's two faces, opened at any pixel size on demand, and the text layout over them.
//
// Lines are laid out as runs: a run is a piece of one line rendered in one go by SDL2_ttf (so
// HarfBuzz shapes and kerns it). With tabular digits every digit is its own run, centred in a
// cell as wide as the widest digit, so counting scores do not jitter. The renderer turns runs
// into textures and caches them; this class only measures and rasterises, so it needs no
// renderer and tests can measure text directly.
//
// Sizes: a style's pixelSize is the em size in output pixels (SDL2_ttf's point size at
// 72 dpi); lines advance by the face's natural line skip times lineSpacing.
class FontCache {
public:
    struct Files {
        std::string title;  // League Spartan Bold
        std::string body;   // Inter Regular
        // Tried in order for characters neither face has (other scripts); a file that is not
        // there is skipped with a log line, as text in the faces' own scripts still shows.
        std::vector<std::string> fallbacks;
    };
    // The Debian locations (fonts-league-spartan, fonts-inter); $BS_FONT_TITLE and
    // $BS_FONT_BODY override them.
    static Files DefaultFiles();

    // Reads both files into memory and checks that SDL2_ttf opens them. Throws
    // std::runtime_error naming the file and the reason when one is missing or unreadable.
    explicit FontCache(Files files = DefaultFiles());
    ~FontCache();
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    struct Style {
        Text::FontFace face = Text::FontFace::Body;
        int pixelSize = 36;
        int outline = 0;  // pixels around every glyph, drawn behind it
        bool tabularDigits = false;
        float lineSpacing = 1;
        bool operator==(const Style&) const = default;
    };

    // Where a text goes: a box of this size (output pixels); width 0 means no wrapping.
    struct Box {
        float width = 0;
        float height = 0;
        bool wrap = true;
        Text::HAlign hAlign = Text::HAlign::Left;
        Text::VAlign vAlign = Text::VAlign::Top;
    };

    // One piece of a line: its text and where its fill bitmap's top-left goes, relative to
    // the box's top-left. The outline bitmap (when the style has one) goes `outline` pixels up
    // and left of it.
    struct Run {
        std::string text;
        float x = 0, y = 0;
        int width = 0, height = 0;  // the fill bitmap's size
        int fallback = -1;  // the fallback font it is drawn in (index in files.fallbacks); -1: the face
    };
    struct Layout {
        std::vector<Run> runs;
        Vec2 size;  // the block's extent: widest line by the lines' total height
        int lineCount = 0;
        int lineHeight = 0;  // the distance between baselines
    };

    // Lays out text ("\n" breaks lines; with box.wrap and a width, lines also break at spaces,
    // and a word wider than the box breaks between characters).
    Layout LayOut(const Style& style, std::string_view text, const Box& box);
    // The same layout, kept for reuse: repeated frames of an unchanged label cost one lookup.
    const Layout& CachedLayout(const Style& style, std::string_view text, const Box& box);
    // The block's size for a box of wrapWidth (0: no wrapping).
    Vec2 Measure(const Style& style, std::string_view text, float wrapWidth = 0);
    // The line height (font height, not skip) and the skip, in pixels.
    int FontHeight(const Style& style);
    int LineSkip(const Style& style);

    // A run's bitmap: white glyphs with coverage in alpha (ARGB8888). outline=true renders the
    // outline pass. The caller frees it with SDL_FreeSurface. Null (logged) if SDL2_ttf fails.
    SDL_Surface* RenderRun(const Style& style, std::string_view runText, bool outline, int fallback = -1);
    size_t FallbackCount() const { return fallbackBytes.size(); }

    // Opened font objects are bounded; the least recently used are closed first.
    static constexpr size_t kMaxOpenFonts = 32;
    static constexpr size_t kMaxCachedLayouts = 512;
    size_t OpenFontCount() const { return fonts.size(); }

private:
    struct FontKey {
        int face;
        int size;
        int outline;
        bool operator==(const FontKey&) const = default;
    };
    struct FontKeyHash {
        size_t operator()(const FontKey& k) const {
            return (static_cast<size_t>(k.face) * 1000003u) ^ (static_cast<size_t>(k.size) * 7919u) ^
                   static_cast<size_t>(k.outline);
        }
    };
    struct OpenFont {
        _TTF_Font* font = nullptr;
        std::list<FontKey>::iterator lru;
        int digitAdvance = -1;  // widest digit's advance, found on first use
        std::unordered_map<std::string, int> runWidths;
    };
    struct LayoutEntry {
        Layout layout;
        std::list<std::string>::iterator lru;
    };

    OpenFont& Entry(const Style& style, bool outline, int fallback = -1);
    int RunWidth(OpenFont& f, std::string_view run);
    // A piece cut where the font that has its characters changes: (fallback index or -1, text).
    std::vector<std::pair<int, std::string_view>> Segments(OpenFont& f, const Style& style,
                                                           std::string_view piece);
    // Width of a piece drawn with fallbacks where the face lacks a character.
    int MixedWidth(OpenFont& f, const Style& style, std::string_view piece);
    int DigitAdvance(OpenFont& f);
    // Width of a piece of a line as it will be drawn (digit cells included).
    int PieceWidth(OpenFont& f, const Style& style, std::string_view piece);
    void EmitLine(OpenFont& f, const Style& style, std::string_view line, float y, float boxWidth,
                  Text::HAlign align, std::vector<Run>& out);

    Files files;
    std::vector<uint8_t> titleBytes, bodyBytes;
    std::vector<std::vector<uint8_t>> fallbackBytes;
    std::unordered_map<FontKey, OpenFont, FontKeyHash> fonts;
    std::list<FontKey> fontLru;  // front: most recently used
    std::unordered_map<std::string, LayoutEntry> layouts;
    std::list<std::string> layoutLru;
    std::string keyScratch;
    bool ttfInitHere = false;
};

}  // namespace bs
