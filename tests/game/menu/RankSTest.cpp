/*
 * Checks the leaderboard panel against players that the tests create on the backend. MakePlayers
 * signs each one in on the same client, and Open shows the panel and waits for its request to end.
 * Rows then reads the labels back as plain text for comparison. The tests cover the order, the
 * limit of ten, the panel's height, closing during a request, and what stays on screen when a
 * request fails.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShopTestRig.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectLayout.h"
#include "menu/RankItemS.h"
#include "menu/RankS.h"

namespace bs::shoptest {
namespace {

struct Player {
    std::string name;
    int rating;
};

class Leaderboard : public ShopRig {
protected:
    void SetUp() override {
        ShopRig::SetUp();
        // A failed assertion in the base SetUp returns only from that function, so without this
        // check the panel would be built on a half-made rig.
        if (HasFatalFailure()) return;
        Node* panel = RankS::BuildPanel(engine, engine.Root());
        rank = panel->Get<RankS>();
        ASSERT_NE(rank, nullptr);
        // Hands the panel to the menu, since the tests open and hide it through ShowRankS.
        menu->rankS = panel;
        Frame();
    }
    // Each player signs in once, takes a name and a rating; then the viewer signs in.
    void MakePlayers(const std::vector<Player>& players) {
        // The sign-in id comes from the index alone, so a second call signs the same players in
        // again. After a call with three players, one with ten renews 0000 to 0002 and adds 0003
        // to 0009, which gives ten in all and not thirteen.
        for (size_t i = 0; i < players.size(); ++i) {
            SignIn(fmt::format("rank-test-player-{:04}", i));
            ASSERT_TRUE(Await<UpdateDisplayName>(
                [&](auto s, auto f) { client->UpdateDisplayName(players[i].name, s, f); }));
            ASSERT_TRUE(Await<ExecuteFunction>([&](auto s, auto f) {
                client->ExecuteFunction("updateELORank", {{"Rank", players[i].rating}}, s, f);
            }));
        }
        SignIn("rank-test-viewer-0001");
    }
    struct Row {
        std::string no, name, score;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> Rows() const {
        std::vector<Row> out;
        for (size_t i = 0; i < rank->rectCont->ChildCount(); ++i) {
            Node* n = rank->rectCont->Child(i);
            // A row marked as destroyed can still be among the children, and would be read as part
            // of the new list.
            if (n->IsDestroyed()) continue;
            auto* r = n->Get<RankItemS>();
            out.push_back({r->noT->text, r->nameT->text, r->scoreT->text});
        }
        return out;
    }
    void Open() {
        menu->ShowRankS(true);
        EXPECT_TRUE(var->isProgress);
        AwaitIdle();
    }

    RankS* rank = nullptr;
};

TEST_F(Leaderboard, ThreePlayersGiveThreeRowsInRankOrder) {
    MakePlayers({{"Rin", 40}, {"Mika", 90}, {"Sol", 65}});
    Open();
    const std::vector<Row> expected = {{"1.", "Mika", "90"}, {"2.", "Sol", "65"}, {"3.", "Rin", "40"}};
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(InfoText(), "");
    EXPECT_FALSE(rank->emptyT->node->ActiveSelf());
}

TEST_F(Leaderboard, WithNobodyRatedThePanelSaysSoInsteadOfRows) {
    SignIn("rank-test-viewer-0001");
    Open();
    EXPECT_TRUE(Rows().empty());
    EXPECT_TRUE(rank->emptyT->node->ActiveInHierarchy());
    EXPECT_EQ(InfoText(), "");
}

TEST_F(Leaderboard, MoreThanTenPlayersShowTheTopTenOnlyAndASecondShowingReplacesTheList) {
    std::vector<Player> players;
    // 5 and 13 share no factor, so (i * 5) % 13 takes each value from 0 to 12 once and no two
    // ratings tie. Player 0 gets 100, the lowest, and player 5 gets 100 + 7 * 12 = 184, the
    // highest. The top ten end at 121.
    for (int i = 0; i < 13; ++i)
        players.push_back({fmt::format("Dancer {:02}", i), 100 + 7 * ((i * 5) % 13)});
    MakePlayers(players);
    std::vector<Player> best = players;
    std::sort(best.begin(), best.end(), [](const Player& a, const Player& b) { return a.rating > b.rating; });
    std::vector<Row> expected;
    for (int i = 0; i < 10; ++i)
        expected.push_back({std::to_string(i + 1) + ".", best[i].name, std::to_string(best[i].rating)});
    Open();
    EXPECT_EQ(Rows(), expected);
    EXPECT_EQ(Requests("/v1/leaderboard"), 1);
    menu->ShowRankS(false);
    Open();
    EXPECT_EQ(Rows(), expected);
    // Counts the children directly, including the destroyed ones that Rows skips, so leftovers of
    // the first list would show.
    EXPECT_EQ(rank->rectCont->ChildCount(), 10u);
    EXPECT_EQ(Requests("/v1/leaderboard"), 2);
    MaybeShoot("leaderboard");
}

// The panel is as tall as its rows: a short list gives a short panel, every row inside it.
TEST_F(Leaderboard, ThePanelIsSizedToItsRows) {
    MakePlayers({{"Rin", 40}, {"Mika", 90}, {"Sol", 65}});
    Open();
    for (int i = 0; i < 30; ++i) Frame();
    const float three = rank->frameRect->size.y;
    const Rect frame = RectLayout::Of(*rank->frameRect).CanvasBounds();
    ASSERT_EQ(Rows().size(), 3u);
    for (size_t i = 0; i < rank->rectCont->ChildCount(); ++i) {
        const Rect row = RectLayout::Of(*rank->rectCont->Child(i)).CanvasBounds();
        EXPECT_GE(row.y, frame.y + 96);  // under the header
        EXPECT_LE(row.y + row.h, frame.y + frame.h);
    }
    // Ten rows need a taller panel, by exactly seven rows.
    std::vector<Player> more{{"Rin", 40}, {"Mika", 90}, {"Sol", 65}};
    for (int i = 0; i < 7; ++i) more.push_back({fmt::format("Extra {:02}", i), 10 + i});
    MakePlayers(more);
    menu->ShowRankS(false);
    Open();
    ASSERT_EQ(Rows().size(), 10u);
    // The difference cancels the header and margins, leaving 10 - 3 = 7 row steps.
    EXPECT_FLOAT_EQ(rank->frameRect->size.y - three, 7 * RankS::rowStep);
    EXPECT_LE(rank->frameRect->size.y, 1080);
}

TEST_F(Leaderboard, CloseWaitsForTheRequestThenCloses) {
    MakePlayers({{"Rin", 40}});
    // Open would wait for the answer, and the first click has to come while the request is still
    // running.
    menu->ShowRankS(true);
    ASSERT_TRUE(var->isProgress);
    rank->ClickClose();
    EXPECT_TRUE(rank->node->ActiveSelf());
    EXPECT_FALSE(SfxPlaying(SoundS::sfxButton));
    AwaitIdle();
    rank->ClickClose();
    EXPECT_FALSE(rank->node->ActiveSelf());
    EXPECT_TRUE(SfxPlaying(SoundS::sfxButton));
}

TEST_F(Leaderboard, AFailedRequestKeepsTheRowsAndSaysTheyAreAnEarlierList) {
    MakePlayers({{"Rin", 40}, {"Mika", 90}});
    Open();
    const auto before = Rows();
    // Without this, two empty lists would compare as equal below and prove nothing.
    ASSERT_EQ(before.size(), 2u);
    menu->ShowRankS(false);
    host->Stop();
    menu->ShowRankS(true);
    AwaitIdle();
    EXPECT_EQ(Rows(), before);
    EXPECT_EQ(InfoText(), "");  // no popup: the panel itself says so
    EXPECT_TRUE(rank->staleT->node->ActiveSelf());
    EXPECT_FALSE(rank->emptyT->node->ActiveSelf());
    rank->ClickClose();
    EXPECT_FALSE(rank->node->ActiveSelf());
}

}  // namespace
}  // namespace bs::shoptest
