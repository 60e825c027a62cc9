#include <gtest/gtest.h>

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

#include "config/SettingsFlags.h"
#include "config/SettingsReader.h"
#include "tests/config/SampleSettings.h"

namespace bs::config::test {
namespace {

using Args = std::vector<std::string>;

// Reads as a program does: the command line is parsed first, into the fields, then the file,
// whose values give way to the flags given.
bool Read(Sample& s, const std::string& toml, const Args& args, std::string& error,
          TomlTypes types = TomlTypes::Exact) {
    const Values values = SampleTable().Bind(s);
    CLI::App app;
    AddFlags(app, values);
    std::vector<const char*> argv{"sample"};
    for (const auto& a : args) argv.push_back(a.c_str());
    try {
        app.parse(static_cast<int>(argv.size()), argv.data());
    } catch (const CLI::ParseError& e) {
        error = e.what();
        return false;
    }
    return ReadToml(toml, "sample.toml", values, {types, &app, nullptr}, error);
}

// The value of a setting as --help would show it.
std::string Shown(Sample& s, std::string_view key) {
    const Values values = SampleTable().Bind(s);
    const Values::Value* v = values.Find(key);
    return v ? ShownText(v->ref) : "(no such setting)";
}

struct Precedence {
    const char* key;
    const char* toml;
    Args flag;
    const char* fromFile;
    const char* fromFlag;
};

class EveryKind : public testing::TestWithParam<Precedence> {};

// Each kind of field: the default without either, the file's value over it, the flag's over
// both, and the flag's alone.
TEST_P(EveryKind, TheFileOverridesTheDefaultAndTheFlagOverridesTheFile) {
    const Precedence& c = GetParam();
    std::string error;
    Sample defaults, fromFile, both, flagOnly;
    const std::string shownDefault = Shown(defaults, c.key);
    ASSERT_TRUE(Read(defaults, "", {}, error)) << error;
    EXPECT_EQ(Shown(defaults, c.key), shownDefault);
    ASSERT_TRUE(Read(fromFile, c.toml, {}, error)) << error;
    EXPECT_EQ(Shown(fromFile, c.key), c.fromFile);
    ASSERT_TRUE(Read(both, c.toml, c.flag, error)) << error;
    EXPECT_EQ(Shown(both, c.key), c.fromFlag);
    ASSERT_TRUE(Read(flagOnly, "", c.flag, error)) << error;
    EXPECT_EQ(Shown(flagOnly, c.key), c.fromFlag);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EveryKind,
    testing::Values(
        Precedence{
            "window.fullscreen", "[window]\nfullscreen = true\n", {"--fullscreen=false"}, "true", "false"},
        Precedence{"window.width", "[window]\nwidth = 1600\n", {"--width", "800"}, "1600", "800"},
        // A flag made from the key; a value past 32 bits.
        Precedence{"limits.max_bytes",
                   "[limits]\nmax_bytes = 5000000000\n",
                   {"--limits-max-bytes", "2048"},
                   "5000000000",
                   "2048"},
        // An integer where a number is asked.
        Precedence{"audio.volume", "[audio]\nvolume = 0\n", {"--volume", "0.25"}, "0", "0.25"},
        // A dotted key outside any table.
        Precedence{"screenshot.at", "screenshot.at = 2.5\n", {"--at=1"}, "2.5", "1"},
        // A key of no section.
        Precedence{"level", "level = \"debug\"\n[window]\nwidth = 2\n", {"--level", "warn"}, "debug", "warn"},
        Precedence{"run.seed", "[run]\nseed = -7\n", {"--seed", "99"}, "-7", "99"},
        // An empty name in a list is dropped, from the file and from the flags alike.
        Precedence{"keys.beat", "[keys]\nbeat = [\"J\", \"\"]\n", {"--key-beat", "K,L,"}, "J", "K,L"},
        Precedence{"keys.beat", "[keys]\nbeat = \"Return\"\n", {"--key-beat", "K", "L"}, "Return", "K,L"},
        // A field of a member struct.
        Precedence{"storage.kind",
                   "[storage]\nkind = \"postgres\"\n",
                   {"--storage-kind", "memory"},
                   "postgres",
                   "memory"}));

TEST(SettingsRead, AFlagWinsOnlyForItsOwnSettingAndAnEmptyListFlagUnbinds) {
    Sample s;
    std::string error;
    ASSERT_TRUE(Read(s, "[window]\nwidth = 1600\nfullscreen = true\n[keys]\nbeat = [\"J\"]\n",
                     {"--width", "800", "--key-beat", ""}, error))
        << error;
    EXPECT_EQ(s.width, 800);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_TRUE(s.beat.empty());
}

struct Typed {
    const char* toml;
    const char* exact;        // the value read with exact types, or "" when it is refused
    const char* convertible;  // ... with convertible types
};

class ValueTypes : public testing::TestWithParam<Typed> {};

// Exact types refuse what convertible types take without loss; a refusal names the file, the
// line and the key.
TEST_P(ValueTypes, AreReadOrRefusedByTheRules) {
    const Typed& c = GetParam();
    for (const TomlTypes types : {TomlTypes::Exact, TomlTypes::Convertible}) {
        const std::string expected = types == TomlTypes::Exact ? c.exact : c.convertible;
        SCOPED_TRACE(std::string(c.toml) + (types == TomlTypes::Exact ? " (exact)" : " (convertible)"));
        Sample s;
        std::string error;
        const bool ok = Read(s, c.toml, {}, error, types);
        if (expected.empty()) {
            EXPECT_FALSE(ok);
            EXPECT_NE(error.find("settings file sample.toml, line 2: window."), std::string::npos) << error;
        } else {
            EXPECT_TRUE(ok) << error;
            EXPECT_EQ(Shown(s, "window.width") + " " + Shown(s, "window.fullscreen"), expected);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ValueTypes,
                         testing::Values(Typed{"[window]\nwidth = 1600.0\n", "", "1600 false"},
                                         Typed{"[window]\nfullscreen = 1\n", "", "1280 true"},
                                         Typed{"[window]\nwidth = 1600.5\n", "", ""},
                                         Typed{"[window]\nfullscreen = \"yes\"\n", "", ""},
                                         Typed{"[window]\nwidth = 1600\nfullscreen = true\n", "1600 true",
                                               "1600 true"}));

TEST(SettingsRead, ASyntaxErrorNamesTheFileLineAndColumn) {
    Sample s;
    std::string error;
    EXPECT_FALSE(Read(s, "[window]\nwidth = = 3\n", {}, error));
    EXPECT_NE(error.find("malformed settings file sample.toml, line 2, column"), std::string::npos) << error;
}

TEST(SettingsRead, UnknownKeysAreListedInTheFilesOrderOrIgnored) {
    const std::string toml = "[window]\nwidht = 800\nwidth = 900\n[sound]\nvolume = 1\n";
    Sample s;
    std::vector<std::string> unknown;
    std::string error;
    ASSERT_TRUE(
        ReadToml(toml, "sample.toml", SampleTable().Bind(s), {TomlTypes::Exact, nullptr, &unknown}, error));
    EXPECT_EQ(s.width, 900);
    ASSERT_EQ(unknown.size(), 2u);
    EXPECT_EQ(unknown[0], "settings file sample.toml, line 2: unknown setting 'window.widht' ignored");
    EXPECT_EQ(unknown[1], "settings file sample.toml, line 4: unknown setting 'sound' ignored");
    EXPECT_TRUE(ReadToml(toml, "sample.toml", SampleTable().Bind(s), {}, error)) << error;
}

TEST(SettingsRead, AFileThatCannotBeReadIsNamed) {
    Sample s;
    std::string error;
    EXPECT_FALSE(ReadTomlFile("/nonexistent/sample.toml", SampleTable().Bind(s), {}, error));
    EXPECT_NE(error.find("/nonexistent/sample.toml"), std::string::npos) << error;
}

TEST(SettingsRead, BadFlagsAreRefusedByName) {
    for (const Args& args : {Args{"--width", "wide"}, Args{"--limits-max-bytes", "99999999999999999999"},
                             Args{"--seed", "7x"}, Args{"--volume"}}) {
        Sample s;
        std::string error;
        EXPECT_FALSE(Read(s, "", args, error)) << args[0];
        EXPECT_NE(error.find(args[0]), std::string::npos) << error;
    }
}

}  // namespace
}  // namespace bs::config::test

namespace bs::config::test {
namespace {

// With a list of problems, each value the file gets wrong (its type, its range, the caller's
// rule) keeps what it held and is described with the file, its line and its text as written;
// the values around it are read. A flag keeps what it gave. A broken document sets nothing.
TEST(SettingsReadProblems, EachBadValueKeepsItsOwnAndIsDescribedWhereItStands) {
    Sample s;
    const Values values = SampleTable().Bind(s);
    CLI::App app;
    AddFlags(app, values);
    const char* argv[] = {"sample", "--at", "2"};
    app.parse(3, argv);
    std::vector<std::string> problems;
    TomlRead how{TomlTypes::Exact, &app, nullptr, &problems};
    how.check = [](const Values::Value& v, std::string& why) {
        if (v.spec->key != "level" || *std::get<std::string*>(v.ref) != "loud") return true;
        why = "must be quiet";
        return false;
    };
    const std::string toml =
        "level = \"loud\"\n"
        "[window]\n"
        "width = 0\n"
        "fullscreen = true\n"
        "[audio]\n"
        "volume =   1.50\n"
        "[screenshot]\n"
        "at = -1\n"
        "[keys]\n"
        "beat = [\"Return\", 7]\n";
    std::string error;
    ASSERT_TRUE(ReadToml(toml, "sample.toml", values, how, error)) << error;
    EXPECT_EQ(s.level, "info");
    EXPECT_EQ(s.width, 1280);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_FLOAT_EQ(s.volume, 1.0f);
    EXPECT_EQ(s.at, 2.0);  // the flag's, and the file's -1 is not even looked at
    EXPECT_EQ(s.beat, (std::vector<std::string>{"Space"}));
    EXPECT_EQ(problems,
              (std::vector<std::string>{
                  "settings file sample.toml, line 1: level = \"loud\" must be quiet; it stays \"info\"",
                  "settings file sample.toml, line 3: window.width = 0 must be between 1 and 16384; it "
                  "stays 1280",
                  "settings file sample.toml, line 6: audio.volume = 1.50 must be between 0 and 1; it "
                  "stays 1.0",
                  "settings file sample.toml, line 10: keys.beat = 7 must be a list of strings; it stays "
                  "[\"Space\"]",
              }));

    problems.clear();
    Sample fresh;
    const Values freshValues = SampleTable().Bind(fresh);
    ASSERT_TRUE(ReadToml("[window]\nwidth = 800\nheight = = 1\n", "sample.toml", freshValues,
                         TomlRead{TomlTypes::Exact, nullptr, nullptr, &problems}, error));
    EXPECT_EQ(fresh.width, 1280);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_NE(problems[0].find("malformed settings file sample.toml, line 3"), std::string::npos)
        << problems[0];
    // Without the list the same document fails the read, as before.
    EXPECT_FALSE(ReadToml("[window]\nwidth = \"wide\"\n", "sample.toml", freshValues, {}, error));
    EXPECT_EQ(error, "settings file sample.toml, line 2: window.width must be an integer");
}

}  // namespace
}  // namespace bs::config::test
