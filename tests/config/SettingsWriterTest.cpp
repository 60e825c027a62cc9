/*
 * Checks that saving settings edits TOML text in place: the named keys take new values while
 * comments, unknown keys and other tables keep their text. A case binds a Sample with changed
 * fields and passes the keys to write, either to Save for a file or to Update, which returns the
 * new text. The file cases also load the result through the reader, so both sides must agree.
 * Their paths hold the process id, which keeps test processes running at once apart.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "config/SettingsReader.h"
#include "config/SettingsWriter.h"
#include "tests/config/SampleSettings.h"

using namespace bs::config;
using namespace bs::config::test;
namespace fs = std::filesystem;

namespace {

// The raw string starts directly with "# my settings", with no newline before it; the check of the
// file's beginning relies on that.
const char* kFile = R"(# my settings
[window]
width = 1600   # the laptop's panel
some_future_key = "kept"

[audio]
# quieter at night
volume = 0.8
effects_volume = 1.0

[keys]
beat = [
  "Space",
  "J",
]  # both hands

[mods]
colour = "teal"
)";

std::string FileText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// EXPECT, because ASSERT does not compile in a function that returns a value; after a failed read
// the caller goes on with whatever s holds.
Sample ReadBack(const fs::path& file) {
    Sample s;
    std::string error;
    EXPECT_TRUE(ReadTomlFile(file, SampleTable().Bind(s), {}, error)) << error;
    return s;
}

TEST(SettingsWriter, ChangedValuesAreWrittenInPlaceAndEverythingElseStays) {
    const fs::path file =
        fs::temp_directory_path() / ("bs-settings-writer-" + std::to_string(::getpid()) + ".toml");
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // ReadBack opens the file.
    std::ofstream(file) << kFile;
    Sample s = ReadBack(file);
    s.volume = 0.25f;
    s.width = 1920;
    s.beat = {"K"};
    s.at = 2;             // the file has no [screenshot]
    s.fullscreen = true;  // [window] has no fullscreen yet
    s.level = "debug";    // a key of no table
    s.store.kind = "postgres";
    std::string error;
    ASSERT_TRUE(SettingsWriter::Save(file, SampleTable().Bind(s),
                                     {"audio.volume", "window.width", "keys.beat", "screenshot.at",
                                      "window.fullscreen", "level", "storage.kind"},
                                     error))
        << error;
    const std::string written = FileText(file);
    for (const char* kept :
         {"# my settings", "# the laptop's panel", "some_future_key = \"kept\"", "# quieter at night",
          "effects_volume = 1.0", "[mods]", "colour = \"teal\"", "# both hands"})
        EXPECT_NE(written.find(kept), std::string::npos) << kept << "\n" << written;
    EXPECT_NE(written.find("width = 1920   # the laptop's panel"), std::string::npos) << written;
    // This search would also match inside "effects_volume = 0.25"; the kept "effects_volume = 1.0"
    // above rules that out.
    EXPECT_NE(written.find("volume = 0.25\n"), std::string::npos) << written;
    // The array over several lines shrinks to one, and the comment after its closing bracket
    // stays; the next check proves no old element is left behind.
    EXPECT_NE(written.find("beat = [\"K\"]  # both hands"), std::string::npos) << written;
    EXPECT_EQ(written.find("\"J\""), std::string::npos) << written;
    // The whole number 2 is written as 2.0, so it remains a float in TOML.
    EXPECT_NE(written.find("[screenshot]\nat = 2.0\n"), std::string::npos) << written;
    // rfind from position 0 can match only at the very start. A key of no table has to stand
    // before the first header, or TOML would count it as part of that table.
    EXPECT_EQ(written.rfind("level = \"debug\"\n# my settings\n", 0), 0u) << written;

    // Read back: the next start keeps them.
    const Sample again = ReadBack(file);
    EXPECT_FLOAT_EQ(again.volume, 0.25f);
    EXPECT_EQ(again.width, 1920);
    EXPECT_EQ(again.beat, std::vector<std::string>{"K"});
    EXPECT_EQ(again.at, 2.0);
    EXPECT_TRUE(again.fullscreen);
    EXPECT_EQ(again.level, "debug");
    EXPECT_EQ(again.store.kind, "postgres");

    // Writing the same values again changes nothing.
    Sample same = again;
    ASSERT_TRUE(SettingsWriter::Save(file, SampleTable().Bind(same),
                                     {"audio.volume", "window.width", "screenshot.at", "level"}, error));
    EXPECT_EQ(FileText(file), written);
    fs::remove(file);
}

TEST(SettingsWriter, OneChangedValueChangesOneLine) {
    Sample s;
    s.width = 800;
    const std::string text = "[window]\nwidth = 1600\nfullscreen = true\n[keys]\nbeat = \"Space\"\n";
    // Only the named key is written: fullscreen stays true in the text although s holds the
    // default false, and beat stays a plain string.
    EXPECT_EQ(SettingsWriter::Update(text, SampleTable().Bind(s), {"window.width"}),
              "[window]\nwidth = 800\nfullscreen = true\n[keys]\nbeat = \"Space\"\n");
    // An unset number and a key the settings do not hold leave the text as it is.
    EXPECT_EQ(SettingsWriter::Update(text, SampleTable().Bind(s), {"run.seed", "window.height"}), text);
}

TEST(SettingsWriter, AFileThatDoesNotExistYetIsMadeWithItsDirectory) {
    const fs::path dir = fs::temp_directory_path() / ("bs-settings-new-" + std::to_string(::getpid()));
    // Clears what an earlier process with the same id may have left, so that both dir and its
    // "program" folder have to be created by Save.
    fs::remove_all(dir);
    const fs::path file = dir / "program" / "settings.toml";
    Sample s;
    s.volume = 0.5f;
    std::string error;
    ASSERT_TRUE(SettingsWriter::Save(file, SampleTable().Bind(s), {"audio.volume"}, error)) << error;
    EXPECT_FLOAT_EQ(ReadBack(file).volume, 0.5f);
    fs::remove_all(dir);
}

TEST(SettingsWriter, TextValuesAreQuotedSoTheyCannotBreakTheFile) {
    Sample s;
    s.beat = {"Space", "a\"b # not a comment"};
    const std::string out =
        SettingsWriter::Update("[keys]\nbeat = \"Space\"\n", SampleTable().Bind(s), {"keys.beat"});
    // The file itself holds a\"b: the inner quote is escaped, so the string does not end there and
    // the # after it stays text instead of starting a comment.
    EXPECT_EQ(out, "[keys]\nbeat = [\"Space\", \"a\\\"b # not a comment\"]\n");
}

}  // namespace
