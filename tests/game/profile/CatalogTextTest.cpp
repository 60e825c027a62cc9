/*
 * Loads catalog files from a temporary folder through LoadCatalogText and checks its three results
 * together: the returned list node, the TextResource that holds the text, and the reason string. A
 * good file must give a list, an empty reason and a silent log; a bad one must give an invalid
 * node and a reason that is also logged. The fixture deletes its folder before and after each
 * test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/TextResource.h"
#include "profile/CatalogText.h"

namespace bs {
namespace {

class CatalogFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's name is part of the path, so the two tests never share a folder.
        dir = std::filesystem::temp_directory_path() /
              ("bs_catalogtext_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::filesystem::path dir;
};

TEST_F(CatalogFolder, AGoodCatalogGivesItsListAndItsText) {
    // The temporary stream closes at the end of this statement, so the text is on disk before the
    // load reads it.
    std::ofstream(dir / "tracks.json") << R"({"list":[{"title":"A"},{"title":"B"}]})";
    TextResource text;
    // Starts non-empty to show that a successful load clears an old reason.
    std::string why = "left over";
    Log::Capture capture;
    JsonNode list = LoadCatalogText(dir, "tracks.json", text, why);
    EXPECT_EQ(why, "");
    ASSERT_TRUE(list.IsArray());
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(list[1]["title"].AsText(), "B");
    EXPECT_TRUE(text.IsLoaded());
    EXPECT_EQ(text.Path(), dir / "tracks.json");
    EXPECT_TRUE(capture.Entries().empty());
}

// Whatever is wrong, the reason names the file's full path and says what is wrong in words, is
// logged, and no text of an earlier load is left behind to be built from.
TEST_F(CatalogFolder, AMissingOrMalformedCatalogIsRefusedWithAReasonAPersonCanRead) {
    struct Case {
        const char* name;
        const char* text;  // null: no file; "/": a folder of that name
        const char* says;
    };
    const Case cases[] = {
        {"Missing", nullptr, "cannot open"},
        {"AFolder", "/", "it is a directory"},
        {"Empty", "", "not valid JSON"},
        {"CutShort", R"({"list":[{"title":"A"})", "not valid JSON"},
        {"NotUtf8", "{\"list\":[\"\xff\"]}", "not valid UTF-8"},
        {"AnArray", R"([{"title":"A"}])", "not an object with a \"list\" array"},
        {"ListNotAnArray", R"({"list":{"title":"A"}})", "not an object with a \"list\" array"},
    };
    for (const auto& c : cases) {
        // A subfolder for each case keeps one case's file from being found by the next.
        const std::filesystem::path file = dir / c.name / "characters.json";
        std::filesystem::create_directories(file.parent_path());
        // The null check must come first, because building a std::string from a null pointer is
        // undefined.
        if (c.text && std::string(c.text) == "/")
            std::filesystem::create_directory(file);
        else if (c.text)
            std::ofstream(file) << c.text;
        // Starts with a loaded text, so the path check at the end proves it was replaced even when
        // the file could not be opened.
        TextResource text = TextResource::FromText(R"({"list":[]})", "earlier");
        std::string why;
        // A fresh capture for each case, so a line logged by an earlier one cannot satisfy the
        // check.
        Log::Capture capture;
        JsonNode list = LoadCatalogText(dir / c.name, "characters.json", text, why);
        EXPECT_FALSE(list.IsValid()) << c.name;
        EXPECT_NE(why.find(file.string()), std::string::npos) << c.name << ": " << why;
        EXPECT_NE(why.find(c.says), std::string::npos) << c.name << ": " << why;
        EXPECT_TRUE(capture.Contains(why)) << c.name;
        EXPECT_EQ(text.Path(), file) << c.name;
    }
}

}  // namespace
}  // namespace bs
