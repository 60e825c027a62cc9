#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "GameMTestRig.h"
#include "engine/core/Log.h"
#include "engine/ui/CanvasGroup.h"
#include "match/RewardBackend.h"
#include "online/RoomService.h"
#include "platform/Advert.h"

namespace bs {
namespace {

using matchtest::MatchRig;

// A backend whose delivery the test moves on by hand.
struct HeldBackend : RewardBackend {
    struct Saved {
        Entries entries;
        int rank = 0;
        int coins = 0;
    };
    std::vector<Saved> saves;
    bool saveWorks = true;
    bool progressDelivered = false;
    bool allDelivered = false;
    bool waiting = false;
    bool IsOnline() const override { return true; }
    bool Save(const Entries& entries, int rank, int coins) override {
        saves.push_back({entries, rank, coins});
        return saveWorks;
    }
    bool ProgressDelivered() const override { return progressDelivered; }
    bool AllDelivered() const override { return allDelivered; }
    bool Waiting() const override { return waiting; }
};

// Counts the adverts asked for.
struct CountingAdvert : Advert {
    int interstitials = 0, videos = 0;
    void ShowInterstitial() override { ++interstitials; }
    void ShowVideoInterstitial() override { ++videos; }
    bool IsRewardedVideoReady() const override { return false; }
    // Answers at once with false, so a caller waiting for this callback is not left hanging.
    void ShowRewardedVideo(std::function<void(bool)> done) override { done(false); }
};

// A match that has just ended with the given counts; the panel is not shown yet.
struct Ended {
    MatchRig m;
    Ended(int difficulty, bool won, MatchCounts c, int scoreFinal) : m(difficulty, 60) {
        // One frame lets the match set itself up before its counts are overwritten.
        m.Frame();
        GameM& g = *m.game;
        g.perfectCount = c.perfect;
        g.greatCount = c.great;
        g.goodCount = c.good;
        g.coolCount = c.cool;
        g.missCount = c.miss;
        g.failCount = c.fail;
        // This is a different field from missCount: the value left here decides the outcome, and 2
        // gives a win while 0 gives a loss.
        g.miss = won ? 2 : 0;
        g.isFinish = true;
        m.global->scoreFinal = scoreFinal;
        // Totals other than zero, so that adding to them can be told from replacing them: 40 coins
        // and 75 gained must give 115, and a rating of 100 with 30 gained must give 130.
        m.global->totCoin = 40;
        m.global->EloRank = 100;
    }
    void Show() { m.game->ShowResultS(true); }
    // Reads the count lines by position; the children stand in the order Perfect, Great, Good,
    // Cool, Miss, Fail.
    std::string Count(size_t i) const { return m.result->resultTCont->Child(i)->GetInChildren<Text>()->text; }
};

TEST(ResultS, AWinAwardsByTheCountsAndTheDifficultyAndShowsThem) {
    // The example: a win on normal with 10 Perfect, 5 Great, 3 Good, 2 Cool, 4 Miss and 1 Fail.
    Ended e(1, true, {10, 5, 3, 2, 4, 1}, 1234);
    ResultS& r = *e.m.result;
    e.Show();
    EXPECT_EQ(r.coinGained, 75);
    EXPECT_EQ(r.expGained, 86);
    EXPECT_EQ(r.eloChange, 30);
    EXPECT_EQ(e.m.global->totCoin, 40 + 75);
    EXPECT_EQ(e.m.global->EloRank, 130);
    EXPECT_EQ(e.m.global->expPlayerCurr, 86);  // 86 of 100: still level 1
    EXPECT_EQ(e.m.global->levelPlayer, 1);
    EXPECT_EQ(r.statusT->text, "Win");
    // Right after Show, with no frame run, the status is still at the start of its pop.
    EXPECT_FLOAT_EQ(r.statusT->node->scale.x, ResultS::statusFrom);
    const std::vector<std::string> counts{"Perfect: 10", "Great: 5", "Good: 3",
                                          "Cool: 2",     "Miss: 4",  "Fail: 1"};
    for (size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(e.Count(i), counts[i]);
    EXPECT_EQ(r.diffImg->color, r.diffColors[1]);
    EXPECT_EQ(r.diffImg->node->Child(0)->Get<Text>()->text, "Normal");
    EXPECT_EQ(r.userT->text, "User: Tester\nLv: 1\nExp: +86\nCoin: +75");

    // The score counts up over one second on both labels; the status pops in over two.
    e.m.Run(0.5);
    // Half-way through the count the number must lie strictly between the ends, which a score set
    // in one go would not.
    EXPECT_GT(r.scoreFinTemp, 0);
    EXPECT_LT(r.scoreFinTemp, 1234);
    EXPECT_EQ(r.scoreT[0]->text, std::to_string(r.scoreFinTemp));
    EXPECT_EQ(r.scoreT[1]->text, r.scoreT[0]->text);
    // The runs add up to 1.1 s here, past the one-second count, and to 2.1 s after the next one,
    // past the two-second pop.
    e.m.Run(0.6);
    EXPECT_EQ(r.scoreT[0]->text, "1234");
    EXPECT_EQ(r.scoreT[1]->text, "1234");
    e.m.Run(1.0);
    EXPECT_FLOAT_EQ(r.statusT->node->scale.x, 1.0f);
}

// The card's extras: the rewards count up from 0 on their badges, the beaten best is marked,
// and the HUD behind the panel fades out entirely.
TEST(ResultS, TheRewardBadgesCountUpTheNewBestIsMarkedAndTheHudGoes) {
    struct Case {
        const char* what;
        bool won;
        MatchCounts counts;
        int bestBefore, scoreFinal;
        std::array<std::string, 3> badges;  // exp, coins, rating once counted
        bool newBest;
    };
    const Case cases[] = {
        {"a win that beats the best", true, {10, 5, 3, 2, 4, 1}, 500, 1234, {"+86", "+75", "+30"}, true},
        {"a win below the best, rating down",
         true,
         {1, 0, 0, 0, 6, 2},
         5000,
         1234,
         {"+6", "+52", "-14"},
         false},
        {"a loss equal to the best", false, {3, 0, 0, 0, 9, 0}, 1234, 1234, {"+5", "+5", "+5"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Ended e(1, c.won, c.counts, c.scoreFinal);
        ResultS& r = *e.m.result;
        e.m.tracks->DtTrackList[0]._Score = c.bestBefore;
        for (size_t i = 0; i < 3; ++i) r.rewardT[i] = MatchRig::AddText(r.node, "Reward");
        r.newBestMark = r.node->CreateChild("NewBest");
        Node* hud = e.m.ui->node;
        r.hudGroup = hud->AddBehaviour<CanvasGroup>();
        e.Show();
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(r.rewardT[i]->text, "+0");
        e.m.Run(ResultS::rewardDelay + 0.5);
        // Part of the way: the first badge has left 0 but not reached its value.
        EXPECT_NE(r.rewardT[0]->text, "+0");
        EXPECT_NE(r.rewardT[0]->text, c.badges[0]);
        EXPECT_FALSE(r.hudGroup->interactable);
        EXPECT_FLOAT_EQ(r.hudGroup->alpha, 0);
        e.m.Run(3);
        for (size_t i = 0; i < 3; ++i) EXPECT_EQ(r.rewardT[i]->text, c.badges[i]) << i;
        EXPECT_EQ(r.newBestMark->ActiveSelf(), c.newBest);
        EXPECT_EQ(r.beatBest, c.newBest);
    }
}

TEST(ResultS, ALossGivesTheConsolationAndTheLevelRuleMayRaiseTheLevel) {
    // Thirty Perfects on the hardest setting change nothing: a loss pays 5 coins, 5 experience and
    // 5 rating.
    Ended e(2, false, {30, 2, 0, 0, 3, 0}, 10);
    e.m.global->expPlayerCurr = 98;
    e.m.global->expPlayerMax = 100;
    e.Show();
    ResultS& r = *e.m.result;
    EXPECT_EQ(r.statusT->text, "LOSE");
    EXPECT_EQ(r.coinGained, 5);
    EXPECT_EQ(r.expGained, 5);
    EXPECT_EQ(r.eloChange, 5);
    EXPECT_EQ(e.m.global->levelPlayer, 2);
    // 98 plus 5 makes 103, which passes the 100 needed; the level rises to 2, the remaining 3
    // carry over, and the next level needs 150.
    EXPECT_EQ(e.m.global->expPlayerCurr, 3);
    EXPECT_EQ(e.m.global->expPlayerMax, 150);
    EXPECT_EQ(r.userT->text, "User: Tester\nLv: 2\nExp: +5\nCoin: +5");
    EXPECT_EQ(r.diffImg->node->Child(0)->Get<Text>()->text, "Hard");
    EXPECT_EQ(r.diffImg->color, r.diffColors[2]);
}

TEST(ResultS, OnlyAHigherScoreReplacesTheBestAndItIsUploadedWithTheNewBest) {
    for (int final : {499, 500, 501}) {
        SCOPED_TRACE(final);
        Ended e(1, true, {}, final);
        HeldBackend backend;
        e.m.result->backend = &backend;
        e.Show();
        EXPECT_EQ(e.m.tracks->GetScoreTrackByID(0), final > 500 ? final : 500);
        ASSERT_EQ(backend.saves.size(), 1u);
        ASSERT_EQ(backend.saves[0].entries.size(), 5u);
        EXPECT_NE(backend.saves[0].entries[0].second.find(std::to_string(final > 500 ? final : 500)),
                  std::string::npos);
    }
}

TEST(ResultS, TheProgressRatingAndCoinsAreSavedAtOnceAndTheAdvertFollowsTheProgress) {
    Ended e(1, true, {10, 5, 3, 2, 4, 1}, 800);
    e.m.global->songID = 0;
    auto* adverts = e.m.engine.AddSystem<CountingAdvert>();
    HeldBackend backend;
    e.m.result->backend = &backend;
    e.Show();
    // Everything the match earned is saved as the card shows it, before any advert; nothing
    // keeps the player on the card meanwhile.
    ASSERT_EQ(backend.saves.size(), 1u);
    EXPECT_FALSE(e.m.global->isProgress);
    const RewardBackend::Entries& entries = backend.saves[0].entries;
    const std::vector<std::string> keys{"ListScoreTrack", "levelPlayer", "expPlayerCurr", "expPlayerMax",
                                        "songID"};
    ASSERT_EQ(entries.size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(entries[i].first, keys[i]);
    EXPECT_EQ(entries[0].second, e.m.tracks->GetListScoresTrack());
    EXPECT_EQ(entries[1].second, "1");
    EXPECT_EQ(entries[2].second, "86");
    EXPECT_EQ(entries[3].second, "100");
    EXPECT_EQ(entries[4].second, "0");
    EXPECT_EQ(backend.saves[0].rank, 130);
    EXPECT_EQ(backend.saves[0].coins, 75);  // the coins that were shown

    e.m.Run(1);
    EXPECT_EQ(adverts->interstitials + adverts->videos, 0);
    backend.progressDelivered = true;
    e.m.Run(1);
    EXPECT_EQ(adverts->interstitials + adverts->videos, 1);
    backend.allDelivered = true;
    e.m.Run(1);
    EXPECT_EQ(adverts->interstitials + adverts->videos, 1);  // once per showing
    EXPECT_EQ(backend.saves.size(), 1u);
}

// A backend that does not answer is no error of the player's: the card marks the rewards as
// saved, shows no report, and the mark goes once they arrive.
TEST(ResultS, WhileTheBackendDoesNotAnswerTheCardSaysSavedWillSync) {
    Ended e(0, true, {}, 10);
    auto* adverts = e.m.engine.AddSystem<CountingAdvert>();
    HeldBackend backend;
    backend.waiting = true;
    e.m.result->backend = &backend;
    ASSERT_NE(e.m.result->syncMark, nullptr);
    Log::Capture capture;
    e.Show();
    e.m.Run(2);
    EXPECT_TRUE(e.m.result->syncMark->ActiveInHierarchy());
    EXPECT_EQ(e.m.result->syncMark->GetInChildren<Text>()->text, "saved, will sync");
    EXPECT_EQ(adverts->interstitials + adverts->videos, 0);
    for (const auto& entry : capture.Entries())
        EXPECT_LT(entry.level, LogLevel::Warn) << "no report for a backend that is away: " << entry.message;

    backend.waiting = false;
    backend.progressDelivered = backend.allDelivered = true;
    e.m.Run(0.5);
    EXPECT_FALSE(e.m.result->syncMark->ActiveSelf());
    EXPECT_EQ(adverts->interstitials + adverts->videos, 1);
}

TEST(ResultS, ARewardThatCannotBeSavedOnTheDeviceIsSaidPlainly) {
    Ended e(0, true, {}, 10);
    HeldBackend backend;
    backend.saveWorks = false;
    e.m.result->backend = &backend;
    std::string shown;
    ResultS::showInfo = [&](const std::string& text) { shown = text; };
    e.Show();
    ResultS::showInfo = nullptr;
    EXPECT_NE(shown.find("could not be saved on this device"), std::string::npos) << shown;
    EXPECT_FALSE(e.m.result->syncMark->ActiveSelf());
}

// Nothing the player earned waits on the buttons any more: both leave at once, delivered or not.
TEST(ResultS, HomeAndRestartLeaveAtOnceWhateverTheDelivery) {
    for (int button : {0, 1}) {
        SCOPED_TRACE(button);
        Ended e(1, true, {10, 5, 3, 2, 4, 1}, 10);
        e.m.engine.RegisterScene("GameS", [](Engine&) {});
        e.m.engine.RegisterScene("MenuS", [](Engine&) {});
        HeldBackend backend;
        backend.waiting = true;
        e.m.result->backend = &backend;
        e.Show();
        e.m.Frame();
        Button* b = button == 0 ? e.m.result->homeBtn : e.m.result->restartBtn;
        EXPECT_TRUE(b->IsPressable());
        ASSERT_TRUE(b->Press());
        e.m.Frame();
        EXPECT_EQ(e.m.engine.ActiveScene(), button == 0 ? "MenuS" : "GameS");
        EXPECT_EQ(backend.saves.size(), 1u);  // leaving saves nothing more
    }
}

TEST(ResultS, WithoutABackendHomeLeavesAtOnceAndNothingIsUploaded) {
    Ended e(0, false, {}, 10);
    e.m.engine.RegisterScene("MenuS", [](Engine&) {});
    e.Show();
    EXPECT_FALSE(e.m.global->isProgress);
    // A touch on home, handled in the next frame as the player's would be; the scene changes at
    // that frame's end.
    const Vec2 home = RectLayout::Of(*e.m.result->homeBtn->node).CanvasCenter();
    InputSystem::Of(e.m.engine)->QueuePointerDown(home.x, home.y, e.m.engine.time.unscaledTime);
    e.m.Frame();
    EXPECT_EQ(e.m.engine.ActiveScene(), "MenuS");
    // The old scene's controller must clear its global pointer when it is destroyed, or later code
    // would reach a dead object.
    EXPECT_EQ(GameM::Instance, nullptr);
}

TEST(ResultS, ATwoPlayerMatchHidesRestart) {
    for (int modeGame : {0, 1}) {
        Ended e(0, true, {}, 10);
        // Set before Show, which decides from it whether restart is offered.
        e.m.global->modeGame = modeGame;
        e.Show();
        EXPECT_EQ(e.m.result->restartBtn->node->ActiveSelf(), modeGame == 0);
        EXPECT_TRUE(e.m.result->homeBtn->node->ActiveSelf());
    }
}

TEST(ResultS, OneAdvertInTenIsAVideo) {
    Ended e(0, true, {}, 10);
    auto* adverts = e.m.engine.AddSystem<CountingAdvert>();
    e.Show();
    for (int i = 0; i < 2000; ++i) e.m.result->randAds();
    // Show itself adds none here, because without a backend there is no upload chain to end in an
    // advert; the total comes from the loop alone.
    EXPECT_EQ(adverts->interstitials + adverts->videos, 2000);
    EXPECT_GT(adverts->videos, 140);  // 200 expected; 4 standard deviations either side
    EXPECT_LT(adverts->videos, 260);
}

TEST(ResultS, APanelBuiltActiveAwardsNothingUntilTheMatchShowsIt) {
    MatchRig m(0, 60);
    m.result->node->SetActive(true);  // before the match has been set up
    // Being active is not enough to award anything; the awards wait for ShowResultS, so building
    // the panel visible cannot pay out early.
    EXPECT_EQ(m.result->showCount, 0);
    EXPECT_EQ(m.global->totCoin, 0);
}

}  // namespace
}  // namespace bs
