/*
 * Checks that a settings table bound to a struct refuses out-of-range values, resolves members and
 * keys, merges with a second table and produces command line help. Most cases take a default-built
 * Sample, change fields directly and hand SampleTable().Bind(s) to the call under test. No command
 * line is parsed and no file is read. Messages, keys and help are compared as text, so a changed
 * wording or sample default shows up here.
 */
#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <cmath>
#include <string>
#include <vector>

#include "config/SettingsFlags.h"
#include "tests/config/SampleSettings.h"

namespace bs::config::test {
namespace {

// set is a plain function pointer, so the lambdas that fill it must not capture; message is the
// whole error text, compared for equality.
struct OutOfRange {
    void (*set)(Sample&);
    const char* message;
};

class Ranges : public testing::TestWithParam<OutOfRange> {};

TEST_P(Ranges, AValueOutsideItsRangeIsRefusedNamingKeyAndFlag) {
    Sample s;
    std::string error;
    // Passing with untouched defaults first means the later refusal can come only from the field
    // that set changes.
    ASSERT_TRUE(CheckRanges(SampleTable().Bind(s), error)) << "the defaults keep their ranges: " << error;
    GetParam().set(s);
    EXPECT_FALSE(CheckRanges(SampleTable().Bind(s), error));
    EXPECT_EQ(error, GetParam().message);
}

// Width is tried one step past each end, 0 and 16385. A range with only a minimum words its
// message "at least". Ordered comparisons with nan are false, so a check of the form v < min || v
// > max would let nan through. The value 2e6 must print as 2000000, without an exponent.
INSTANTIATE_TEST_SUITE_P(
    Cases, Ranges,
    testing::Values(OutOfRange{[](Sample& s) { s.width = 0; },
                               "window.width (--width) must be between 1 and 16384, not 0"},
                    OutOfRange{[](Sample& s) { s.width = 16385; },
                               "window.width (--width) must be between 1 and 16384, not 16385"},
                    OutOfRange{[](Sample& s) { s.maxBytes = 100; },
                               "limits.max_bytes (--limits-max-bytes) must be at least 1024, not 100"},
                    OutOfRange{[](Sample& s) { s.volume = 1.5f; },
                               "audio.volume (--volume) must be between 0 and 1, not 1.5"},
                    OutOfRange{[](Sample& s) { s.volume = std::nanf(""); },
                               "audio.volume (--volume) must be between 0 and 1, not nan"},
                    OutOfRange{[](Sample& s) { s.at = 2e6; },
                               "screenshot.at (--at) must be between 0 and 1000000, not 2000000"}));

TEST(SettingsTable, AFieldIsFoundByItsMemberAndAFlagMadeFromItsKey) {
    EXPECT_EQ(SampleTable().Describe(&Sample::width), "window.width (--width)");
    EXPECT_EQ(SampleTable().Describe(&Sample::maxBytes), "limits.max_bytes (--limits-max-bytes)");
    // ASSERT, because the next line dereferences the result; a key the table lacks gives null, as
    // window.height shows.
    ASSERT_NE(SampleTable().Find("storage.kind"), nullptr);
    EXPECT_EQ(SampleTable().Find("storage.kind")->Flag(), "--storage-kind");
    EXPECT_EQ(SampleTable().Find("window.height"), nullptr);
    EXPECT_EQ(FlagOfKey("social_dev.token_ttl_seconds"), "--social-dev-token-ttl-seconds");
}

// A second program layer's table, read along with the first.
struct Extra {
    std::string title = "beatstage";
    std::vector<std::string> left{"Left"};
    int x = 1;
};

TEST(SettingsTable, TwoTablesListAsOneSectionBySection) {
    // Static keeps the table alive past the last use of values, whose entries reach their key
    // through v.spec.
    static const Table<Extra> extra({
        {"window.title", "--title", "Window title", &Extra::title},
        {"keys.left", "--key-left", "Keys of the left button", &Extra::left},
        {"extra.x", "--x", "An extra", &Extra::x},
    });
    Sample s;
    Extra e;
    Values values = SampleTable().Bind(s);
    values.Append(extra.Bind(e));
    // window.title must join the sample's window keys and keys.left must follow keys.beat, while
    // extra.x, alone in its section, ends the list.
    values.GroupBySection();
    std::vector<std::string_view> keys;
    for (const auto& v : values.All()) keys.push_back(v.spec->key);
    EXPECT_EQ(keys, (std::vector<std::string_view>{"window.fullscreen", "window.width", "window.title",
                                                   "limits.max_bytes", "audio.volume", "screenshot.at",
                                                   "level", "run.seed", "keys.beat", "keys.left",
                                                   "storage.kind", "extra.x"}));
    ASSERT_NE(values.Find("keys.left"), nullptr);
    // The merged entry must still refer to the field inside e, not to a copy of it.
    EXPECT_EQ(values.Find("keys.left")->ref, Ref(&e.left));
    EXPECT_TRUE(values.IsSection("keys"));
    // A section matches by its whole name: "key" is only a prefix of "keys", and "level" is a key
    // without a section.
    EXPECT_FALSE(values.IsSection("key"));
    EXPECT_FALSE(values.IsSection("level"));
}

TEST(SettingsTable, HelpShowsEachSettingWithItsDefaultInEitherStyle) {
    Sample s;
    s.width = 1600;  // the field's value when the flags are added is the default shown
    CLI::App game("sample");
    AddFlags(game, SampleTable().Bind(s));
    const std::string gameHelp = game.help();
    // The space after "--seed INT" shows that no "=value" follows, since an unset number has no
    // default to print.
    for (const char* shown : {"--width INT=1600", "Window width in pixels [window.width]",
                              "--fullscreen=false", "--key-beat KEYS=Space", "--volume NUMBER=1",
                              "--limits-max-bytes INT=65536", "--storage-kind TEXT=sqlite", "--seed INT "})
        EXPECT_NE(gameHelp.find(shown), std::string::npos) << shown << "\n" << gameHelp;

    CLI::App server("sample");
    // With both switches false the bracketed key and the default of --fullscreen disappear, but a
    // number still shows its default.
    AddFlags(server, SampleTable().Bind(s), {"Settings", false, false});
    const std::string serverHelp = server.help();
    EXPECT_NE(serverHelp.find("Settings:\n"), std::string::npos) << serverHelp;
    EXPECT_NE(serverHelp.find("--width INT=1600"), std::string::npos) << serverHelp;
    EXPECT_EQ(serverHelp.find("[window.width]"), std::string::npos) << serverHelp;
    EXPECT_EQ(serverHelp.find("--fullscreen="), std::string::npos) << serverHelp;
}

}  // namespace
}  // namespace bs::config::test
