/*
 * Keeps font files in memory, opens them per size and outline through Entry, and turns text into
 * positioned runs that RenderRun later rasterises. LayOut takes the face from Entry, breaks the
 * text by PieceWidth and places each line with EmitLine; both split digits and fallback stretches
 * the same way, so measured and drawn widths agree. CachedLayout stores results of LayOut under a
 * byte key. Open fonts and cached layouts are each bounded by a map paired with a recency list.
 * References from Entry and CachedLayout hold only until their entry is evicted.
 */
#include "engine/render/FontCache.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "engine/core/Log.h"

namespace bs {

namespace {

// Throws for a missing file and for an empty one, so a buffer this returns has at least one byte;
// the constructor uses an empty buffer to mark a fallback that did not load.
std::vector<uint8_t> ReadFontFile(const std::string& path, const char* what) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(fmt::format("cannot open the {} font file {}", what, path));
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.empty()) throw std::runtime_error(fmt::format("the {} font file {} is empty", what, path));
    return bytes;
}

// ASCII digits only, so digits of other scripts are laid out as ordinary text, not in cells.
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Length in bytes of the UTF-8 sequence starting with this byte (1 for stray bytes).
size_t Utf8Length(unsigned char c) {
    // Tested from the highest lead byte down: 0xE2 fails the first test and gives 3, while a
    // continuation byte such as 0x82 falls through to 1.
    if (c >= 0xF0) return 4;
    if (c >= 0xE0) return 3;
    if (c >= 0xC0) return 2;
    return 1;
}

}  // namespace

FontCache::Files FontCache::DefaultFiles() {
    Files f{"/usr/share/fonts/opentype/league-spartan/LeagueSpartan-Bold.otf",
            "/usr/share/fonts/opentype/inter/Inter-Regular.otf",
            {}};
    // A variable that is set but empty counts as unset, so the default path stays.
    if (const char* t = std::getenv("BS_FONT_TITLE"); t && *t) f.title = t;
    if (const char* b = std::getenv("BS_FONT_BODY"); b && *b) f.body = b;
    return f;
}

// Both files are read before TTF_Init, so a read failure has nothing to shut down.
FontCache::FontCache(Files fontFiles) : files(std::move(fontFiles)) {
    titleBytes = ReadFontFile(files.title, "title");
    bodyBytes = ReadFontFile(files.body, "body");
    if (TTF_Init() != 0) throw std::runtime_error(fmt::format("SDL2_ttf does not start: {}", TTF_GetError()));
    ttfInitHere = true;
    // Open each once now, so a file that is not a font fails at start-up, not mid-game.
    for (int face = 0; face < 2; ++face) {
        auto& bytes = face == 0 ? titleBytes : bodyBytes;
        // The 1 hands the stream to SDL2_ttf, which frees it with the font. The bytes are not
        // copied, so titleBytes, bodyBytes and fallbackBytes must stay unchanged while a font is
        // open on them.
        TTF_Font* probe =
            TTF_OpenFontRW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, 16);
        if (!probe) {
            // The destructor does not run when the constructor throws, so the library is shut down
            // here, and the error text is copied before that.
            std::string why = TTF_GetError();
            TTF_Quit();
            ttfInitHere = false;
            throw std::runtime_error(fmt::format("the font file {} cannot be read as a font: {}",
                                                 face == 0 ? files.title : files.body, why));
        }
        TTF_CloseFont(probe);
    }
    // Fallbacks are optional, so a file that cannot be read only logs a warning. They are not
    // probed as fonts here; the first Entry for one does the opening.
    for (const std::string& path : files.fallbacks) {
        try {
            fallbackBytes.push_back(ReadFontFile(path, "fallback"));
        } catch (const std::exception& e) {
            Log::Warn("{}; characters only it has will not show", e.what());
            fallbackBytes.emplace_back();  // keeps the indices of the others
        }
    }
}

FontCache::~FontCache() {
    // Fonts have to be closed before TTF_Quit, and the buffers they read from are members, which
    // are destroyed only after this body.
    for (auto& [key, f] : fonts) TTF_CloseFont(f.font);
    fonts.clear();
    if (ttfInitHere) TTF_Quit();
}

