/*
 * Checks the files the build produced: pictures, music, effects and the nine-slice data. The
 * fixture reads the manifest and the catalog before each test; the tests then hold three things
 * against each other: what the catalog implies, what the manifest lists and what the files contain
 * once decoded. File names are built from track positions, effect numbers and dancer ids, so a
 * change of naming has to be made here too.
 */
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>

#include "ContentCatalog.h"
#include "ContentPaths.h"
#include "LoopSeam.h"
#include "OpusFile.h"
#include "SfxBank.h"
#include "WavFile.h"

namespace bs {
namespace {

class GeneratedContent : public ::testing::Test {
protected:
    void SetUp() override {
        dir = GeneratedContentDir();
        std::ifstream in(dir / "manifest.json");
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // manifest.
        ASSERT_TRUE(in) << "no manifest in " << dir;
        const nlohmann::json doc = nlohmann::json::parse(in);
        for (const auto& f : doc["files"]) listed[f["path"].get<std::string>()] = f;
        catalog = ContentCatalog::Load(dir);
    }

    std::filesystem::path dir;
    // Keyed by path relative to dir; the value is the whole manifest entry, from which tests read
    // fields such as kind, width and frames.
    std::map<std::string, nlohmann::json> listed;
    ContentCatalog catalog;
};

TEST_F(GeneratedContent, ManifestListsEveryFileTheGameLoadsAndEachExists) {
    std::vector<std::string> expected = {
        "characters.json",      "tracks.json",          "credits.json",      "music/menu0.opus",
        "pict/panel.png",       "pict/skins.json",      "pict/card.png",     "pict/button_round.png",
        "pict/button_beat.png", "pict/button_wide.png", "pict/coin.png",     "pict/padlock.png",
        "pict/logo.png",        "pict/glow.png",        "pict/spotlight.png"};
    for (size_t i = 0; i < catalog.tracks.size(); ++i)
        expected.push_back("music/track" + std::to_string(i) + ".opus");
    for (int k = 0; k < SfxBank::count; ++k) expected.push_back("sfx/sfx" + std::to_string(k) + ".wav");
    for (const char* d : {"left", "up", "right", "down"})
        expected.push_back(std::string("pict/arrow_") + d + ".png");
    for (int k = 0; k < 5; ++k) expected.push_back("pict/judge_" + std::to_string(k) + ".png");
    for (const auto& d : catalog.dancers) expected.push_back("pict/portrait_" + d.id + ".png");
    // The two loops check opposite directions: files the game needs must be listed, and listed
    // files must exist. An extra entry passes as long as its file is there.
    for (const auto& path : expected) EXPECT_TRUE(listed.count(path)) << path << " missing from the manifest";
    for (const auto& [path, entry] : listed) EXPECT_TRUE(std::filesystem::exists(dir / path)) << path;
}

TEST_F(GeneratedContent, PicturesHaveTheListedSizes) {
    for (const auto& [path, entry] : listed) {
        if (entry["kind"] != "picture") continue;
        SCOPED_TRACE(path);
        SDL_Surface* s = IMG_Load((dir / path).string().c_str());
        ASSERT_NE(s, nullptr) << IMG_GetError();
        EXPECT_EQ(s->w, entry["width"].get<int>());
        EXPECT_EQ(s->h, entry["height"].get<int>());
        // Searching back from position 0 can match only at the start, so this is a prefix test.
        if (path.rfind("pict/judge_", 0) == 0) {
            EXPECT_EQ(s->h, 150);
        }
        if (path.rfind("pict/portrait_", 0) == 0) {
            EXPECT_EQ(s->w, s->h);
        }
        if (path == "pict/button_beat.png") {
            EXPECT_EQ(s->w, 220);
        }
        // The size checks are EXPECTs, which do not return, so the surface is freed even when one
        // fails.
        SDL_FreeSurface(s);
    }
}

// The music is stored compressed; what the game decodes keeps the master's length, its start on
// the beat, its ceiling (-1 dBFS) and its loudness (RMS -14 dB).
TEST_F(GeneratedContent, TrackMusicDecodesToWholeBarsOnTheBeatUnderTheCeiling) {
    for (size_t i = 0; i < catalog.tracks.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string path = "music/track" + std::to_string(i) + ".opus";
        const AudioBuffer a = OpusFile::Read(dir / path);
        // A bar is 72000 frames, 1.5 seconds at 48 kHz, so a 40-bar track must decode to exactly
        // 2880000 frames; padding left in by the codec would fail here.
        EXPECT_EQ(long(a.Frames()), long(catalog.tracks[i].bars) * 72000);
        EXPECT_EQ(listed[path]["frames"].get<long>(), long(a.Frames()));
        EXPECT_EQ(ContentCatalog::ClipTime(int(a.Frames() / 72000)), catalog.tracks[i].time);
        double early = 0.0;
        // 240 frames are 5 ms; silence before a late start would pull this RMS toward 0.
        for (size_t f = 0; f < 240; ++f) early += double(a.left[f]) * a.left[f];
        EXPECT_GT(std::sqrt(early / 240.0), 0.05) << "the first kick starts on frame 0";
        // -1 dBFS is 10^(-1/20), about 0.8913 of full scale. The loudness check below allows -14.3
        // to -13.7 dB, an RMS of about 0.193 to 0.207.
        EXPECT_LE(a.Peak(), 0.8913f);
        EXPECT_NEAR(20 * std::log10(a.Rms()), -14.0, 0.3);
        // An order of magnitude under 16-bit WAV (4 bytes a frame).
        EXPECT_LT(std::filesystem::file_size(dir / path), a.Frames() * 4 / 8);
    }
}

TEST_F(GeneratedContent, MenuMusicDecodesToASeamlessLoopUnderTheCeiling) {
    const AudioBuffer a = OpusFile::Read(dir / "music/menu0.opus");
    const size_t n = a.Frames();
    ASSERT_EQ(long(n), 16L * 72000);
    EXPECT_TRUE(LoopsWithoutASeam(a));
    EXPECT_LE(a.Peak(), 0.8913f);
    EXPECT_NEAR(20 * std::log10(a.Rms()), -14.0, 0.3);
}

TEST_F(GeneratedContent, EffectsAreShortWavs) {
    for (int k = 0; k < SfxBank::count; ++k) {
        SCOPED_TRACE(k);
        WavFile::Info info;
        WavFile::Read(dir / ("sfx/sfx" + std::to_string(k) + ".wav"), &info);
        EXPECT_EQ(info.sampleRate, 48000);
        EXPECT_EQ(info.bitsPerSample, 16);
        // At 48 kHz effects 5 and 6 must stay under 2 seconds, the others under half a second.
        EXPECT_LT(info.frames, (k == 5 || k == 6) ? 96000 : 24000);
    }
}

TEST_F(GeneratedContent, SkinsGiveTheirNineSliceInsets) {
    std::ifstream in(dir / "pict" / "skins.json");
    const nlohmann::json skins = nlohmann::json::parse(in);
    for (const char* name : {"panel", "card", "button_wide"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(skins.contains(name));
        const int inset = skins[name]["inset"].get<int>();
        EXPECT_GE(inset, skins[name]["radius"].get<int>()) << "the corner stays inside the fixed border";
        // at throws for a file the manifest does not list, where operator[] would insert an empty
        // entry.
        const auto& entry = listed.at("pict/" + skins[name]["file"].get<std::string>());
        // Strictly less, so something is left to stretch between the two fixed borders: an inset
        // of 40 needs a width of at least 81.
        EXPECT_LT(2 * inset, entry["width"].get<int>());
        EXPECT_LT(2 * inset, entry["height"].get<int>());
    }
}

}  // namespace
}  // namespace bs
