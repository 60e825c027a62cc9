/*
 * Round trips for saving settings into a TOML text that people also edit by hand. The first two
 * tests go through the disk: they save a named set of dotted keys, load the result into a fresh
 * Settings and compare the fields. The last one checks the text rewriting alone, from string to
 * string. A test that wants a value written sets the field and also lists its key, because the
 * list tells the writer what to update. The process id in the temporary paths keeps test processes
 * running side by side apart.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/core/Settings.h"
#include "engine/core/SettingsWriter.h"

using namespace bs;
namespace fs = std::filesystem;

namespace {

// Holds the things a rewrite could easily lose: comments on their own line and after a value,
// uneven spacing, an unfamiliar key and section, and an array over several lines with a comment
// behind its closing bracket.
const char* kFile = R"(# my beatstage settings
[window]
width = 1600   # the laptop's panel
height = 900
some_future_key = "kept"

[audio]
# quieter at night
music_volume = 0.8
effects_volume = 1.0

[keys]
beat = [
  "Space",
  "J",
]  # both hands

[mods]
colour = "teal"
)";

TEST(SettingsWriter, ChangedValuesAreWrittenInPlaceAndEverythingElseStays) {
    Settings s;
    std::string error;
    bool exitNow = false;
    const fs::path file = fs::temp_directory_path() / ("bs-settings-writer-" + std::to_string(::getpid()) + ".toml");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Load opens it.
    std::ofstream(file) << kFile;
    ASSERT_TRUE(Settings::Load(file, {}, s, error, exitNow)) << error;
    s.musicVolume = 0.25f;
    s.windowWidth = 1920;
    s.keyBeat = {"K"};
    s.inputOffsetMs = -30;   // the file has no [input]
    s.fullscreen = true;     // [window] has no fullscreen yet
    ASSERT_TRUE(SettingsWriter::Save(file, s,
                                     {"audio.music_volume", "window.width", "keys.beat", "input.offset_ms",
                                      "window.fullscreen"},
                                     error))
        << error;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    const std::string written = text.str();
    for (const char* kept : {"# my beatstage settings", "# the laptop's panel", "some_future_key = \"kept\"",
                             "# quieter at night", "effects_volume = 1.0", "[mods]", "colour = \"teal\"",
                             "# both hands", "height = 900"})
        EXPECT_NE(written.find(kept), std::string::npos) << kept << "\n" << written;
    // The three spaces before the comment survive as well, so just the characters of 1600 are
    // replaced.
    EXPECT_NE(written.find("width = 1920   # the laptop's panel"), std::string::npos) << written;
    // The newline in the searched text proves that no further digits follow 0.25.
    EXPECT_NE(written.find("music_volume = 0.25\n"), std::string::npos) << written;
    // The array that took four lines shrinks to one, and its comment stays behind the bracket.
    EXPECT_NE(written.find("beat = [\"K\"]  # both hands"), std::string::npos) << written;
    EXPECT_EQ(written.find("\"J\""), std::string::npos) << written;

    // Read back: the next start keeps them.
    Settings again;
    ASSERT_TRUE(Settings::Load(file, {}, again, error, exitNow)) << error;
    EXPECT_FLOAT_EQ(again.musicVolume, 0.25f);
    EXPECT_EQ(again.windowWidth, 1920);
    EXPECT_EQ(again.windowHeight, 900);
    EXPECT_EQ(again.keyBeat, std::vector<std::string>{"K"});
    EXPECT_EQ(again.inputOffsetMs, -30);
    EXPECT_TRUE(again.fullscreen);

    // Writing the same values again changes nothing.
    ASSERT_TRUE(SettingsWriter::Save(file, again, {"audio.music_volume", "window.width", "input.offset_ms"}, error));
    std::ifstream in2(file);
    std::stringstream text2;
    text2 << in2.rdbuf();
    // Byte for byte, so spacing and section order may not drift from one save to the next.
    EXPECT_EQ(text2.str(), written);
    fs::remove(file);
}

TEST(SettingsWriter, AFileThatDoesNotExistYetIsMadeWithItsDirectory) {
    const fs::path dir = fs::temp_directory_path() / ("bs-settings-new-" + std::to_string(::getpid()));
    // Leftovers from an earlier run with the same process id would hide a writer that makes no
    // directories.
    fs::remove_all(dir);
    const fs::path file = dir / "beatstage" / "settings.toml";
    Settings s;
    s.effectsVolume = 0.5f;
    std::string error;
    ASSERT_TRUE(SettingsWriter::Save(file, s, {"audio.effects_volume"}, error)) << error;
    Settings back;
    bool exitNow = false;
    ASSERT_TRUE(Settings::Load(file, {}, back, error, exitNow)) << error;
    EXPECT_FLOAT_EQ(back.effectsVolume, 0.5f);
    fs::remove_all(dir);
}

TEST(SettingsWriter, TextValuesAreQuotedSoTheyCannotBreakTheFile) {
    Settings s;
    s.keyBeat = {"Space", "a\"b # not a comment"};
    // The old value is a plain string and the new one an array, so the kind of value changes too.
    const std::string out = SettingsWriter::Update("[keys]\nbeat = \"Space\"\n", s, {"keys.beat"});
    // The inner quote must come out as \" or it would end the string early, and the # after it
    // would start a real comment.
    EXPECT_EQ(out, "[keys]\nbeat = [\"Space\", \"a\\\"b # not a comment\"]\n");
}

}  // namespace
