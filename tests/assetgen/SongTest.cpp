/*
 * Checks how a song's sections are laid out and how the rendered samples measure up. Arrange is
 * tested on the section list alone; the render tests build short songs from a named style and look
 * at length, level, offset, start and end. Render(false) is expected to fade out and Render(true)
 * to run back into its own start, so the two get opposite checks at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "ContentGenerator.h"
#include "LoopSeam.h"
#include "Song.h"
#include "StyleBook.h"
#include "WavFile.h"

namespace bs {
namespace {

// RMS over both channels, for frames from from up to but not including to. The range must not be
// empty, or the division is by zero; 0 to 240 divides by 480 samples.
float RmsOf(const AudioBuffer& a, size_t from, size_t to) {
    double sum = 0.0;
    for (size_t i = from; i < to; ++i) sum += double(a.left[i]) * a.left[i] + double(a.right[i]) * a.right[i];
    return float(std::sqrt(sum / double(2 * (to - from))));
}

TEST(SongArrange, SectionsFollowTheDanceShape) {
    using K = SectionKind;
    for (int bars : {24, 40, 48, 56, 64, 72, 80, 96, 104}) {
        SCOPED_TRACE(bars);
        // A section is 8 bars, so 24 bars give three, which the checks below allow only as Intro,
        // Chorus, Outro.
        const std::vector<K> s = Song::Arrange(bars);
        ASSERT_EQ(int(s.size()) * Song::barsPerSection, bars);
        EXPECT_EQ(s.front(), K::Intro);
        EXPECT_EQ(s.back(), K::Outro);
        EXPECT_EQ(std::count(s.begin(), s.end(), K::Intro), 1);
        EXPECT_EQ(std::count(s.begin(), s.end(), K::Outro), 1);
        EXPECT_GE(std::count(s.begin(), s.end(), K::Chorus), 1);
        if (bars >= 48) {
            const auto brk = std::find(s.begin(), s.end(), K::Break);
            ASSERT_NE(brk, s.end());
            // With an Outro at the back, a break has a section after it to read. Only the first
            // break is checked.
            EXPECT_EQ(*(brk + 1), K::Chorus) << "a break builds into a chorus";
        }
    }
}

TEST(SongArrange, RejectsLengthsThatAreNotWholeSections) {
    // 0, 8 and 16 are multiples of 8 but give fewer than three sections, 20 and 50 are not
    // multiples, and -48 is negative.
    for (int bars : {0, 8, 16, 20, 50, -48}) EXPECT_THROW(Song::Arrange(bars), std::invalid_argument) << bars;
}

class StyleRender : public ::testing::TestWithParam<std::string> {};

// One section of every style: exact length, the first kick on frame 0, nothing near clipping.
TEST_P(StyleRender, IntroStartsOnTheFirstFrameAndStaysUnderTheCeiling) {
    const Song song(StyleBook::Get(GetParam()), {SectionKind::Intro});
    const AudioBuffer a = song.Render(false);
    ASSERT_EQ(song.FrameCount(), 8L * 72000);
    ASSERT_EQ(long(a.Frames()), song.FrameCount());
    const float whole = a.Rms();
    EXPECT_GT(whole, 0.05f);
    // The kick's attack fills the first 5 ms: far louder than the silence before a late start.
    EXPECT_GT(RmsOf(a, 0, 240), 0.05f);
    // Frames 24 and 48 are 0.5 ms and 1 ms in; one loud sample is enough, since a wave can pass
    // through zero at the other.
    EXPECT_GT(std::max(std::fabs(a.left[24]), std::fabs(a.left[48])), 0.01f);
    EXPECT_LE(a.Peak(), 0.8913f);
    EXPECT_GT(a.Peak(), 0.5f);
    // No offset: it would only waste headroom (and the music's codec drops it, loudness and all).
    double sumLeft = 0.0, sumRight = 0.0;
    for (size_t i = 0; i < a.Frames(); ++i) sumLeft += a.left[i], sumRight += a.right[i];
    EXPECT_LT(std::fabs(sumLeft / double(a.Frames())), 0.002);
    EXPECT_LT(std::fabs(sumRight / double(a.Frames())), 0.002);
    // The end fades out instead of stopping mid-sound.
    EXPECT_LT(std::fabs(a.left.back()) + std::fabs(a.right.back()), 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(AllStyles, StyleRender, ::testing::ValuesIn(StyleBook::Names()));

TEST(SongRender, SameSongGivesTheSameBytes) {
    const Song song(StyleBook::Get("voltage"), {SectionKind::Chorus});
    const auto first = WavFile::Encode(song.Render(false), 2);
    // The second render comes from a Song built anew, so the bytes may not depend on anything the
    // first one left behind.
    const auto second =
        WavFile::Encode(Song(StyleBook::Get("voltage"), {SectionKind::Chorus}).Render(false), 2);
    EXPECT_TRUE(first == second);
}

TEST(SongRender, StylesSoundDifferent) {
    const AudioBuffer a = Song(StyleBook::Get("neon"), {SectionKind::Chorus}).Render(false);
    const AudioBuffer b = Song(StyleBook::Get("glass"), {SectionKind::Chorus}).Render(false);
    double diff = 0.0;
    for (size_t i = 0; i < a.Frames(); i += 7) diff += std::fabs(a.left[i] - b.left[i]);
    EXPECT_GT(diff / double(a.Frames() / 7), 0.05);
}

TEST(MenuMusic, LoopsWithoutASeam) {
    const Song menu = ContentGenerator::MenuSong();
    EXPECT_EQ(menu.Bars(), 16);
    const AudioBuffer a = menu.Render(true);
    const size_t n = a.Frames();
    // Fatal, because with a shorter buffer n - 12000 below could wrap around in size_t.
    ASSERT_EQ(long(n), 16L * 72000);
    EXPECT_TRUE(LoopsWithoutASeam(a));
    // And the loop does not fade out before it starts over.
    EXPECT_GT(RmsOf(a, n - 12000, n), 0.3f * a.Rms());
    EXPECT_LE(a.Peak(), 0.8913f);
}

}  // namespace
}  // namespace bs