// Finds or opens the font for one face, size and outline. The fill pass has outline 0 in its key,
// so fill and outline passes of a style use separate font objects and neither changes the other's
// setting. Throws if SDL2_ttf cannot open the font.
FontCache::OpenFont& FontCache::Entry(const Style& style, bool outline, int fallback) {
    // Fallbacks follow the two faces in the key's face number.
    FontKey key{fallback >= 0 ? 2 + fallback : static_cast<int>(style.face), std::max(1, style.pixelSize),
                outline ? std::max(0, style.outline) : 0};
    auto it = fonts.find(key);
    if (it != fonts.end()) {
        // Splicing moves the node to the front without invalidating the iterator stored in the
        // entry.
        fontLru.splice(fontLru.begin(), fontLru, it->second.lru);
        return it->second;
    }
    // Makes room before opening, so the count stays within kMaxOpenFonts. The entry goes along
    // with its measured widths, and references to it end here.
    while (fonts.size() >= kMaxOpenFonts && !fontLru.empty()) {
        auto victim = fonts.find(fontLru.back());
        TTF_CloseFont(victim->second.font);
        fonts.erase(victim);
        fontLru.pop_back();
    }
    auto& bytes = fallback >= 0                         ? fallbackBytes.at(static_cast<size_t>(fallback))
                  : style.face == Text::FontFace::Title ? titleBytes
                                                        : bodyBytes;
    TTF_Font* font =
        TTF_OpenFontRW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1, key.size);
    if (!font)
        throw std::runtime_error(
            fmt::format("SDL2_ttf cannot open a font at size {}: {}", key.size, TTF_GetError()));
    if (key.outline > 0) TTF_SetFontOutline(font, key.outline);
    // Recorded only after the font has opened, so a failed open leaves no entry without a font.
    fontLru.push_front(key);
    OpenFont& entry = fonts[key];
    entry.font = font;
    entry.lru = fontLru.begin();
    return entry;
}

// Widths are remembered per open font, because layout measures the same pieces repeatedly while
// wrapping and again while placing.
int FontCache::RunWidth(OpenFont& f, std::string_view run) {
    if (run.empty()) return 0;
    std::string key(run);
    auto it = f.runWidths.find(key);
    if (it != f.runWidths.end()) return it->second;
    int w = 0, h = 0;
    // A run that cannot be measured counts as width 0, and that result is remembered too.
    if (TTF_SizeUTF8(f.font, key.c_str(), &w, &h) != 0) w = 0;
    // A plain cap on memory: the whole table is dropped and refills as runs are measured again.
    if (f.runWidths.size() > 4096) f.runWidths.clear();
    f.runWidths.emplace(std::move(key), w);
    return w;
}

int FontCache::DigitAdvance(OpenFont& f) {
    // -1 means not measured yet; 0 is a valid result, kept when no digit has metrics.
    if (f.digitAdvance >= 0) return f.digitAdvance;
    int widest = 0;
    for (Uint32 c = '0'; c <= '9'; ++c) {
        int minx, maxx, miny, maxy, advance;
        if (TTF_GlyphMetrics32(f.font, c, &minx, &maxx, &miny, &maxy, &advance) == 0)
            widest = std::max(widest, advance);
    }
    f.digitAdvance = widest;
    return widest;
}

