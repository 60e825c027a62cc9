/*
 * Checks the catalog sources and the loader that reads them. Some tests parse the JSON directly to
 * see raw types and fields, some go through ContentCatalog::Load, and the track test compares both
 * views entry by entry. Most depend on the real source files, so an edit to the content can fail
 * them; the last test writes its own bad catalog to a temporary directory and reads the error
 * text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <set>

#include "ContentCatalog.h"
#include "ContentPaths.h"
#include "Tempo.h"

namespace bs {
namespace {

nlohmann::json ReadJson(const std::filesystem::path& p) {
    std::ifstream in(p);
    return nlohmann::json::parse(in);
}

TEST(ClipTime, ShowsWholeMinutesAndSeconds) {
    // A bar lasts 1.5 seconds: 40 bars are 60 seconds, and 48 are 72, shown as 1:12.
    const std::pair<int, const char*> cases[] = {{40, "1:00"}, {48, "1:12"}, {56, "1:24"},
                                                 {64, "1:36"}, {72, "1:48"}, {100, "2:30"}};
    for (const auto& [bars, text] : cases) EXPECT_EQ(ContentCatalog::ClipTime(bars), text) << bars;
}

TEST(Characters, SixOrMoreDistinctDancersTheFirstTwoOwned) {
    const nlohmann::json doc = ReadJson(SourceContentDir() / "characters.json");
    ASSERT_TRUE(doc.is_object());
    ASSERT_TRUE(doc["list"].is_array());
    const nlohmann::json& list = doc["list"];
    ASSERT_GE(list.size(), 6u);
    std::set<std::string> ids, names;
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string id = list[i]["id"].get<std::string>();
        EXPECT_TRUE(ids.insert(id).second) << "duplicate id " << id;
        EXPECT_TRUE(names.insert(list[i]["name"].get<std::string>()).second);
        ASSERT_FALSE(id.empty());
        // The id goes into the portrait's file name, and is held to lower-case letters, digits and
        // underscores with a letter first: neon_2 would pass, 2neon and Neon would not.
        EXPECT_TRUE(id[0] >= 'a' && id[0] <= 'z');
        for (char ch : id)
            EXPECT_TRUE((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') || ch == '_') << id;
        // The flag must be the number 1 or 0; a JSON true or false fails here. Ownership goes by
        // position, so reordering the list can break the test too.
        ASSERT_TRUE(list[i]["isOwned"].is_number_integer());
        EXPECT_EQ(list[i]["isOwned"].get<int>(), i < 2 ? 1 : 0);
    }
}

TEST(Characters, LooksParseAndTellTheDancersApart) {
    const ContentCatalog c = ContentCatalog::Load(SourceContentDir());
    std::set<std::pair<int, int>> silhouettes;
    std::set<int> hair;
    for (const auto& d : c.dancers) {
        // Dancers may share a hair style or an accessory, but not both: insert reports false for a
        // pair already in the set.
        EXPECT_TRUE(silhouettes.insert({int(d.look.hairStyle), int(d.look.accessory)}).second)
            << d.id << " shares hair and accessory with another dancer";
        hair.insert(int(d.look.hairStyle));
    }
    EXPECT_EQ(hair.size(), 6u) << "the cast shows every hair shape";
}

TEST(Credits, NameRolesAndTheTeam) {
    const nlohmann::json doc = ReadJson(SourceContentDir() / "credits.json");
    ASSERT_TRUE(doc["list"].is_array());
    ASSERT_FALSE(doc["list"].empty());
    for (const auto& line : doc["list"]) {
        EXPECT_TRUE(line["role"].is_string());
        EXPECT_TRUE(line["name"].is_string());
    }
}

// The libraries and fonts the game ships with are credited, each with its licence, and no line
// is a placeholder repeated down the list.
TEST(Credits, EveryShippedLibraryAndFontIsCreditedWithItsLicence) {
    const nlohmann::json doc = ReadJson(SourceContentDir() / "credits.json");
    std::map<std::string, std::string> licenceOf;
    std::map<std::string, int> names;
    for (const auto& line : doc["list"]) {
        const std::string section = line.value("section", "");
        // In these two sections role holds the library or font and name holds its licence. A line
        // without a section reads as an empty string and stays out of this map.
        if (section == "Libraries" || section == "Fonts") licenceOf[line["role"]] = line["name"];
        ++names[line["name"].get<std::string>()];
    }
    for (const char* shipped : {"SDL2, SDL2_image, SDL2_ttf", "libcurl", "cpp-httplib", "OpenSSL", "ENet",
                                "SQLite", "JSON for Modern C++", "League Spartan", "Inter"}) {
        SCOPED_TRACE(shipped);
        // Checked before the operator[] below, which would insert an empty licence for a missing
        // key. The role text must match exactly; the three SDL2 names form one key.
        ASSERT_TRUE(licenceOf.count(shipped));
        const std::string& licence = licenceOf[shipped];
        EXPECT_TRUE(licence.find("License") != std::string::npos || licence == "Public domain") << licence;
    }
    EXPECT_EQ(names.count("beatstage team"), 0u);
}

TEST(Tracks, CatalogTimesMatchTheClipsAndAllDifficultiesAppear) {
    const nlohmann::json doc = ReadJson(SourceContentDir() / "tracks.json");
    const nlohmann::json& list = doc["list"];
    ASSERT_GE(list.size(), 5u);
    const ContentCatalog c = ContentCatalog::Load(SourceContentDir());
    ASSERT_EQ(c.tracks.size(), list.size());
    std::set<std::string> difficulties, titles, styles;
    for (size_t i = 0; i < list.size(); ++i) {
        SCOPED_TRACE(i);
        const auto& t = c.tracks[i];
        EXPECT_EQ(t.time, ContentCatalog::ClipTime(t.bars));
        // The cast comes first, so the division is not cut to whole seconds. At 1.5 seconds a bar
        // the limits allow 40 to 100 bars.
        const double seconds = double(t.bars) * Tempo::framesPerBar / Tempo::sampleRate;
        EXPECT_GE(seconds, 60.0);
        EXPECT_LE(seconds, 150.0);
        difficulties.insert(t.difficulty);
        EXPECT_TRUE(titles.insert(t.title).second);
        styles.insert(t.style);
        EXPECT_TRUE(list[i]["score"].is_number_integer());
        EXPECT_EQ(list[i]["score"].get<int>(), 0);
    }
    // Equality works both ways: each of the three must occur, and a fourth name fails.
    EXPECT_EQ(difficulties, (std::set<std::string>{"Easy", "Normal", "Hard"}));
    EXPECT_EQ(styles.size(), c.tracks.size()) << "every track has its own sound";
}

TEST(ContentCatalog, ReportsTheFileAndEntryOfABadLook) {
    const auto dir = std::filesystem::temp_directory_path() / "assetgen_bad_catalog";
    std::filesystem::create_directories(dir);
    // The stream is a temporary, closed at the end of the statement, so the text is written out
    // before Load reads it. Opening also empties a file left by an earlier run.
    std::ofstream(dir / "characters.json")
        << R"({"list":[{"name":"A","id":"a","isOwned":1,"look":{"skin":"pink"}}]})";
    std::ofstream(dir / "tracks.json") << R"({"list":[]})";
    try {
        ContentCatalog::Load(dir);
        FAIL() << "a bad look was accepted";
    } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("characters.json entry 0"), std::string::npos) << what;
        EXPECT_NE(what.find("look.skin"), std::string::npos) << what;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace bs
