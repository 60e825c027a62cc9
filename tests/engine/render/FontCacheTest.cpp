/*
 * Checks how text is measured, laid out in a box and drawn to surfaces, using real font files. A
 * style (face, pixel size, digit spacing, outline) and a box go into a layout, which comes back as
 * runs with their own text, position and width; a run's text can then be rendered with the same
 * style. Most tests share one cache, while those that count open fonts or need other files build
 * their own. Glyph widths depend on the fonts, so many checks compare two results or allow some
 * slack rather than name exact pixels.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "engine/render/FontCache.h"

using namespace bs;

namespace {

// Built on first use and kept until the program ends, so the tests sharing it do not load the same
// fonts again. Whatever one test opens or caches in it is still there for the next, so no test may
// count on finding it fresh.
FontCache& Fonts() {
    static FontCache fonts;
    return fonts;
}

FontCache::Style Style(Text::FontFace face, int size, bool tabular = false) {
    FontCache::Style s;
    s.face = face;
    s.pixelSize = size;
    s.tabularDigits = tabular;
    return s;
}

TEST(FontCache, LongerTextMeasuresWider) {
    for (auto face : {Text::FontFace::Title, Text::FontFace::Body}) {
        const float wide = Fonts().Measure(Style(face, 36), "Loading 100%").x;
        const float narrow = Fonts().Measure(Style(face, 36), "Loading 1%").x;
        EXPECT_GT(wide, narrow + 20);
        // Twice the size, about twice the width.
        const float big = Fonts().Measure(Style(face, 72), "Loading 100%").x;
        // Only about twice, because glyph widths need not scale exactly from one pixel size to
        // another.
        EXPECT_NEAR(big / wide, 2.0f, 0.1f);
    }
}

TEST(FontCache, TabularDigitsAllTakeTheSameRoom) {
    const auto tab = Style(Text::FontFace::Title, 64, true);
    const auto prop = Style(Text::FontFace::Title, 64, false);
    EXPECT_EQ(Fonts().Measure(tab, "111").x, Fonts().Measure(tab, "888").x);
    EXPECT_EQ(Fonts().Measure(tab, "012345").x, Fonts().Measure(tab, "999999").x);
    // Without it the face's own spacing shows: a 1 is narrower than an 8.
    EXPECT_LT(Fonts().Measure(prop, "111").x, Fonts().Measure(prop, "888").x);
    // Each digit sits in its own cell, so a digit lands in the same place whatever the others.
    FontCache::Box box;
    // Like is compared with like: index 1 is a 1 in both "1188" and "1111", and index 3 is an 8 in
    // both "1188" and "8888". The checks therefore hold wherever in its cell a digit is placed.
    const auto mixed = Fonts().LayOut(tab, "1188", box);
    const auto ones = Fonts().LayOut(tab, "1111", box);
    const auto eights = Fonts().LayOut(tab, "8888", box);
    // With tabular digits each digit is a run of its own, which is what lets the cells be compared
    // by index.
    ASSERT_EQ(mixed.runs.size(), 4u);
    ASSERT_EQ(ones.runs.size(), 4u);
    ASSERT_EQ(eights.runs.size(), 4u);
    EXPECT_EQ(mixed.runs[1].x, ones.runs[1].x);
    EXPECT_EQ(mixed.runs[3].x, eights.runs[3].x);
    EXPECT_EQ(mixed.size.x, eights.size.x);
}

TEST(FontCache, WrapsAtSpacesWithinTheWidthAndBreaksAtNewlines) {
    const auto style = Style(Text::FontFace::Body, 30);
    const std::string text = "The quick brown fox jumps over the lazy dog again and again";
    FontCache::Box box;
    box.width = 300;
    box.height = 500;
    const auto wrapped = Fonts().LayOut(style, text, box);
    EXPECT_GE(wrapped.lineCount, 3);
    EXPECT_LE(wrapped.size.x, 300);
    for (const auto& run : wrapped.runs) EXPECT_LE(run.x + run.width, 300.5f) << run.text;
    // The words come out in order and whole.
    std::string joined;
    // The space at a line break belongs to neither run, so putting one space back between runs
    // must give the text again. A lost word, a split word or a leftover space would all show here.
    for (const auto& run : wrapped.runs) joined += (joined.empty() ? "" : " ") + run.text;
    EXPECT_EQ(joined, text);

    box.wrap = false;
    // The width is still 300, but without wrapping it no longer breaks the line; only a newline
    // does.
    EXPECT_EQ(Fonts().LayOut(style, text, box).lineCount, 1);
    const auto two = Fonts().LayOut(style, "first\nsecond", box);
    ASSERT_EQ(two.lineCount, 2);
    ASSERT_EQ(two.runs.size(), 2u);
    EXPECT_EQ(two.runs[1].y - two.runs[0].y, static_cast<float>(two.lineHeight));
    EXPECT_EQ(two.lineHeight, Fonts().LineSkip(style));
    // A word wider than the box is broken rather than left to overflow.
    box.wrap = true;
    box.width = 60;
    const auto broken = Fonts().LayOut(style, "Supercalifragilistic", box);
    EXPECT_GT(broken.lineCount, 1);
    for (const auto& run : broken.runs) EXPECT_LE(run.x + run.width, 60.5f) << run.text;
}

TEST(FontCache, AlignsLinesInTheBox) {
    const auto style = Style(Text::FontFace::Title, 40);
    struct Case {
        Text::HAlign h;
        Text::VAlign v;
    };
    // Each alignment of either axis appears once. The two axes are checked separately, so the
    // pairs need not cover every combination.
    const Case cases[] = {{Text::HAlign::Left, Text::VAlign::Top},
                          {Text::HAlign::Center, Text::VAlign::Middle},
                          {Text::HAlign::Right, Text::VAlign::Bottom}};
    for (const auto& c : cases) {
        FontCache::Box box{600, 200, true, c.h, c.v};
        const auto l = Fonts().LayOut(style, "GO", box);
        ASSERT_EQ(l.runs.size(), 1u);
        const auto& r = l.runs[0];
        // The gaps are what remains of the 600 by 200 box around the text. Centred text may be a
        // pixel off, since an odd remainder cannot be split evenly into whole pixels.
        const float left = r.x, rightGap = 600 - (r.x + l.size.x);
        const float top = r.y, bottomGap = 200 - (r.y + l.size.y);
        switch (c.h) {
            case Text::HAlign::Left:
                EXPECT_EQ(left, 0);
                break;
            case Text::HAlign::Center:
                EXPECT_NEAR(left, rightGap, 1.0f);
                break;
            case Text::HAlign::Right:
                EXPECT_NEAR(rightGap, 0, 0.5f);
                break;
        }
        switch (c.v) {
            case Text::VAlign::Top:
                EXPECT_EQ(top, 0);
                break;
            case Text::VAlign::Middle:
                EXPECT_NEAR(top, bottomGap, 1.0f);
                break;
            case Text::VAlign::Bottom:
                EXPECT_NEAR(bottomGap, 0, 0.5f);
                break;
        }
    }
}

TEST(FontCache, RendersRunsWithAndWithoutOutline) {
    auto style = Style(Text::FontFace::Title, 48);
    style.outline = 3;
    // The last argument picks the outline pass instead of the fill. Each call hands over a surface
    // that the caller has to free.
    SDL_Surface* fill = Fonts().RenderRun(style, "PERFECT", false);
    SDL_Surface* outline = Fonts().RenderRun(style, "PERFECT", true);
    ASSERT_NE(fill, nullptr);
    ASSERT_NE(outline, nullptr);
    // The outline pass is the fill grown by the outline on every side.
    EXPECT_EQ(outline->w, fill->w + 6);
    EXPECT_EQ(outline->h, fill->h + 6);
    const auto layout = Fonts().LayOut(style, "PERFECT", {});
    ASSERT_EQ(layout.runs.size(), 1u);
    // The layout's width is that of the fill and leaves the outline out, so drawing code has to
    // allow for the 3 extra pixels at the left and top itself.
    EXPECT_EQ(layout.runs[0].width, fill->w);
    SDL_FreeSurface(fill);
    SDL_FreeSurface(outline);
}

TEST(FontCache, CachedLayoutMatchesAFreshOne) {
    const auto style = Style(Text::FontFace::Body, 28);
    FontCache::Box box{400, 300, true, Text::HAlign::Center, Text::VAlign::Middle};
    const std::string text = "A label that wraps over a couple of lines";
    // Held as a reference, because the check at the end compares addresses.
    const auto& cached = Fonts().CachedLayout(style, text, box);
    const auto fresh = Fonts().LayOut(style, text, box);
    ASSERT_EQ(cached.runs.size(), fresh.runs.size());
    for (size_t i = 0; i < fresh.runs.size(); ++i) {
        EXPECT_EQ(cached.runs[i].text, fresh.runs[i].text);
        EXPECT_EQ(cached.runs[i].x, fresh.runs[i].x);
        EXPECT_EQ(cached.runs[i].y, fresh.runs[i].y);
    }
    // The same address, not just equal content, shows that the second call was answered from the
    // cache. The fresh layout made in between must not have displaced the entry.
    EXPECT_EQ(&Fonts().CachedLayout(style, text, box), &cached);
}

TEST(FontCache, KeepsABoundedNumberOfOpenFonts) {
    // A cache of its own, so that fonts opened by other tests do not enter the count. Each new
    // size asks for another open font, three times as many as may stay open.
    FontCache fonts;
    for (int size = 10; size < 10 + 3 * static_cast<int>(FontCache::kMaxOpenFonts); ++size)
        EXPECT_GT(fonts.Measure(Style(Text::FontFace::Body, size), "x").x, 0);
    EXPECT_LE(fonts.OpenFontCount(), FontCache::kMaxOpenFonts);
    // An evicted size opens again when asked for.
    EXPECT_GT(fonts.Measure(Style(Text::FontFace::Body, 10), "x").x, 0);
}

TEST(FontCache, MissingFontFileIsAnErrorNamingIt) {
    struct Case {
        FontCache::Files files;
        std::string named;
    };
    const auto real = FontCache::DefaultFiles();
    const std::string notAFont = (std::filesystem::temp_directory_path() / "bs-not-a-font.otf").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // cache tries to open the file.
    std::ofstream(notAFont) << "this is no font";
    const Case cases[] = {
        {{"/nonexistent/Spartan.otf", real.body, {}}, "/nonexistent/Spartan.otf"},
        {{real.title, "/nonexistent/Inter.otf", {}}, "/nonexistent/Inter.otf"},
        // A file that exists but is no font.
        {{notAFont, real.body, {}}, notAFont},
    };
    // Each case spoils one file and leaves the other real, so the message has to name the right
    // one. The error must come from the constructor, not from the first use of the font.
    for (const auto& c : cases) {
        try {
            FontCache fonts(c.files);
            // Records the failure without leaving the test, so the remaining cases still run and
            // the temporary file is still removed.
            ADD_FAILURE() << "no error for " << c.named;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.named), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove(notAFont);
}

// Characters the faces lack (a CJK name) are laid out and drawn in the first fallback that has
// them, in runs of their own on the face's baseline; a fallback file that is not there is
// skipped. Debian's fonts-wqy-microhei (scripts/deps) is the one the game gives.
TEST(FontCache, CharactersTheFacesLackComeFromTheFallbackFonts) {
    const std::string cjk = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
    ASSERT_TRUE(std::filesystem::exists(cjk)) << "scripts/deps installs fonts-wqy-microhei";
    auto files = FontCache::DefaultFiles();
    files.fallbacks = {"/nonexistent/Fallback.ttf", cjk};
    FontCache fonts(files);
    FontCache plain(FontCache::DefaultFiles());
    const std::string name = "Mira \xE7\xBE\x8E\xE5\x92\xB2";  // "Mira " and two CJK characters
    const auto style = Style(Text::FontFace::Body, 40);
    const auto layout = fonts.LayOut(style, name, {});
    ASSERT_EQ(layout.runs.size(), 2u);
    EXPECT_EQ(layout.runs[0].fallback, -1);
    // The index counts places in the list as given: the missing file keeps place 0 although it is
    // skipped, and the font after it is 1. The face itself is -1.
    EXPECT_EQ(layout.runs[1].fallback, 1);
    EXPECT_EQ(layout.runs[1].text, "\xE7\xBE\x8E\xE5\x92\xB2");
    EXPECT_GT(layout.runs[1].x, layout.runs[0].x);
    // Drawn: the fallback's run has ink; the faces alone would draw empty boxes or nothing.
    auto inked = [](SDL_Surface* s) {
        // A failed render counts as no ink, so it fails the check below instead of crashing.
        // Otherwise the helper takes over the surface and frees it along with its converted copy.
        if (!s) return 0;
        int count = 0;
        // Converted so that alpha is the top byte of every 32-bit pixel, whatever format the run
        // was rendered in.
        SDL_Surface* argb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
        // The pitch is in bytes and may include padding, so a row is pitch / 4 pixels long in
        // memory, not necessarily the width.
        for (int y = 0; y < argb->h; ++y)
            for (int x = 0; x < argb->w; ++x)
                if ((static_cast<const uint32_t*>(argb->pixels)[y * argb->pitch / 4 + x] >> 24) > 128)
                    ++count;
        SDL_FreeSurface(argb);
        SDL_FreeSurface(s);
        return count;
    };
    // The run's fallback index has to go along with its text, since the style names only the face.
    EXPECT_GT(inked(fonts.RenderRun(style, layout.runs[1].text, false, layout.runs[1].fallback)), 50);
    // ASCII stays one run in the face, as without fallbacks.
    const auto ascii = fonts.LayOut(style, "Mira Vale", {});
    ASSERT_EQ(ascii.runs.size(), 1u);
    EXPECT_EQ(ascii.runs[0].fallback, -1);
    EXPECT_EQ(ascii.size.x, plain.LayOut(style, "Mira Vale", {}).size.x);
}

}  // namespace
