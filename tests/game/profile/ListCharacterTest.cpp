/*
 * Checks the character catalog: Init parses JSON text into DtCharacterList and pairs each record
 * with the portrait at the same index, and the lookups, GetListOwned and SetListOwned then work on
 * that list. The in-memory tests use MakeCatalog, which leaves Init to the caller or to the first
 * engine step. The ContentDir tests go through BuildNode instead, with a JSON file and PNG
 * portraits written to a temporary directory. A failed load must explain itself both in its error
 * text and in the log.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TextResource.h"
#include "engine/core/Texture.h"
#include "profile/ListCharacter.h"

namespace bs {
namespace {

// Two dancers, only the first owned by the catalog; "isOwned" once as a number, once as text.
const char* const kTwoDancers =
    R"({"list":[{"name":"Ana","id":"a","isOwned":1},{"name":"Budi","id":"b","isOwned":"0","extra":7}]})";

// Reduces the catalog to its owned flags in list order, so one comparison covers the changed
// records and the untouched ones.
std::vector<bool> Flags(const ListCharacter& list) {
    std::vector<bool> out;
    for (const auto& c : list.DtCharacterList) out.push_back(c._isOwned);
    return out;
}

// Adds the behaviour first and fills in text and portraits afterwards, without calling Init. Until
// the caller calls Init or steps the engine, the list of records is empty.
ListCharacter* MakeCatalog(Engine& engine, const std::string& text, int portraits) {
    auto* list = engine.CreateNode("ListCharacter")->AddBehaviour<ListCharacter>();
    list->DataCharaDetail = TextResource::FromText(text, "characters.json");
    // The number of portraits is independent of the number of records, so a test can ask for too
    // few and provoke the configuration error.
    for (int i = 0; i < portraits; ++i) list->pictS.push_back(Texture::Solid(2, 2, 10 * i, 0, 0, 255));
    return list;
}

class TwoDancers : public ::testing::Test {
protected:
    Engine engine;
    ListCharacter* list = nullptr;
    void SetUp() override {
        list = MakeCatalog(engine, kTwoDancers, 2);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests may index
        // both records without checking again.
        ASSERT_TRUE(list->Init()) << list->InitError();
    }
};

TEST_F(TwoDancers, InitReadsEveryRecordInCatalogOrderWithItsPortrait) {
    ASSERT_EQ(list->DtCharacterList.size(), 2u);
    const DataCharacter& a = list->DtCharacterList[0];
    const DataCharacter& b = list->DtCharacterList[1];
    EXPECT_EQ(a._Name, "Ana");
    EXPECT_EQ(a._id, "a");
    EXPECT_EQ(a._pictSprite, list->pictS[0]);
    EXPECT_TRUE(a._isOwned);
    EXPECT_EQ(b._Name, "Budi");
    EXPECT_EQ(b._id, "b");
    EXPECT_EQ(b._pictSprite, list->pictS[1]);
    EXPECT_FALSE(b._isOwned);
    EXPECT_TRUE(list->IsInit());
}

TEST_F(TwoDancers, OwnedListIsWrittenByteForByte) {
    // The space after the comma inside an item, the missing space between items and the quoted
    // digits are all part of the format. The catalog's number 1 comes out as "1", and its "extra"
    // member is dropped.
    EXPECT_EQ(list->GetListOwned(), R"({"list":[{"id":"a", "isOwned":"1"},{"id":"b", "isOwned":"0"}]})");
}

TEST_F(TwoDancers, InitAgainStartsFromAnEmptyList) {
    // Changed by hand so that a second Init that appended records would show too many flags, and
    // one that kept old records would show a stale true.
    list->DtCharacterList[1]._isOwned = true;
    ASSERT_TRUE(list->Init());
    EXPECT_EQ(Flags(*list), (std::vector<bool>{true, false}));
}

// One SetListOwned case. GoogleTest uses name as the test's suffix, so it must be unique in the
// suite and hold only letters, digits and underscores.
struct StoredOwned {
    const char* name;
    const char* text;
    std::vector<bool> expected;  // starting from the catalog's {owned, not owned}
};

// The catalog comes from TwoDancers and is rebuilt for each case, so no case sees flags set by
// another.
class ApplyStoredOwned : public TwoDancers, public ::testing::WithParamInterface<StoredOwned> {};

// In IdMismatchAtZeroLeavesRecordZero, item 0 has id "b" while record 0 is "a", so its "0" is
// ignored and record 0 stays true. Item 1 matches record 1 and turns it on, giving {true, true}.
TEST_P(ApplyStoredOwned, SetsOnlyRecordsWhoseIdMatchesAtTheSamePosition) {
    list->SetListOwned(GetParam().text);
    EXPECT_EQ(Flags(*list), GetParam().expected);
}

// Two outcomes must stay apart. A matching item without a readable flag counts as 0 and clears
// ownership, so {"id":"a"} gives {false, false}. A text that does not parse or has no list array
// leaves the flags alone: the items in the truncated text would give {false, true}, yet {true,
// false} remains, so nothing may be applied before the whole text has been accepted.
INSTANTIATE_TEST_SUITE_P(
    OwnedList, ApplyStoredOwned,
    ::testing::Values(
        StoredOwned{"OwnTextBackUnchanged",
                    R"({"list":[{"id":"a", "isOwned":"1"},{"id":"b", "isOwned":"0"}]})",
                    {true, false}},
        StoredOwned{"SecondDigitOne",
                    R"({"list":[{"id":"a", "isOwned":"1"},{"id":"b", "isOwned":"1"}]})",
                    {true, true}},
        StoredOwned{"StoredZeroClearsACatalogOwnedDancer",
                    R"({"list":[{"id":"a","isOwned":"0"},{"id":"b","isOwned":"1"}]})",
                    {false, true}},
        StoredOwned{"NumbersWorkLikeDigitStrings",
                    R"({"list":[{"id":"a","isOwned":0},{"id":"b","isOwned":5}]})",
                    {false, true}},
        StoredOwned{"IdMismatchAtZeroLeavesRecordZero",
                    R"({"list":[{"id":"b","isOwned":"0"},{"id":"b","isOwned":"1"}]})",
                    {true, true}},
        StoredOwned{"ReorderedListChangesNothing",
                    R"({"list":[{"id":"b","isOwned":"1"},{"id":"a","isOwned":"0"}]})",
                    {true, false}},
        StoredOwned{"IdsAreCaseSensitive",
                    R"({"list":[{"id":"A","isOwned":"0"},{"id":"B","isOwned":"1"}]})",
                    {true, false}},
        StoredOwned{
            "LongerListSetsWhatExists",
            R"({"list":[{"id":"a","isOwned":"0"},{"id":"b","isOwned":"1"},{"id":"c","isOwned":"1"}]})",
            {false, true}},
        StoredOwned{"ShorterListLeavesTheRest", R"({"list":[{"id":"a","isOwned":"0"}]})", {false, false}},
        StoredOwned{
            "ShorterListLeavesLaterOwnedFlag", R"({"list":[{"id":"a","isOwned":"1"}]})", {true, false}},
        StoredOwned{"EmptyListChangesNothing", R"({"list":[]})", {true, false}},
        StoredOwned{"MissingIsOwnedReadsAsZero", R"({"list":[{"id":"a"}]})", {false, false}},
        StoredOwned{"MissingIdMatchesNothing",
                    R"({"list":[{"isOwned":"0"},{"id":"","isOwned":"1"}]})",
                    {true, false}},
        StoredOwned{"NonNumericFlagReadsAsZero", R"({"list":[{"id":"a","isOwned":"yes"}]})", {false, false}},
        // Malformed texts: nothing changes, even where a readable list hides inside.
        StoredOwned{"Empty", "", {true, false}}, StoredOwned{"NotJson", "ListOwnedChara", {true, false}},
        StoredOwned{
            "Truncated", R"({"list":[{"id":"a","isOwned":"0"},{"id":"b","isOwned":"1"})", {true, false}},
        StoredOwned{"BareArray", R"([{"id":"a","isOwned":"0"},{"id":"b","isOwned":"1"}])", {true, false}},
        StoredOwned{"NoList", R"({"items":[{"id":"a","isOwned":"0"}]})", {true, false}},
        StoredOwned{"ListIsAnObject", R"({"list":{"0":{"id":"a","isOwned":"0"}}})", {true, false}},
        StoredOwned{"ListIsText", R"({"list":"[{\"id\":\"a\",\"isOwned\":\"0\"}]"})", {true, false}},
        StoredOwned{"Null", "null", {true, false}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TwoDancers, MalformedStoredListIsReported) {
    // Created before the call so that the message falls within the capture.
    Log::Capture capture;
    list->SetListOwned("{oops");
    EXPECT_TRUE(capture.Contains("ListOwnedChara"));
}

TEST_F(TwoDancers, AGrantedDancerShowsUpInTheNextUpload) {
    // The lookup returns a pointer to the record inside DtCharacterList, not to a copy, so a write
    // through it reaches GetListOwned. Don't keep it across Init, which starts the list over.
    DataCharacter* b = list->GetDataCharacterByID("b");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b, &list->DtCharacterList[1]);
    b->_isOwned = true;
    EXPECT_EQ(list->GetListOwned(), R"({"list":[{"id":"a", "isOwned":"1"},{"id":"b", "isOwned":"1"}]})");
}

// The optional keeps "no such index" distinct from a record whose id is empty text, which Init
// accepts.
struct IndexCase {
    int idx;
    std::optional<std::string> id;
};

TEST_F(TwoDancers, IdByIndexIsNoneOutsideTheCatalog) {
    // With two records the valid indexes are 0 and 1. The cases -1 and 2 sit just outside, and the
    // two extremes would expose index arithmetic that overflows.
    const IndexCase cases[] = {
        {-1, std::nullopt},     {0, "a"}, {1, "b"}, {2, std::nullopt}, {INT_MIN, std::nullopt},
        {INT_MAX, std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(list->GetIDStrByIdx(c.idx), c.id) << "idx " << c.idx;
}

TEST_F(TwoDancers, LookupsByIdAreExactAndNoneWhenAbsent) {
    EXPECT_EQ(list->GetNameByID("a"), std::optional<std::string>("Ana"));
    EXPECT_EQ(list->GetNameByID("b"), std::optional<std::string>("Budi"));
    // Near misses: other case, empty text, a trailing space, and a longer text beginning with a
    // valid id. A lookup that trimmed, ignored case or compared prefixes would find something
    // here.
    for (const char* absent : {"c", "A", "", "a ", "ab"}) {
        EXPECT_EQ(list->GetNameByID(absent), std::nullopt) << absent;
        EXPECT_EQ(list->GetSpriteByID(absent), nullptr) << absent;
        EXPECT_EQ(list->GetDataCharacterByID(absent), nullptr) << absent;
    }
    EXPECT_EQ(list->GetSpriteByID("b"), list->pictS[1]);
}

TEST(ListCharacter, LookupsTakeTheFirstRecordWithTheId) {
    Engine engine;
    // Repeated ids do not make Init fail, and both records stay in the list; the lookups below
    // settle on index 0.
    auto* list = MakeCatalog(
        engine, R"({"list":[{"name":"One","id":"x","isOwned":0},{"name":"Two","id":"x","isOwned":1}]})", 2);
    ASSERT_TRUE(list->Init());
    EXPECT_EQ(list->GetNameByID("x"), std::optional<std::string>("One"));
    EXPECT_EQ(list->GetSpriteByID("x"), list->pictS[0]);
    EXPECT_EQ(list->GetDataCharacterByID("x"), &list->DtCharacterList[0]);
}

TEST(ListCharacter, OwnedFlagReadsAnyNonZeroIntegerOrDigitString) {
    struct Case {
        // Raw JSON pasted into the record, so 1 is a number here and \"1\" a string.
        const char* value;
        bool owned;
    };
    // The sign doesn't matter, so -1 means owned, and 1.9 does too. JSON null, the boolean true,
    // empty text and words are no usable number and mean not owned.
    const Case cases[] = {{"1", true},     {"0", false},       {"\"1\"", true}, {"\"0\"", false},
                          {"2", true},     {"-1", true},       {"\"7\"", true}, {"\"\"", false},
                          {"null", false}, {"\"one\"", false}, {"true", false}, {"1.9", true}};
    for (const auto& c : cases) {
        // Engine and catalog live inside the loop body, so nothing carries over from one value to
        // the next.
        Engine engine;
        auto* list = MakeCatalog(
            engine, std::string(R"({"list":[{"name":"N","id":"n","isOwned":)") + c.value + "}]}", 1);
        ASSERT_TRUE(list->Init()) << c.value;
        EXPECT_EQ(list->DtCharacterList[0]._isOwned, c.owned) << c.value;
    }
}

TEST(ListCharacter, MissingMembersReadAsEmptyTextOrNotOwned) {
    Engine engine;
    // An empty object still counts as a record and is paired with a portrait, which is why one is
    // supplied.
    auto* list = MakeCatalog(engine, R"({"list":[{}]})", 1);
    ASSERT_TRUE(list->Init());
    ASSERT_EQ(list->DtCharacterList.size(), 1u);
    EXPECT_EQ(list->DtCharacterList[0]._Name, "");
    EXPECT_EQ(list->DtCharacterList[0]._id, "");
    EXPECT_FALSE(list->DtCharacterList[0]._isOwned);
    // A stored item without an id never matches, not even a record that lacks one too.
    list->SetListOwned(R"({"list":[{"isOwned":"1"}]})");
    EXPECT_FALSE(list->DtCharacterList[0]._isOwned);
}

TEST(ListCharacter, EmptyCatalogWritesAnEmptyList) {
    Engine engine;
    // With no records there is nothing to pair, so Init succeeds without any portraits.
    auto* list = MakeCatalog(engine, R"({"list":[]})", 0);
    ASSERT_TRUE(list->Init());
    EXPECT_TRUE(list->DtCharacterList.empty());
    EXPECT_EQ(list->GetListOwned(), R"({"list":[]})");
    EXPECT_EQ(list->GetIDStrByIdx(0), std::nullopt);
}

TEST(ListCharacter, MalformedCatalogFailsNamingTheFileAndWhatIsWrong) {
    // The failures fall into three groups: text that isn't complete JSON, JSON whose top level is
    // not an object, and an object whose "list" is absent or not an array.
    const char* const texts[] = {
        "", "{", "[]", "null", R"({"lsit":[]})", R"({"list":{}})", R"({"list":"a"})", R"([{"list":[]}])"};
    for (const char* text : texts) {
        Engine engine;
        auto* list = MakeCatalog(engine, text, 2);
        Log::Capture capture;
        EXPECT_FALSE(list->Init()) << text;
        EXPECT_TRUE(list->DtCharacterList.empty()) << text;
        EXPECT_NE(list->InitError().find("characters.json"), std::string::npos) << list->InitError();
        // The log must hold the same message as InitError, so the file name reaches a reader of
        // the log as well.
        EXPECT_TRUE(capture.Contains(list->InitError())) << text;
        EXPECT_FALSE(list->IsInit());
    }
    // A "list" of the wrong type must be described as such, so the error tells more than that
    // loading failed.
    Engine engine;
    auto* list = MakeCatalog(engine, R"({"list":5})", 0);
    EXPECT_FALSE(list->Init());
    EXPECT_NE(list->InitError().find("\"list\" array"), std::string::npos) << list->InitError();
}

TEST(ListCharacter, ADancerWithoutItsPortraitIsAConfigurationError) {
    Engine engine;
    auto* list = MakeCatalog(engine, kTwoDancers, 1);
    Log::Capture capture;
    // Malformed text leaves the list empty, but a missing portrait fails Init with both records
    // already in it. A false result therefore doesn't mean there are no records.
    EXPECT_FALSE(list->Init());
    EXPECT_NE(list->InitError().find("characters.json"), std::string::npos) << list->InitError();
    EXPECT_NE(list->InitError().find("\"b\""), std::string::npos) << list->InitError();
    EXPECT_TRUE(capture.Contains("portrait"));
    // Lookups stay safe even so: the record is there, without a picture.
    ASSERT_EQ(list->DtCharacterList.size(), 2u);
    EXPECT_EQ(list->GetSpriteByID("b"), nullptr);
}

TEST(ListCharacter, UnloadedCatalogTextFailsWithItsPath) {
    Engine engine;
    auto* list = engine.CreateNode("ListCharacter")->AddBehaviour<ListCharacter>();
    // Loading fails, yet the path is kept, which lets Init name the file in its error.
    list->DataCharaDetail.LoadFile("/nonexistent/dir/characters.json");
    EXPECT_FALSE(list->Init());
    EXPECT_NE(list->InitError().find("/nonexistent/dir/characters.json"), std::string::npos)
        << list->InitError();
}

TEST(ListCharacter, TheCatalogIsBuiltWhenItsSceneStarts) {
    Engine engine;
    auto* list = MakeCatalog(engine, kTwoDancers, 2);  // text and pictures set after creation
    EXPECT_TRUE(list->DtCharacterList.empty());
    // The first step starts the behaviour, and that runs Init without a direct call.
    engine.Step(1.0 / 60);
    EXPECT_TRUE(list->IsInit());
    EXPECT_EQ(list->DtCharacterList.size(), 2u);
    // Starting does not rebuild a catalog that login has already updated.
    list->SetListOwned(R"({"list":[{"id":"a","isOwned":"0"}]})");
    // If this step ran Init again, the catalog's {true, false} would replace the stored {false,
    // false}, and the player's ownership data would be lost.
    engine.Step(1.0 / 60);
    EXPECT_EQ(Flags(*list), (std::vector<bool>{false, false}));
}

// A content directory of our own, so the loading rules are tested apart from the shipped content.
class ContentDir : public ::testing::Test {
protected:
    std::filesystem::path dir;
    void SetUp() override {
        // The test's own name is part of the path, so tests of this fixture don't share a
        // directory even when they run in parallel processes.
        dir = std::filesystem::temp_directory_path() /
              ("bs_listcharacter_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // TearDown doesn't run after a crash, so leftovers of an earlier run are cleared first.
        // The directories must exist beforehand because saving a file doesn't create them.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "pict");
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    // The stream is a temporary, so the file is flushed and closed at the end of the statement,
    // before BuildNode reads it.
    void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }
    // Writes a 3 by 2 PNG in a single shade of red, so a test can tell by width and colour which
    // file was loaded. The ASSERT macros return from this helper only; the calling test carries on
    // after a failure.
    void Portrait(const std::string& id, Uint8 red) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_RGBA32);
        ASSERT_NE(s, nullptr);
        // SDL_MapRGBA converts the colour to the surface's own pixel layout, so the result doesn't
        // depend on the machine's byte order.
        SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, red, 0, 0, 255));
        ASSERT_EQ(IMG_SavePNG(s, (dir / ListCharacter::PortraitFile(id)).string().c_str()), 0)
            << IMG_GetError();
        SDL_FreeSurface(s);
    }
};

TEST_F(ContentDir, BuildNodeLoadsTheCatalogAndEachDancersPortrait) {
    Write("characters.json", kTwoDancers);
    Portrait("a", 200);
    Portrait("b", 100);
    Engine engine;
    std::string error;
    ListCharacter* list = ListCharacter::BuildNode(engine, dir, error);
    ASSERT_NE(list, nullptr) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(ListCharacter::Instance, list);
    EXPECT_TRUE(list->node->SurvivesSceneLoads());
    ASSERT_EQ(list->DtCharacterList.size(), 2u);
    ASSERT_NE(list->GetSpriteByID("a"), nullptr);
    ASSERT_NE(list->GetSpriteByID("b"), nullptr);
    EXPECT_EQ(list->GetSpriteByID("a")->width, 3);
    // PixelAt packs red in the highest byte and alpha in the lowest: 200 is 0xC8 and alpha 255 is
    // 0xFF, giving 0xC80000FF. The shade 100 gives 0x64 in the same way.
    EXPECT_EQ(list->GetSpriteByID("a")->PixelAt(0, 0), 0xC80000FFu);
    EXPECT_EQ(list->GetSpriteByID("b")->PixelAt(0, 0), 0x640000FFu);
}

TEST_F(ContentDir, BuildNodeFailsOnMissingOrBadContent) {
    struct Case {
        const char* name;
        const char* catalog;  // null: no file
        bool portraitB;
        // A fragment the error must contain in addition to the full path of characters.json.
        const char* mentions;
    };
    // BuildNode is stricter than Init on text set by hand: a record without an id is an error
    // here. The message counts from 0, so the second record is "dancer 1".
    const Case cases[] = {
        {"NoCatalog", nullptr, true, "characters.json"},
        {"NotJson", "{\"list\":[", true, "JSON"},
        {"NoListArray", R"({"list":{}})", true, "\"list\" array"},
        {"NoPortrait", kTwoDancers, false, "\"b\" has no portrait"},
        {"NoId", R"({"list":[{"name":"Ana","id":"a","isOwned":1},{"name":"Nobody","isOwned":0}]})", true,
         "dancer 1 has no \"id\""},
    };
    for (const auto& c : cases) {
        // Each case starts from an empty directory, so a catalog or portrait left by the case
        // before can't supply what this one lacks.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "pict");
        if (c.catalog) Write("characters.json", c.catalog);
        Portrait("a", 1);
        if (c.portraitB) Portrait("b", 2);
        Engine engine;
        Log::Capture capture;
        std::string error;
        EXPECT_EQ(ListCharacter::BuildNode(engine, dir, error), nullptr) << c.name;
        EXPECT_NE(error.find((dir / "characters.json").string()), std::string::npos)
            << c.name << ": " << error;
        EXPECT_NE(error.find(c.mentions), std::string::npos) << c.name << ": " << error;
        EXPECT_TRUE(capture.Contains(error)) << c.name;
        // The node is looked up after a step, so the check also holds if removal waits for the
        // frame to run. Instance must be null as well, or later code would follow a pointer to a
        // discarded catalog.
        engine.Step(1.0 / 60);
        EXPECT_EQ(engine.FindNode("ListCharacter"), nullptr) << c.name;
        EXPECT_EQ(ListCharacter::Instance, nullptr) << c.name;
    }
}

}  // namespace
}  // namespace bs