// Walks the piece by character, choosing a font for each and closing a segment when the choice
// changes. The returned views point into the caller's text, so that text must outlive them.
std::vector<std::pair<int, std::string_view>> FontCache::Segments(OpenFont& f, const Style& style,
                                                                  std::string_view piece) {
    std::vector<std::pair<int, std::string_view>> out;
    const bool ascii = std::all_of(piece.begin(), piece.end(), [](char c) { return (c & 0x80) == 0; });
    // ASCII is left to the face without asking it, so the common case costs no glyph lookups.
    if (ascii || fallbackBytes.empty()) {
        out.emplace_back(-1, piece);
        return out;
    }
    size_t start = 0, i = 0;
    int current = -1;
    while (i < piece.size()) {
        const size_t len = std::min(piece.size() - i, Utf8Length(static_cast<unsigned char>(piece[i])));
        const std::string one(piece.substr(i, len));
        // The code point of this character (stray bytes count as themselves).
        Uint32 cp = static_cast<unsigned char>(one[0]);
        if (len > 1) {
            // Strips the length bits from the lead byte, then each further byte adds six bits. For
            // the bytes C3 A9, len is 2, the mask is 0x1F, cp becomes 3, and 3 << 6 | 0x29 gives
            // 0xE9.
            cp &= 0xFFu >> (len + 1);
            for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(one[k]) & 0x3Fu);
        }
        // Stays -1 when the face has the character and also when no fallback has it, so the face
        // then draws whatever it shows for a missing glyph.
        int font = -1;
        // Spaces and marks stay with the run they are in.
        if (cp > 0x7F && !TTF_GlyphIsProvided32(f.font, cp)) {
            for (size_t k = 0; k < fallbackBytes.size(); ++k) {
                // An empty buffer is a fallback that failed to load; its slot is kept only so that
                // indices match files.fallbacks.
                if (fallbackBytes[k].empty()) continue;
                if (TTF_GlyphIsProvided32(Entry(style, false, static_cast<int>(k)).font, cp)) {
                    font = static_cast<int>(k);
                    break;
                }
            }
        } else if (cp == ' ') {
            // Taking the current font keeps a phrase in a fallback script together as one run
            // across its spaces.
            font = current;
        }
        // The i > start test avoids an empty segment when the very first character already needs a
        // fallback.
        if (font != current && i > start) {
            out.emplace_back(current, piece.substr(start, i - start));
            start = i;
        }
        current = font;
        i += len;
    }
    if (i > start) out.emplace_back(current, piece.substr(start, i - start));
    return out;
}

int FontCache::MixedWidth(OpenFont& f, const Style& style, std::string_view piece) {
    int total = 0;
    for (const auto& [font, text] : Segments(f, style, piece))
        total += RunWidth(font < 0 ? f : Entry(style, false, font), text);
    return total;
}

// Must split exactly as EmitLine does, or alignment and wrapping would use a width that is not
// drawn. With cells of 20 pixels, "x10" measures as the width of "x" plus 40.
int FontCache::PieceWidth(OpenFont& f, const Style& style, std::string_view piece) {
    if (!style.tabularDigits) return MixedWidth(f, style, piece);
    int total = 0;
    size_t i = 0;
    while (i < piece.size()) {
        if (IsDigit(piece[i])) {
            total += DigitAdvance(f);
            ++i;
            continue;
        }
        size_t j = i;
        while (j < piece.size() && !IsDigit(piece[j])) ++j;
        total += MixedWidth(f, style, piece.substr(i, j - i));
        i = j;
    }
    return total;
}

void FontCache::EmitLine(OpenFont& f, const Style& style, std::string_view line, float y, float boxWidth,
                         Text::HAlign align, std::vector<Run>& out) {
    const int lineWidth = PieceWidth(f, style, line);
    float x = 0;
    // Floored to a whole pixel. A line wider than the box starts left of it: width 120 in a box of
    // 100 gives x = -10.
    if (align == Text::HAlign::Center) x = std::floor((boxWidth - static_cast<float>(lineWidth)) * 0.5f);
    if (align == Text::HAlign::Right) x = boxWidth - static_cast<float>(lineWidth);
    const int height = TTF_FontHeight(f.font);
    size_t i = 0;
    while (i < line.size()) {
        if (style.tabularDigits && IsDigit(line[i])) {
            const int cell = DigitAdvance(f);
            // The advance starts as the cell width, so if the metrics call fails the digit sits at
            // the cell's left edge.
            int minx = 0, maxx = 0, miny = 0, maxy = 0, advance = cell;
            TTF_GlyphMetrics32(f.font, static_cast<Uint32>(line[i]), &minx, &maxx, &miny, &maxy, &advance);
            // The glyph's own bitmap starts at its left overhang; centre its advance in the cell.
            const float gx = x + std::floor(static_cast<float>(cell - advance) * 0.5f) -
                             static_cast<float>(std::max(0, -minx));
            // The next digit starts a full cell further on, whatever this glyph's width. With a
            // cell of 20, an advance of 11 and minx of -1, the bitmap goes at x + 4 - 1.
            out.push_back(
                {std::string(1, line[i]), gx, y, std::max(advance, maxx - std::min(0, minx)), height});
            x += static_cast<float>(cell);
            ++i;
            continue;
        }
        size_t j = i;
        while (j < line.size() && !(style.tabularDigits && IsDigit(line[j]))) ++j;
        for (const auto& [font, piece] : Segments(f, style, line.substr(i, j - i))) {
            // A fallback with a taller ascent starts higher: 34 against the face's 30 gives dy =
            // -4, which puts both baselines on the same row.
            OpenFont& g = font < 0 ? f : Entry(style, false, font);
            const int w = RunWidth(g, piece);
            // A fallback's glyphs sit on the face's baseline.
            const float dy =
                font < 0 ? 0.0f : static_cast<float>(TTF_FontAscent(f.font) - TTF_FontAscent(g.font));
            // A run of spaces only has nothing to draw but still takes its room.
            if (piece.find_first_not_of(' ') != std::string_view::npos)
                out.push_back({std::string(piece), x, y + dy, w, TTF_FontHeight(g.font), font});
            x += static_cast<float>(w);
        }
        i = j;
    }
}

