/*
 * Checks loading whole text files by a name relative to the content directory, and wrapping text
 * already in memory. The fixture makes a fresh temporary directory and points the global content
 * path at it, so a test first writes its files and then loads them by name. Loading is expected to
 * return the bytes unchanged apart from a leading byte order mark. Missing files, directories and
 * invalid UTF-8 must be refused, with an error that holds the full path. A second fixture runs one
 * test body over a table of byte sequences.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "engine/core/Paths.h"
#include "engine/core/TextResource.h"

namespace bs {
namespace {

class TextResourceTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so it needs a writable string, which
        // afterwards holds the real directory name.
        std::string pattern = (std::filesystem::temp_directory_path() / "bs-text-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir = pattern;
        Paths::SetContentDir(dir);
    }
    void TearDown() override {
        // The content path is global, so it is reset here to keep later tests from looking in a
        // deleted directory.
        Paths::SetContentDir({});
        std::filesystem::remove_all(dir);
    }
    // Creates the parent directories first, since a stream does not, and writes in binary so that
    // the bytes on disk are exactly those given.
    void Write(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }

    std::filesystem::path dir;
};

TEST_F(TextResourceTest, LoadsAWholeFileByRelativeName) {
    // Non-ASCII bytes, a blank line and a missing final newline would each expose a loader that
    // rebuilds the text line by line.
    const std::string text =
        "{\"list\": [\n  {\"name\": \"Sekar \xC3\xA9\"}\n]}\n\nlast line without newline";
    Write("catalogs/characters.json", text);
    TextResource r;
    ASSERT_TRUE(r.Load("catalogs/characters.json")) << r.Error();
    EXPECT_TRUE(r.IsLoaded());
    EXPECT_EQ(r.Text(), text);
    EXPECT_EQ(r.Path(), dir / "catalogs/characters.json");
    EXPECT_TRUE(r.Error().empty());
}

TEST_F(TextResourceTest, KeepsBytesBeyondTheReadBuffer) {
    std::string big;
    // Numbered lines make a lost, repeated or swapped block show up in the comparison.
    for (int i = 0; big.size() < 200000; ++i) big += "line " + std::to_string(i) + "\n";
    Write("big.txt", big);
    TextResource r;
    ASSERT_TRUE(r.Load("big.txt")) << r.Error();
    EXPECT_EQ(r.Text(), big);
}

TEST_F(TextResourceTest, DropsAByteOrderMark) {
    // The escape \xBF ends at the brace; a hex digit in that place would be read as part of it.
    Write("bom.json", "\xEF\xBB\xBF{}");
    TextResource r;
    ASSERT_TRUE(r.Load("bom.json"));
    EXPECT_EQ(r.Text(), "{}");
}

TEST_F(TextResourceTest, EmptyFileIsAnEmptyText) {
    Write("empty.txt", "");
    TextResource r;
    ASSERT_TRUE(r.Load("empty.txt")) << r.Error();
    EXPECT_EQ(r.Text(), "");
}

TEST_F(TextResourceTest, MissingFileNamesTheFullPath) {
    TextResource r;
    EXPECT_FALSE(r.Load("tracks.json"));
    EXPECT_FALSE(r.IsLoaded());
    EXPECT_EQ(r.Text(), "");
    const std::string full = (dir / "tracks.json").string();
    EXPECT_NE(r.Error().find(full), std::string::npos) << r.Error();
    EXPECT_NE(r.Error().find("No such file"), std::string::npos) << r.Error();
}

TEST_F(TextResourceTest, ADirectoryIsNotAText) {
    std::filesystem::create_directories(dir / "sub");
    TextResource r;
    EXPECT_FALSE(r.Load("sub"));
    EXPECT_NE(r.Error().find((dir / "sub").string()), std::string::npos) << r.Error();
}

TEST_F(TextResourceTest, ReloadingAfterAFailureForgetsTheOldText) {
    Write("a.txt", "first");
    TextResource r;
    ASSERT_TRUE(r.Load("a.txt"));
    // The same object is used again on purpose: a failed load must clear what the successful one
    // left.
    EXPECT_FALSE(r.Load("b.txt"));
    EXPECT_EQ(r.Text(), "");
    EXPECT_FALSE(r.IsLoaded());
}

struct Utf8Case {
    const char* what;
    std::string bytes;
    bool valid;
};

// The base already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class TextResourceUtf8Test : public TextResourceTest, public testing::WithParamInterface<Utf8Case> {};

TEST_P(TextResourceUtf8Test, AcceptsOnlyValidUtf8) {
    Write("t.txt", GetParam().bytes);
    TextResource r;
    EXPECT_EQ(r.Load("t.txt"), GetParam().valid) << GetParam().what << ": " << r.Error();
    if (!GetParam().valid) {
        EXPECT_NE(r.Error().find((dir / "t.txt").string()), std::string::npos);
        EXPECT_NE(r.Error().find("UTF-8"), std::string::npos);
    }
}

// Among the refused rows, E2 82 lacks the last of its three bytes, C0 AF spends two bytes on 0x2F,
// ED A0 80 decodes to the surrogate U+D800, and F4 90 80 80 decodes to U+110000, one past the
// limit.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextResourceUtf8Test,
    testing::Values(Utf8Case{"two-byte", "caf\xC3\xA9", true}, Utf8Case{"three-byte", "\xE2\x82\xAC", true},
                    Utf8Case{"four-byte", "\xF0\x9F\x8E\xB5", true}, Utf8Case{"latin-1", "caf\xE9", false},
                    Utf8Case{"truncated", "ab\xE2\x82", false}, Utf8Case{"overlong", "\xC0\xAF", false},
                    Utf8Case{"surrogate", "\xED\xA0\x80", false},
                    Utf8Case{"above U+10FFFF", "\xF4\x90\x80\x80", false},
                    Utf8Case{"lone continuation", "a\x80", false}));

TEST(TextResourceFromTextTest, HoldsTheGivenText) {
    const TextResource r = TextResource::FromText("{\"list\":[]}", "inline");
    EXPECT_TRUE(r.IsLoaded());
    EXPECT_EQ(r.Text(), "{\"list\":[]}");
    // No file is involved, so the path is simply the label passed in.
    EXPECT_EQ(r.Path(), "inline");
}

}  // namespace
}  // namespace bs
