/*
 * Drives the song list panel through the menu: a test opens it with the main menu's track button,
 * then reads the row widgets or presses one and compares the outcome with ListTrack's catalog.
 * Rows and tracks are matched by index alone, so child order has to equal catalog order. The
 * catalog is shared through ListTrack::Instance, and the tests write scores straight into it.
 */
#include <gtest/gtest.h>

#include "MenuRig.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "menu/TrackItemS.h"
#include "menu/TrackS.h"

using namespace bs;
using namespace bs::menutest;

namespace {

class TrackSTest : public MenuRig {
protected:
    // The frame after the press lets the opening finish before a test reads the rows. EXPECT is
    // used because gtest's ASSERT macros need a function that returns void.
    TrackS* OpenTracks() {
        OpenMenu();
        EXPECT_TRUE(main->trackBtn->Press());
        engine.Step(1.0 / 60);
        return menu->trackS->Get<TrackS>();
    }
    TrackItemS* Row(TrackS* track, size_t i) { return track->rectCont->Child(i)->Get<TrackItemS>(); }
};

TEST_F(TrackSTest, OneRowPerTrackInCatalogOrderWithBestScores) {
    // Set before the panel opens, because the rows take their score text at the first showing and
    // keep it.
    ListTrack::Instance->DtTrackList[1]._Score = 48210;
    ListTrack::Instance->DtTrackList[2]._Score = 0;
    TrackS* track = OpenTracks();
    const auto& list = ListTrack::Instance->DtTrackList;
    ASSERT_GE(list.size(), 3u);
    ASSERT_EQ(track->rectCont->ChildCount(), list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        TrackItemS* row = Row(track, i);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->titleT->text, list[i]._Title);
        EXPECT_EQ(row->singerT->text, list[i]._Singer);
        EXPECT_EQ(row->timeT->text, list[i]._Time);
        EXPECT_EQ(row->diffT->text, list[i]._Difficulty);
        // The word becomes an index into the row's own colours, so catalog and row have to agree
        // on the 0 to 2 scale.
        EXPECT_EQ(row->diffImg->color,
                  row->colors[static_cast<size_t>(ListTrack::DifficultyFromWord(list[i]._Difficulty))]);
    }
    EXPECT_EQ(Row(track, 1)->scoreT->text, "Score: 48210");
    EXPECT_EQ(Row(track, 2)->scoreT->text, "Score: 0");
    // A second showing reuses the rows, with the scores of the first.
    ListTrack::Instance->DtTrackList[1]._Score = 99999;
    menu->ShowTrackS(false);
    menu->ShowTrackS(true);
    EXPECT_EQ(track->rectCont->ChildCount(), list.size());
    EXPECT_EQ(Row(track, 1)->scoreT->text, "Score: 48210");
}

TEST_F(TrackSTest, DifficultyWordGivesColourAndNumber) {
    TrackS* track = OpenTracks();
    TrackItemS* row = Row(track, 0);
    struct Case {
        const char* word;
        int difficulty;
    };
    // The match is exact and case-sensitive: only "Easy" gives 0 and "Normal" 1, while "normal"
    // falls through to 2 just as "Expert" does.
    for (const Case& c :
         {Case{"Easy", 0}, Case{"Normal", 1}, Case{"Hard", 2}, Case{"normal", 2}, Case{"Expert", 2}}) {
        row->SetDiffT(c.word);
        EXPECT_EQ(row->GetDifficulty(), c.difficulty) << c.word;
        EXPECT_EQ(row->diffImg->color, row->colors[static_cast<size_t>(c.difficulty)]) << c.word;
    }
}

TEST_F(TrackSTest, PickingARowStoresTheSongAndClosesWithTheClick) {
    TrackS* track = OpenTracks();
    const auto& list = ListTrack::Instance->DtTrackList;
    // Two picks in turn, so the second pass also shows that an earlier choice is overwritten.
    for (size_t k : {list.size() - 1, size_t{1}}) {
        menu->ShowTrackS(true);
        // Silences any earlier click, so the check at the end is met by this row's press.
        StopClickSound();
        Button* btn = track->rectCont->Child(k)->Get<Button>();
        ASSERT_TRUE(btn->Press());
        EXPECT_EQ(Global().songID, static_cast<int>(k));
        EXPECT_EQ(Global().songName, ListTrack::SongDisplayName(list[k]._Title, list[k]._Singer));
        EXPECT_EQ(Global().difficulty, ListTrack::DifficultyFromWord(list[k]._Difficulty));
        EXPECT_EQ(main->songT->text, Global().songName);
        EXPECT_FALSE(menu->trackS->ActiveSelf());
        EXPECT_TRUE(ClickSounded());
    }
}

TEST_F(TrackSTest, BackKeyClosesTheList) {
    OpenTracks();
    EXPECT_TRUE(menu->trackS->ActiveSelf());
    Back();
    EXPECT_FALSE(menu->trackS->ActiveSelf());
    // One press closes the list and goes no further: the exit panel must stay hidden.
    EXPECT_FALSE(menu->exitS->ActiveSelf());
}

}  // namespace
