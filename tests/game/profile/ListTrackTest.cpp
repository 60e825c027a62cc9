/*
 * Checks the track catalog: Init turns JSON text into DtTrackList, from which score lists,
 * difficulty and song text are then produced. Some calls take their input from a GlobalVarS
 * record, songID to choose the track and scoreFinal as the score to store, so the tests that use
 * them create that record first. Scores read back from storage are assigned by position, and a
 * malformed text leaves the list as it was. The last test runs BuildNode against a temporary
 * content directory, first without and then with tracks.json.
 */
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/TextResource.h"
#include "profile/GlobalVarS.h"
#include "profile/ListTrack.h"

namespace bs {
namespace {

// Two tracks titled A and B with best scores 1200 (as a number) and 0 (as text).
const char* const kTwoTracks =
    R"({"list":[{"title":"A","singer":"Ana","time":"1:30","difficulty":"Easy","score":1200},)"
    R"({"title":"B","singer":"Budi","time":"2:05","difficulty":"Hard","score":"0","bpm":160}]})";

// Reduces the catalog to its scores in list order, so a check on one record also shows that the
// other was left alone.
std::vector<int> Scores(const ListTrack& list) {
    std::vector<int> out;
    for (const auto& t : list.DtTrackList) out.push_back(t._Score);
    return out;
}

// Only assigns the text; the caller must call Init or step the engine before reading tracks. The
// name given with the text is the one error messages must repeat.
ListTrack* MakeCatalog(Engine& engine, const std::string& text) {
    auto* list = engine.CreateNode("ListTrack")->AddBehaviour<ListTrack>();
    list->DataTrackDetail = TextResource::FromText(text, "tracks.json");
    return list;
}

class TwoTracks : public ::testing::Test {
protected:
    Engine engine;
    GlobalVarS* global = nullptr;
    ListTrack* list = nullptr;
    void SetUp() override {
        // The catalog is never handed this pointer, yet SetScoreTrackByID, GetDifficulty and
        // GetSong read the record, so it has to exist before they are called.
        global = engine.CreateNode("GlobalVarS")->AddBehaviour<GlobalVarS>();
        list = MakeCatalog(engine, kTwoTracks);
        ASSERT_TRUE(list->Init()) << list->InitError();
    }
};

TEST_F(TwoTracks, InitReadsEveryFieldInCatalogOrder) {
    ASSERT_EQ(list->DtTrackList.size(), 2u);
    const DataTrack& a = list->DtTrackList[0];
    EXPECT_EQ(a._Title, "A");
    EXPECT_EQ(a._Singer, "Ana");
    EXPECT_EQ(a._Time, "1:30");
    EXPECT_EQ(a._Difficulty, "Easy");
    EXPECT_EQ(a._Score, 1200);
    const DataTrack& b = list->DtTrackList[1];
    EXPECT_EQ(b._Title, "B");
    EXPECT_EQ(b._Singer, "Budi");
    EXPECT_EQ(b._Time, "2:05");
    EXPECT_EQ(b._Difficulty, "Hard");
    // Written as text in the catalog and as a number for the first track; both end up as an int.
    // The extra "bpm" member is ignored.
    EXPECT_EQ(b._Score, 0);
}

TEST_F(TwoTracks, ScoreListIsWrittenByteForByteAndReadsBack) {
    const std::string text = list->GetListScoresTrack();
    EXPECT_EQ(text, R"({"list":[{"title":"A", "score":"1200"},{"title":"B", "score":"0"}]})");
    // Both scores are overwritten first, so 1200 and 0 can only have come back from the text.
    list->DtTrackList[0]._Score = 5;
    list->DtTrackList[1]._Score = 6;
    list->SetListScoreTrack(text);
    EXPECT_EQ(Scores(*list), (std::vector<int>{1200, 0}));
}

TEST_F(TwoTracks, ScoresOfAnyWidthAreWrittenInDecimal) {
    // The largest int takes ten digits and -7 needs a sign. Both must survive writing and reading,
    // which rules out a fixed width or an unsigned conversion.
    list->DtTrackList[0]._Score = INT_MAX;
    list->DtTrackList[1]._Score = -7;
    EXPECT_EQ(list->GetListScoresTrack(),
              R"({"list":[{"title":"A", "score":"2147483647"},{"title":"B", "score":"-7"}]})");
    list->SetListScoreTrack(list->GetListScoresTrack());
    EXPECT_EQ(Scores(*list), (std::vector<int>{INT_MAX, -7}));
}

struct StoredScores {
    const char* name;
    const char* text;
    // Has one entry for each catalog track, however many items text holds.
    std::vector<int> expected;  // starting from {1200, 0}
};

class ApplyStoredScores : public TwoTracks, public ::testing::WithParamInterface<StoredScores> {};

// Item i overwrites record i, with no look at the title or at which score is higher. "Not A" with
// 55 at index 0 sets track A to 55, and a stored 3 replaces 1200.
TEST_P(ApplyStoredScores, SetsScoresByPositionAlone) {
    list->SetListScoreTrack(GetParam().text);
    EXPECT_EQ(Scores(*list), GetParam().expected);
}

// An item without a usable score writes 0, while a track without an item keeps its score.
// {"title":"A"} followed by an 8 gives {0, 8}; a single item with 77 gives {77, 0}, where the 0 is
// the catalog's own. "12abc" reads as 0, not 12, because text must be a number as a whole. A text
// cut off after a complete item still changes nothing, so parsing has to finish before the first
// score is written.
INSTANTIATE_TEST_SUITE_P(
    ScoreList, ApplyStoredScores,
    ::testing::Values(
        StoredScores{
            "ThreeItemsSetBothIgnoreTheThird",
            R"({"list":[{"title":"A","score":"10"},{"title":"B","score":"20"},{"title":"C","score":"30"}]})",
            {10, 20}},
        StoredScores{"OneItemSetsOnlyTheFirst", R"({"list":[{"title":"A","score":"77"}]})", {77, 0}},
        StoredScores{"TitleIsNotCompared",
                     R"({"list":[{"title":"Not A","score":"55"},{"title":"","score":"66"}]})",
                     {55, 66}},
        StoredScores{"NoTitleAtAll", R"({"list":[{"score":"9"}]})", {9, 0}},
        StoredScores{"NumbersWorkLikeDigitStrings", R"({"list":[{"score":300},{"score":400}]})", {300, 400}},
        StoredScores{"MissingScoreSetsZero", R"({"list":[{"title":"A"},{"title":"B","score":"8"}]})", {0, 8}},
        StoredScores{"UnreadableScoreSetsZero", R"({"list":[{"title":"A","score":"12abc"}]})", {0, 0}},
        StoredScores{"LowerScoreIsTakenAsStored", R"({"list":[{"title":"A","score":"3"}]})", {3, 0}},
        StoredScores{"EmptyListChangesNothing", R"({"list":[]})", {1200, 0}},
        // Malformed texts change nothing.
        StoredScores{"Empty", "", {1200, 0}}, StoredScores{"NotJson", "ListScoreTrack", {1200, 0}},
        StoredScores{"Truncated", R"({"list":[{"title":"A","score":"1"})", {1200, 0}},
        StoredScores{"BareArray", R"([{"title":"A","score":"1"}])", {1200, 0}},
        StoredScores{"NoList", R"({"scores":[{"title":"A","score":"1"}]})", {1200, 0}},
        StoredScores{"ListIsAnObject", R"({"list":{"title":"A","score":"1"}})", {1200, 0}},
        StoredScores{"ListIsANumber", R"({"list":1})", {1200, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TwoTracks, ScoreByIdIsZeroAndUnsettableOutsideTheCatalog) {
    // Differs from both catalog scores, so a write that slipped through with a bad id would show
    // up in the list.
    global->scoreFinal = 999;
    // The valid ids are 0 and 1, so these are the nearest values outside and the two extremes of
    // int.
    for (int id : {-1, 2, INT_MIN, INT_MAX}) {
        EXPECT_EQ(list->GetScoreTrackByID(id), 0) << id;
        list->SetScoreTrackByID(id);
        EXPECT_EQ(Scores(*list), (std::vector<int>{1200, 0})) << id;
    }
    EXPECT_EQ(list->GetScoreTrackByID(0), 1200);
    // This track exists and has a score of 0, so a result of 0 doesn't tell a caller whether the
    // id was valid.
    EXPECT_EQ(list->GetScoreTrackByID(1), 0);
}

TEST_F(TwoTracks, SetScoreTakesTheFinalScoreOfTheMatch) {
    // SetScoreTrackByID receives only the track's id; the value comes from here and must be in
    // place before the call.
    global->scoreFinal = 4321;
    list->SetScoreTrackByID(1);
    EXPECT_EQ(Scores(*list), (std::vector<int>{1200, 4321}));
    EXPECT_EQ(list->GetListScoresTrack(),
              R"({"list":[{"title":"A", "score":"1200"},{"title":"B", "score":"4321"}]})");
}

TEST(ListTrack, DifficultyWordsMapExactlyAndCaseSensitively) {
    struct Case {
        const char* word;
        int number;
        const char* label;
    };
    // An unknown word is no error but ends up as 2. That covers other capitalisation, stray
    // spaces, empty text and "Expert", so a misspelt "normal" in a catalog makes a track Hard.
    const Case cases[] = {{"Easy", 0, "Easy"},   {"Normal", 1, "Normal"}, {"Hard", 2, "Hard"},
                          {"normal", 2, "Hard"}, {"easy", 2, "Hard"},     {"NORMAL", 2, "Hard"},
                          {"Easy ", 2, "Hard"},  {" Normal", 2, "Hard"},  {"", 2, "Hard"},
                          {"Expert", 2, "Hard"}};
    for (const auto& c : cases) {
        EXPECT_EQ(ListTrack::DifficultyFromWord(c.word), c.number) << '"' << c.word << '"';
        EXPECT_EQ(ListTrack::DifficultyLabel(ListTrack::DifficultyFromWord(c.word)), c.label) << c.word;
    }
    // Numbers on either side of 0 to 2 get the same label, so the function needs no range check by
    // its callers.
    EXPECT_EQ(ListTrack::DifficultyLabel(7), "Hard");
    EXPECT_EQ(ListTrack::DifficultyLabel(-1), "Hard");
}

TEST(ListTrack, SongDisplayNameIsTheQuotedTitleOverTheDashedSinger) {
    EXPECT_EQ(ListTrack::SongDisplayName("Rain", "Ana"), "\"Rain\"\n- Ana -");
    // The quotes and dashes are added even around empty text; the two spaces are those that would
    // enclose the singer.
    EXPECT_EQ(ListTrack::SongDisplayName("", ""), "\"\"\n-  -");
}

TEST(ListTrack, DifficultyAndSongFollowTheChosenTrack) {
    Engine engine;
    auto* global = engine.CreateNode("GlobalVarS")->AddBehaviour<GlobalVarS>();
    // "Glow" spells its difficulty in lower case and so lands on 2, while "Neon" has the exact
    // word and gets 1. The tracks have no time or score, which Init accepts.
    auto* list = MakeCatalog(engine, R"({"list":[)"
                                     R"({"title":"Rain","singer":"Ana","difficulty":"Easy"},)"
                                     R"({"title":"Neon","singer":"Budi","difficulty":"Normal"},)"
                                     R"({"title":"Glow","singer":"Citra","difficulty":"normal"},)"
                                     R"({"title":"Rush","singer":"Dewi","difficulty":"Hard"}]})");
    ASSERT_TRUE(list->Init());
    struct Case {
        int songID;
        int difficulty;
        const char* song;
    };
    const Case cases[] = {{0, 0, "\"Rain\"\n- Ana -"},
                          {1, 1, "\"Neon\"\n- Budi -"},
                          {2, 2, "\"Glow\"\n- Citra -"},
                          {3, 2, "\"Rush\"\n- Dewi -"}};
    for (const auto& c : cases) {
        // Changing songID is enough to change both answers, so the track is looked up at each call
        // and not remembered by the catalog.
        global->songID = c.songID;
        EXPECT_EQ(list->GetDifficulty(), c.difficulty) << c.songID;
        EXPECT_EQ(list->GetSong(), c.song) << c.songID;
    }
}

TEST_F(TwoTracks, ASongIdOutsideTheCatalogReadsAsTheFirstTrackAndIsLogged) {
    // The fallback is record 0, so "Easy" gives 0 and the song text is that of track A. Since this
    // looks just like a real choice of the first track, the log entry is the sign that songID was
    // wrong. Scores behave differently: GetScoreTrackByID gives 0 for such an id, not the first
    // track's 1200.
    for (int songID : {-1, 2, 40, INT_MAX}) {
        global->songID = songID;
        Log::Capture capture;
        EXPECT_EQ(list->GetDifficulty(), 0) << songID;
        EXPECT_EQ(list->GetSong(), "\"A\"\n- Ana -") << songID;
        EXPECT_TRUE(capture.Contains("outside the track catalog")) << songID;
    }
}

TEST(ListTrack, EmptyCatalogWritesAnEmptyListAndAnswersSafely) {
    Engine engine;
    // Even index 0 lies outside a catalog without tracks, so this value reaches the empty-list
    // path in each call below.
    engine.CreateNode("GlobalVarS")->AddBehaviour<GlobalVarS>()->songID = 0;
    auto* list = MakeCatalog(engine, R"({"list":[]})");
    ASSERT_TRUE(list->Init());
    EXPECT_EQ(list->GetListScoresTrack(), R"({"list":[]})");
    EXPECT_EQ(list->GetScoreTrackByID(0), 0);
    list->SetScoreTrackByID(0);
    // With no track to fall back on the answer is 0, not the 2 that an empty difficulty word would
    // give. The song text is likewise fully empty, without the quotes and dashes SongDisplayName
    // would add.
    EXPECT_EQ(list->GetDifficulty(), 0);
    EXPECT_EQ(list->GetSong(), "");
    // TrackOrFirst can return null, so a caller has to test the pointer before using it.
    EXPECT_EQ(list->TrackOrFirst(0), nullptr);
}

TEST(ListTrack, StartingScoreReadsAnIntegerOrTextHoldingOne) {
    struct Case {
        const char* value;  // null: no "score" member
        int score;
    };
    // A JSON number loses its fraction, so 12.7 becomes 12. Text must hold a whole integer, so
    // "1.5" becomes 0 and not 1.
    const Case cases[] = {{"0", 0},     {"150", 150}, {"\"150\"", 150}, {"\"-3\"", -3}, {nullptr, 0},
                          {"\"x\"", 0}, {"null", 0},  {"12.7", 12},     {"\"1.5\"", 0}};
    for (const auto& c : cases) {
        Engine engine;
        // Left without its closing brace so that a score member can be appended; the brace comes
        // with the text that closes the catalog below.
        std::string item = R"({"title":"T","singer":"S","time":"1:00","difficulty":"Easy")";
        if (c.value) item += std::string(R"(,"score":)") + c.value;
        auto* list = MakeCatalog(engine, R"({"list":[)" + item + "}]}");
        ASSERT_TRUE(list->Init()) << item;
        EXPECT_EQ(list->DtTrackList[0]._Score, c.score) << item;
    }
}

TEST(ListTrack, MissingMembersReadAsEmptyText) {
    Engine engine;
    // A number in place of text is converted, so title 7 becomes "7", while the absent members
    // become empty.
    auto* list = MakeCatalog(engine, R"({"list":[{"title":7}]})");
    ASSERT_TRUE(list->Init());
    ASSERT_EQ(list->DtTrackList.size(), 1u);
    EXPECT_EQ(list->DtTrackList[0]._Title, "7");
    EXPECT_EQ(list->DtTrackList[0]._Singer, "");
    EXPECT_EQ(list->DtTrackList[0]._Time, "");
    EXPECT_EQ(list->DtTrackList[0]._Difficulty, "");
    // A track that doesn't state its difficulty is therefore played as Hard.
    EXPECT_EQ(ListTrack::DifficultyFromWord(list->DtTrackList[0]._Difficulty), 2);
}

TEST(ListTrack, MalformedCatalogFailsNamingTheFile) {
    // "List" with a capital counts as a missing list, because JSON member names are
    // case-sensitive.
    const char* const texts[] = {
        "", "{", "[]", "null", R"({"List":[]})", R"({"list":{}})", R"({"list":"a"})", R"([{"list":[]}])"};
    for (const char* text : texts) {
        Engine engine;
        auto* list = MakeCatalog(engine, text);
        Log::Capture capture;
        EXPECT_FALSE(list->Init()) << text;
        EXPECT_TRUE(list->DtTrackList.empty()) << text;
        EXPECT_NE(list->InitError().find("tracks.json"), std::string::npos) << list->InitError();
        EXPECT_TRUE(capture.Contains(list->InitError())) << text;
    }
}

TEST(ListTrack, TheCatalogIsBuiltWhenItsSceneStarts) {
    Engine engine;
    auto* list = MakeCatalog(engine, kTwoTracks);
    // Assigning the text parses nothing; the step below starts the behaviour and so builds the
    // list.
    EXPECT_TRUE(list->DtTrackList.empty());
    engine.Step(1.0 / 60);
    EXPECT_TRUE(list->IsInit());
    EXPECT_EQ(list->DtTrackList.size(), 2u);
}

TEST(ListTrack, BuildNodeReadsTheCatalogFromTheContentDirectory) {
    const auto dir = std::filesystem::temp_directory_path() / "bs_listtrack_content";
    // The directory name is fixed, so a tracks.json left by an earlier run would make the first
    // BuildNode succeed where it has to fail.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    {
        // Each attempt has its engine in a block of its own, so the one used for the failed load
        // is destroyed before the next is created.
        Engine engine;
        std::string error;
        Log::Capture capture;
        EXPECT_EQ(ListTrack::BuildNode(engine, dir, error), nullptr);
        EXPECT_NE(error.find((dir / "tracks.json").string()), std::string::npos) << error;
        EXPECT_TRUE(capture.Contains(error));
    }
    // The temporary stream closes at the end of this statement, so the file is complete when
    // BuildNode opens it.
    std::ofstream(dir / "tracks.json") << kTwoTracks;
    {
        Engine engine;
        std::string error;
        ListTrack* list = ListTrack::BuildNode(engine, dir, error);
        ASSERT_NE(list, nullptr) << error;
        EXPECT_EQ(ListTrack::Instance, list);
        EXPECT_TRUE(list->node->SurvivesSceneLoads());
        EXPECT_EQ(list->GetListScoresTrack(),
                  R"({"list":[{"title":"A", "score":"1200"},{"title":"B", "score":"0"}]})");
        EXPECT_EQ(ListTrack::BuildNode(engine, dir, error), list);  // a second first scene keeps the first
    }
    // A failed ASSERT above returns before this point; the removal at the start of the next run
    // then does the cleaning.
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace bs