FontCache::Layout FontCache::LayOut(const Style& style, std::string_view text, const Box& box) {
    OpenFont& f = Entry(style, false);
    Layout layout;
    // At least 1, so a tiny line spacing cannot stack lines on one row or move them upwards.
    layout.lineHeight =
        std::max(1, static_cast<int>(std::lround(TTF_FontLineSkip(f.font) * style.lineSpacing)));
    const int fontHeight = TTF_FontHeight(f.font);
    const bool wrapping = box.wrap && box.width > 0;
    const int maxWidth = static_cast<int>(std::floor(box.width));

    // Break into lines first, then place them once the block's height is known.
    std::vector<std::string> lines;
    size_t start = 0;
    // Each pass handles one paragraph and adds at least one line, so empty text yields one empty
    // line and a trailing newline adds an empty line at the end.
    while (true) {
        size_t nl = text.find('\n', start);
        std::string_view para =
            text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start);
        // Drops the carriage return of a Windows line ending, which would otherwise be measured
        // and drawn.
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        // A paragraph that fits is kept as it is, including its leading spaces; the word loop
        // below drops those when it has to wrap.
        if (!wrapping || PieceWidth(f, style, para) <= maxWidth) {
            lines.emplace_back(para);
        } else {
            std::string current;
            size_t pos = 0;
            // pos may equal the size after a trailing space; the word is then empty and the loop
            // ends on that pass.
            while (pos <= para.size()) {
                size_t sp = para.find(' ', pos);
                std::string_view word =
                    para.substr(pos, sp == std::string_view::npos ? std::string_view::npos : sp - pos);
                std::string candidate =
                    current.empty() ? std::string(word) : current + " " + std::string(word);
                // The whole candidate is measured, not the sum of its words, so shaping and
                // kerning across the space are counted.
                if (PieceWidth(f, style, candidate) <= maxWidth) {
                    current = std::move(candidate);
                } else {
                    if (!current.empty()) lines.push_back(std::move(current));
                    current.clear();
                    // A word wider than the box breaks between characters.
                    std::string_view rest = word;
                    while (!rest.empty() && PieceWidth(f, style, rest) > maxWidth) {
                        // At least one character is taken even if it is wider than the box, so the
                        // loop always advances. With characters 10 wide and a box of 35,
                        // "abcdefgh" gives the lines "abc" and "def", and "gh" starts the next
                        // line.
                        size_t cut = std::min(rest.size(), Utf8Length(static_cast<unsigned char>(rest[0])));
                        while (cut < rest.size()) {
                            size_t next = std::min(rest.size(),
                                                   cut + Utf8Length(static_cast<unsigned char>(rest[cut])));
                            if (PieceWidth(f, style, rest.substr(0, next)) > maxWidth) break;
                            cut = next;
                        }
                        lines.emplace_back(rest.substr(0, cut));
                        rest.remove_prefix(cut);
                    }
                    current = std::string(rest);
                }
                if (sp == std::string_view::npos) break;
                pos = sp + 1;
            }
            lines.push_back(std::move(current));
        }
        if (nl == std::string_view::npos) break;
        start = nl + 1;
    }

    layout.lineCount = static_cast<int>(lines.size());
    // Line skips between the lines plus one font height for the last: three lines with a skip of
    // 40 and a height of 38 make 118.
    const float blockHeight = static_cast<float>((layout.lineCount - 1) * layout.lineHeight + fontHeight);
    float y = 0;
    // A block taller than its box gets a negative y and overflows at both ends.
    if (box.vAlign == Text::VAlign::Middle) y = std::floor((box.height - blockHeight) * 0.5f);
    if (box.vAlign == Text::VAlign::Bottom) y = box.height - blockHeight;
    int widest = 0;
    for (auto& line : lines) {
        widest = std::max(widest, PieceWidth(f, style, line));
        EmitLine(f, style, line, y, box.width, box.hAlign, layout.runs);
        y += static_cast<float>(layout.lineHeight);
    }
    layout.size = {static_cast<float>(widest), blockHeight};
    return layout;
}

const FontCache::Layout& FontCache::CachedLayout(const Style& style, std::string_view text, const Box& box) {
    // One key string, reused: an unchanged label costs a lookup and no allocation.
    std::string& key = keyScratch;
    key.clear();
    auto put = [&key](const auto& v) { key.append(reinterpret_cast<const char*>(&v), sizeof(v)); };
    // Fields are added one by one because whole structs could bring in padding bytes with
    // arbitrary values. They have fixed sizes and come before the text, so two different requests
    // cannot form the same key. A new Style or Box field that affects layout must be added here as
    // well.
    put(style.face), put(style.pixelSize), put(style.outline), put(style.tabularDigits),
        put(style.lineSpacing);
    put(box.width), put(box.height), put(box.wrap), put(box.hAlign), put(box.vAlign);
    key.append(text);
    auto it = layouts.find(key);
    if (it != layouts.end()) {
        layoutLru.splice(layoutLru.begin(), layoutLru, it->second.lru);
        return it->second.layout;
    }
    // Computed before anything is evicted, so an exception from LayOut leaves the cache as it was.
    Layout layout = LayOut(style, text, box);
    while (layouts.size() >= kMaxCachedLayouts && !layoutLru.empty()) {
        // The list node supplies the key for the erase, so it is popped only afterwards.
        layouts.erase(layoutLru.back());
        layoutLru.pop_back();
    }
    layoutLru.push_front(key);
    auto& entry = layouts[key];
    entry.layout = std::move(layout);
    entry.lru = layoutLru.begin();
    return entry.layout;
}

// Height and alignment keep their defaults, since they move the runs but do not change the size.
// The layout is computed anew on each call, though run widths still come from the font's table.
Vec2 FontCache::Measure(const Style& style, std::string_view text, float wrapWidth) {
    Box box;
    box.width = wrapWidth;
    box.wrap = wrapWidth > 0;
    return LayOut(style, text, box).size;
}

int FontCache::FontHeight(const Style& style) {
    return TTF_FontHeight(Entry(style, false).font);
}
int FontCache::LineSkip(const Style& style) {
    return TTF_FontLineSkip(Entry(style, false).font);
}

SDL_Surface* FontCache::RenderRun(const Style& style, std::string_view runText, bool outline, int fallback) {
    // An empty run, or an outline pass for a style without an outline, returns null without
    // logging, so callers must accept null as nothing to draw.
    if (runText.empty() || (outline && style.outline <= 0)) return nullptr;
    // An index that is out of range or whose file did not load is drawn with the face, because
    // Entry would throw for it.
    if (fallback >= static_cast<int>(fallbackBytes.size()) ||
        (fallback >= 0 && fallbackBytes[static_cast<size_t>(fallback)].empty()))
        fallback = -1;
    OpenFont& f = Entry(style, outline, fallback);
    // SDL2_ttf needs a terminated string, which a view does not guarantee.
    std::string text(runText);
    SDL_Surface* s = TTF_RenderUTF8_Blended(f.font, text.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) Log::Warn("SDL2_ttf cannot render '{}': {}", text, TTF_GetError());
    return s;
}

}  // namespace bs
