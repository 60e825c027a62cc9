#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "GameMTestRig.h"
#include "engine/core/Log.h"
#include "match/ContinueS.h"
#include "match/MissPipsS.h"
#include "match/PauseS.h"
#include "online/OfflineRoomService.h"

namespace bs {
namespace {

using matchtest::MatchRig;

constexpr int kEasy = 0, kNormal = 1, kHard = 2;

TEST(GameMJudgement, TheDistanceTableAtItsBoundariesWithAndWithoutAWrongArrow) {
    struct Case {
        float d;
        int wrongAt;  // -1: every arrow right
        int valID;
        int score;  // c x combo 1 x ignoreCount 3 x factor
    };
    const std::vector<Case> cases{
        {0, -1, 0, 45},
        {15, -1, 0, 45},
        {-15, -1, 0, 45},
        {15.5f, -1, 1, 36},
        {30, -1, 1, 36},
        {30.5f, -1, 2, 27},
        {50, -1, 2, 27},
        {50.5f, -1, 3, 18},
        {60, -1, 3, 18},
        {-60, -1, 3, 18},
        {60.01f, -1, 4, 0},
        {200, -1, 4, 0},
        // One wrong arrow of three: every distance up to 60 is Cool, with two correct arrows.
        {0, 1, 3, 12},
        {15, 0, 3, 12},
        {30, 2, 3, 12},
        {50, 1, 3, 12},
        {60, 1, 3, 12},
        {60.01f, 1, 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "d " << c.d << " wrong " << c.wrongAt);
        MatchRig m(kNormal, 60);
        m.RunUntilPlay();
        ASSERT_TRUE(m.game->isStart);
        ASSERT_EQ(m.qs->maxQIcurr, 3);
        m.EnterArrows(c.wrongAt);
        m.Beat(c.d);
        EXPECT_EQ(m.game->valID, c.valID);
        EXPECT_EQ(m.game->score, c.score);
        const int counts[5] = {m.game->perfectCount, m.game->greatCount, m.game->goodCount, m.game->coolCount,
                               m.game->missCount};
        for (int k = 0; k < 5; ++k) EXPECT_EQ(counts[k], k == c.valID ? 1 : 0) << k;
        EXPECT_EQ(m.game->combo, c.valID == 4 ? 0 : 1);
        EXPECT_EQ(m.game->ignoreCount, 3);
        EXPECT_EQ(m.game->failCount, 0);
        EXPECT_TRUE(m.value->rectT->ActiveSelf());  // the label shows the judgement
        EXPECT_EQ(m.qs->currNote, 0);               // and a new sequence starts
    }
}

TEST(GameMJudgement, ScoreGrowsWithCorrectArrowsComboAndTheSweepFactor) {
    MatchRig m(kNormal, 60);
    m.RunUntilPlay();
    // Three correct arrows of three, d = 10, a new combo, ignoreCount 4: Perfect, + 60.
    m.game->ignoreCount = 4;
    m.EnterArrows();
    m.Beat(10);
    EXPECT_EQ(m.game->valID, 0);
    EXPECT_EQ(m.game->score, 60);
    EXPECT_EQ(m.game->ignoreCount, 3);  // reset to the limit after the judgement

    // The next Perfect: combo 2, factor 3: 3 x 2 x 3 x 5.
    m.EnterArrows();
    m.Beat(-3);
    EXPECT_EQ(m.game->score, 60 + 90);
    EXPECT_EQ(m.game->combo, 2);

    // A Cool with no correct arrow adds nothing but still raises the combo and the experience.
    MatchRig z(kNormal, 60);
    z.RunUntilPlay();
    for (int k = 0; k < 3; ++k) z.EnterArrows(0, 1);  // each one wrong
    ASSERT_EQ(z.qs->GetCorrectNote(), 0);
    z.Beat(5);
    EXPECT_EQ(z.game->valID, 3);
    EXPECT_EQ(z.game->score, 0);
    EXPECT_EQ(z.game->combo, 1);
    EXPECT_EQ(z.game->exp, 1);
}

TEST(GameMJudgement, ABeatBeforeEveryArrowIsEnteredIsAFail) {
    for (int entered : {0, 2}) {
        SCOPED_TRACE(entered);
        MatchRig m(kNormal, 60);
        m.RunUntilPlay();
        m.EnterArrows();
        m.Beat(0);  // a Perfect first: valID 0, combo 1, exp 1
        m.game->score = 3;
        m.EnterArrows(-1, entered);
        m.Beat(0);  // on the target, but the sequence is not complete
        EXPECT_EQ(m.game->failCount, 1);
        EXPECT_EQ(m.game->score, 0);  // 3 - 25, floored
        EXPECT_EQ(m.game->valID, 0);  // a Fail has no judgement of its own
        EXPECT_EQ(m.game->perfectCount, 1);
        EXPECT_EQ(m.game->missCount, 0);
        EXPECT_EQ(m.game->miss, 3);  // one allowed miss used
        EXPECT_EQ(m.game->combo, 0);
        EXPECT_EQ(m.game->exp, 0);     // two steps down, floored
        EXPECT_EQ(m.qs->currNote, 0);  // a new sequence
        m.Run(0.6);                    // the Perfect's label has run out; no new one shows
        EXPECT_FALSE(m.value->rectT->ActiveSelf());
    }
}

TEST(GameMExperience, LevelsRiseEveryThirdStepAndFallBackToAFloorOfOne) {
    MatchRig m(kEasy, 60);
    m.RunUntilPlay();
    CharaS* dancer = m.game->charaS;
    ASSERT_NE(dancer, nullptr);
    for (int i = 0; i < 2; ++i) {
        m.EnterArrows();
        m.Beat(0);
    }
    ASSERT_EQ(m.game->exp, 2);
    ASSERT_EQ(m.game->lvl, 1);
    EXPECT_FALSE(dancer->partLvlUp->IsPlaying());

    // From exp 2 at level 1 a Perfect gives exp 3, level 2, one more arrow from the next start.
    m.EnterArrows();
    m.Beat(0);
    EXPECT_EQ(m.game->exp, 3);
    EXPECT_EQ(m.game->lvl, 2);
    EXPECT_EQ(m.lvl->lvlT[0]->text, "LV. 2");
    EXPECT_EQ(m.qs->maxQIcurr, 2);
    EXPECT_TRUE(dancer->partLvlUp->IsPlaying());

    // A Miss: exp 1, still level 2. A second Miss: exp 0, level 1, the length back to 1.
    m.EnterArrows();
    m.Beat(100);
    EXPECT_EQ(m.game->exp, 1);
    EXPECT_EQ(m.game->lvl, 2);
    m.EnterArrows();
    m.Beat(100);
    EXPECT_EQ(m.game->exp, 0);
    EXPECT_EQ(m.game->lvl, 1);
    EXPECT_EQ(m.lvl->lvlT[0]->text, "LV. 1");
    EXPECT_EQ(m.qs->maxQIcurr, 1);
}

TEST(GameMExperience, OneStepDownFollowsTheMultiplesOfThree) {
    struct Case {
        int exp, lvl, expAfter, lvlAfter;
    };
    const std::vector<Case> cases{
        {3, 2, 2, 2}, {4, 2, 3, 1}, {1, 2, 0, 1}, {0, 1, 0, 1}, {7, 3, 6, 2}, {1, 1, 0, 1},
    };
    MatchRig m(kNormal, 60);
    m.Frame();
    for (const Case& c : cases) {
        m.game->exp = c.exp;
        m.game->lvl = c.lvl;
        m.game->DecreaseExp();
        EXPECT_EQ(m.game->exp, c.expAfter) << c.exp << " at " << c.lvl;
        EXPECT_EQ(m.game->lvl, c.lvlAfter) << c.exp << " at " << c.lvl;
    }
}

TEST(GameMAllowance, TheLastAllowedMissEndsTheMatchByDifficulty) {
    struct Case {
        int difficulty, allowed;
    };
    for (const Case c : {Case{kEasy, 5}, Case{kNormal, 4}, Case{kHard, 3}, Case{9, 3}}) {
        SCOPED_TRACE(c.difficulty);
        MatchRig m(c.difficulty, 60);
        m.RunUntilPlay();
        EXPECT_EQ(m.game->miss, c.allowed);
        for (int i = 1; i <= c.allowed; ++i) {
            m.EnterArrows();
            m.Beat(80);
            // The last one opens the continue offer; no ends the match.
            EXPECT_EQ(m.game->IsOfferingContinue(), i == c.allowed) << "miss " << i;
            EXPECT_FALSE(m.game->isFinish) << "miss " << i;
        }
        m.game->continueS->NBtn->Press();
        EXPECT_TRUE(m.game->isFinish);
        EXPECT_EQ(m.game->miss, 0);
        EXPECT_EQ(m.game->missCount, c.allowed);
        EXPECT_EQ(m.global->scoreFinal, m.game->score);
        EXPECT_FALSE(m.ui->IsPointerMoving());
        EXPECT_FALSE(m.ui->lPanel->ActiveSelf());

        // Presses after the end change nothing.
        m.Beat(0);
        m.game->ConfirmSeqNote(0);
        m.game->CheckIgnorePointer();
        EXPECT_EQ(m.game->miss, 0);
        EXPECT_EQ(m.game->perfectCount, 0);
        EXPECT_EQ(m.qs->currNote, 0);

        m.Run(1.9);
        EXPECT_FALSE(m.result->node->ActiveSelf());
        m.Run(0.2);
        EXPECT_TRUE(m.result->node->ActiveSelf());
        EXPECT_EQ(m.result->showCount, 1);
    }
}

// Track times at which the allowance dropped, playing no beat at all.
std::vector<double> MissTimesWithoutPresses(MatchRig& m, int drops) {
    std::vector<double> times;
    int last = m.game->miss;
    for (int i = 0; i < 60 * 40 && static_cast<int>(times.size()) < drops; ++i) {
        m.Frame();
        if (m.game->miss != last) {
            times.push_back(m.TrackTime());
            last = m.game->miss;
        }
    }
    return times;
}

TEST(GameMSweeps, SweepsWithoutABeatCountAMissAfterTheLimitAndTheFirstSequenceAllowsThree) {
    struct Case {
        int difficulty, limit;
    };
    for (const Case c : {Case{kEasy, 4}, Case{kNormal, 3}, Case{kHard, 4}}) {
        SCOPED_TRACE(c.difficulty);
        MatchRig m(c.difficulty, 60);
        m.RunUntilPlay();
        ASSERT_EQ(m.game->ignoreCount, 3);
        const int allowed = m.game->miss;
        // Play begins at 5.5 s; sweeps end every 1.5 s from the track's start (6.0, 7.5, 9.0, ...).
        const std::vector<double> times = MissTimesWithoutPresses(m, 2);
        ASSERT_EQ(times.size(), 2u);
        EXPECT_NEAR(times[0], 9.0, 1.0 / 60 + 1e-6);
        EXPECT_NEAR(times[1], 9.0 + 1.5 * c.limit, 1.0 / 60 + 1e-6);
        EXPECT_EQ(m.game->miss, allowed - 2);
        // A timeout shows no label, keeps the score and the miss count, and costs no judgement.
        EXPECT_EQ(m.game->missCount, 0);
        EXPECT_EQ(m.game->score, 0);
        EXPECT_FALSE(m.value->rectT->ActiveSelf());
    }
}

TEST(GameMSweeps, ABeatResetsTheSweepsAllowed) {
    MatchRig m(kNormal, 60);
    m.RunUntilPlay();
    m.Run(7.6 - m.TrackTime());  // two sweeps gone: 6.0 and 7.5
    EXPECT_EQ(m.game->ignoreCount, 1);
    m.EnterArrows();
    m.Beat(0);
    EXPECT_EQ(m.game->score, 3 * 1 * 1 * 5);  // the factor is what was left
    EXPECT_EQ(m.game->ignoreCount, 3);
    const std::vector<double> times = MissTimesWithoutPresses(m, 1);
    ASSERT_EQ(times.size(), 1u);
    EXPECT_NEAR(times[0], 12.0, 1.0 / 60 + 1e-6);  // three more sweeps: 9.0, 10.5, 12.0
}

TEST(GameMSweeps, ASweepEndingWithTheTrackIsNotCounted) {
    // 12 s is a whole number of sweeps: the last one ends with the track, when the match is
    // already over. (A rig that made the HUD before the controller counted it.)
    MatchRig m(kEasy, 12);
    m.RunUntilPlay();
    m.game->ignoreCount = m.game->ignoreCountLimit = 1000;
    while (!m.game->isFinish && m.TrackTime() < 13) m.Frame();
    ASSERT_TRUE(m.game->isFinish);
    EXPECT_EQ(1000 - m.game->ignoreCount, 4);  // 6.0, 7.5, 9.0 and 10.5
    EXPECT_EQ(m.game->miss, 5);
}

// A beat press on the device at a track time, handled by the frame after it.
void PressBeatOnTheDevice(MatchRig& m, double trackTime) {
    while (m.TrackTime() + 1.0 / 60 < trackTime) m.Frame();
    InputSystem::Ensure(m.engine).QueueKeyDown("Space",
                                               m.engine.time.unscaledTime + trackTime - m.TrackTime());
    m.Frame();
}

TEST(GameMSweeps, AnOffsetThatMovesAPressAcrossASweepsEndSettlesThatEndOnceInJudgedOrder) {
    // Normal difficulty: the first sequence allows three sweeps; 6.0 and 7.5 leave one. The
    // target is at x 100, which the pointer passes 1.0 s into each sweep.
    struct Case {
        float offsetMs;
        double pressAt;  // on the device
        int missLeft, ignoreLeft;
    };
    const Case cases[] = {
        // Judged at 8.9, before the end at 9.0 that the frames have passed: a Miss (d 160),
        // then the end lowers the fresh factor. Settled in frame order it was a timeout first,
        // then a Fail on the new sequence: two misses.
        {-200, 9.1, 3, 2},
        // Judged at 7.6, after the end at 7.5 that the frames have not reached: the end first,
        // then a Miss (d 360); the frames must not settle 7.5 again (then 9.0 lowers the factor).
        {200, 7.4, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offsetMs);
        MatchRig m(kNormal, 60);
        m.ui->inputOffsetMs = c.offsetMs;
        m.RunUntilPlay();
        m.Run(6.1 - m.TrackTime());
        m.EnterArrows();
        PressBeatOnTheDevice(m, c.pressAt);
        m.Run(9.4 - m.TrackTime());
        EXPECT_EQ(m.game->missCount, 1);
        EXPECT_EQ(m.game->failCount, 0);
        EXPECT_EQ(m.game->miss, c.missLeft);
        EXPECT_EQ(m.game->ignoreCount, c.ignoreLeft);
    }
}

TEST(GameMStart, PressesDuringTheReadyGoCountdownDoNothing) {
    MatchRig m(kEasy, 60);
    for (double at : {1.0, 2.5, 4.0, 5.3}) {  // the lead, "Ready!", "Go!!", the end of "Go!!"
        m.Run(at - m.engine.time.time);
        ASSERT_FALSE(m.game->isStart) << at;
        m.ui->ClickLeft();
        m.ui->ClickBeat();
        m.game->ConfirmSeqNote(1);
        m.game->CheckBeat(m.TargetX(), m.TargetX());
        if (at < 1.5)
            EXPECT_EQ(m.ready->rectCont->scale.x, 0) << "nothing shows during the lead";
        else
            EXPECT_EQ(m.ready->teks[0]->text, at < 3.5 ? "Ready!" : "Go!!") << at;
    }
    EXPECT_EQ(m.game->score, 0);
    EXPECT_EQ(m.game->failCount, 0);
    EXPECT_EQ(m.game->perfectCount, 0);
    EXPECT_EQ(m.qs->currNote, 0);
    m.RunUntilPlay();
    EXPECT_NEAR(m.engine.time.time, 5.5, 1.0 / 60 + 1e-6);
    // Three sweeps ended during the countdown (1.5, 3.0, 4.5); none of them counted.
    EXPECT_EQ(m.game->ignoreCount, 3);
    EXPECT_EQ(m.game->miss, 5);
    EXPECT_TRUE(m.ui->lPanel->ActiveSelf());
    EXPECT_FALSE(m.ready->node->ActiveSelf());
    EXPECT_TRUE(m.qs->Cell(0)->node->ActiveSelf());  // the first sequence is shown
}

TEST(GameMEnd, TheTrackPlayingThroughWinsOnceAndTheResultShowsTwoSecondsLater) {
    MatchRig m(kEasy, 12);
    m.RunUntilPlay();
    m.EnterArrows();
    m.Beat(0);
    const int score = m.game->score;
    ASSERT_GT(score, 0);
    EXPECT_FLOAT_EQ(m.game->playTimeMax, 12.0f);
    while (!m.game->isFinish && m.TrackTime() < 13) m.Frame();
    ASSERT_TRUE(m.game->isFinish);
    EXPECT_NEAR(m.TrackTime(), 12.0, 1e-3);
    EXPECT_FLOAT_EQ(m.game->playTimeCurr, 12.0f);
    EXPECT_FLOAT_EQ(m.ui->timerBarImg->fillAmount, 1.0f);
    EXPECT_GT(m.game->miss, 0);  // won: the sweeps cost a miss (at 9 s) but left some
    EXPECT_EQ(m.global->scoreFinal, score);
    EXPECT_FALSE(m.ui->IsPointerMoving());
    EXPECT_FALSE(m.ui->lPanel->ActiveSelf());
    EXPECT_TRUE(m.song->IsFading());

    const int missLeft = m.game->miss;
    m.Run(1.9);
    EXPECT_FALSE(m.result->node->ActiveSelf());
    m.Run(0.2);
    EXPECT_TRUE(m.result->node->ActiveSelf());
    m.Run(10);
    EXPECT_EQ(m.result->showCount, 1);
    EXPECT_EQ(m.game->miss, missLeft);
    EXPECT_FLOAT_EQ(m.ui->timerBarImg->fillAmount, 1.0f);
}

TEST(GameMEnd, ALossByMissesIsNotFollowedByAWinWhenTheTrackEnds) {
    MatchRig m(kHard, 10);
    m.RunUntilPlay();
    for (int i = 0; i < 3; ++i) m.Beat(0);  // three Fails: no arrows entered
    m.game->DeclineContinue();
    ASSERT_TRUE(m.game->isFinish);
    EXPECT_EQ(m.game->miss, 0);
    EXPECT_EQ(m.game->failCount, 3);
    m.Run(8);  // past the end of the track
    EXPECT_EQ(m.game->miss, 0);
    EXPECT_EQ(m.result->showCount, 1);
    EXPECT_EQ(m.result->statusT->text, "LOSE");
}

TEST(GameMDancer, TheComboEffectStartsAtThreeOnlyAndStopsAtTheNextCountedMiss) {
    MatchRig m(kNormal, 60);
    m.RunUntilPlay();
    ParticleEffect* fx = m.game->charaS->partCombo;
    for (int combo = 1; combo <= 3; ++combo) {
        EXPECT_FALSE(fx->IsPlaying()) << combo;
        m.EnterArrows();
        m.Beat(0);
    }
    EXPECT_EQ(m.game->combo, 3);
    EXPECT_TRUE(fx->IsPlaying());
    fx->Stop();
    m.EnterArrows();
    m.Beat(0);
    EXPECT_EQ(m.game->combo, 4);
    EXPECT_FALSE(fx->IsPlaying());  // not started again at 4
    fx->Play();
    m.EnterArrows();
    m.Beat(100);
    EXPECT_FALSE(fx->IsPlaying());  // the miss stops it
    EXPECT_EQ(m.game->combo, 0);
    EXPECT_FALSE(m.combo->rectT->ActiveSelf());
}

TEST(GameMStart, ASoloSceneStartSetsUpTheHudTheMatchTheDancerAndTheArrows) {
    Log::Capture capture;
    MatchRig m(kHard, 30);
    RoomService::Of(m.engine).SetAutomaticallySyncScene(true);
    m.global->isProgress = true;
    m.Frame();
    EXPECT_TRUE(capture.HasMessage("isOffline: true, isconnect: false"));
    EXPECT_FALSE(RoomService::Of(m.engine).AutomaticallySyncScene());
    EXPECT_FALSE(m.global->isProgress);
    EXPECT_EQ(GameM::Instance, m.game);
    EXPECT_TRUE(m.game->isInit);
    EXPECT_FALSE(m.game->isStart);
    EXPECT_FLOAT_EQ(m.game->playTimeMax, 30.0f);
    EXPECT_TRUE(m.song->audioBgmPlay->IsPlaying());
    EXPECT_EQ(m.game->ignoreCountLimit, 4);
    EXPECT_EQ(m.game->ignoreCount, 3);
    EXPECT_EQ(m.lvl->lvlT[0]->text, "LV. 1");
    EXPECT_TRUE(m.ui->tPanel->ActiveSelf());
    EXPECT_FALSE(m.ui->lPanel->ActiveSelf());
    EXPECT_TRUE(m.ready->node->ActiveSelf());
    EXPECT_EQ(m.qs->CellCount(), 15);

    ASSERT_NE(m.game->charaS, nullptr);
    EXPECT_EQ(m.game->charaS->node->position, m.charaPos->position);  // solo: not shifted
    EXPECT_EQ(m.ctg->members[0].target, m.game->charaS->GetTransFollow());
    EXPECT_EQ(m.ctg->members[1].target, nullptr);
}

// A room service that reports a live connection: the two-player branch.
class ConnectedRoom : public OfflineRoomService {
public:
    using OfflineRoomService::OfflineRoomService;
    bool IsConnected() const override { return true; }
};

// A two-player match in play: a live room, and the set-up the end of the pre-match countdown runs.
void PlayTwoPlayerMatch(MatchRig& m) {
    auto* room = m.engine.AddSystem<ConnectedRoom>(m.engine);
    room->SetOfflineMode(false);
    m.Frame();
    m.ui->Init();
    m.game->Init();
    m.qs->InitQ();
    m.RunUntilPlay();
}

// A track whose music cannot be read is refused when its match starts: nothing is played, won
// or rewarded, and the player goes back to the menu told why.
TEST(GameMStart, ATrackThatCannotBeReadIsRefusedAndTheMenuComesBack) {
    MatchRig m(kNormal, 30);
    m.song->audioClips = {nullptr};
    m.song->clipFiles = {"/nonexistent/track0.wav"};
    std::vector<std::string> shown;
    GameM::showInfo = [&shown](const std::string& text) { shown.push_back(text); };
    m.engine.RegisterScene("MenuS", [](Engine&) {});
    m.Frame();
    m.Frame();
    GameM::showInfo = nullptr;
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].rfind("This track cannot be played: ", 0), 0u) << shown[0];
    EXPECT_NE(shown[0].find("/nonexistent/track0.wav"), std::string::npos) << shown[0];
    EXPECT_EQ(m.engine.ActiveScene(), "MenuS");
}

TEST(GameMStart, AConnectedRoomDoesNotStartASoloMatch) {
    MatchRig m(kNormal, 30);
    auto* room = m.engine.AddSystem<ConnectedRoom>(m.engine);
    room->SetOfflineMode(false);
    m.Frame();
    EXPECT_FALSE(m.game->isInit);
    EXPECT_FALSE(m.ui->tPanel->ActiveSelf());
    EXPECT_FALSE(m.ready->node->ActiveSelf());
    EXPECT_EQ(m.game->charaS, nullptr);
}

TEST(GameMLeaving, HomeGoesToTheMenuOrANewMatchAndLeavesATwoPlayerRoom) {
    struct Listener : RoomCallbacks {
        int left = 0;
        void OnLeftRoom() override { ++left; }
    };
    struct Case {
        bool menuExists;
        int modeGame;
        bool restart;
        const char* scene;
    };
    for (const Case c : {Case{false, 0, false, "GameS"}, Case{true, 0, false, "MenuS"},
                         Case{true, 1, false, "MenuS"}, Case{true, 0, true, "GameS"}}) {
        SCOPED_TRACE(c.scene);
        MatchRig m(kNormal, 30);
        Listener listener;
        RoomService::Of(m.engine).AddCallbackTarget(&listener);
        m.engine.RegisterScene("GameS", [](Engine&) {});
        if (c.menuExists) m.engine.RegisterScene("MenuS", [](Engine&) {});
        m.Frame();
        m.global->modeGame = c.modeGame;
        c.restart ? m.game->RestartGame() : m.game->BackToHome();
        m.Frame();
        EXPECT_EQ(m.engine.ActiveScene(), c.scene);
        EXPECT_EQ(GameM::Instance, nullptr);  // the match scene is gone
        EXPECT_EQ(listener.left, c.modeGame);
        RoomService::Of(m.engine).RemoveCallbackTarget(&listener);
    }
}

void PressKey(MatchRig& m, const char* key) {
    InputSystem::Ensure(m.engine).QueueKeyDown(key, m.engine.time.unscaledTime);
    m.Frame();
}

int Judged(const GameM& g) {
    return g.perfectCount + g.greatCount + g.goodCount + g.coolCount + g.missCount + g.failCount;
}

TEST(GameMPause, TheBackKeyStopsTheTrackAndTheResumeCountsInToThePointerInPhaseWithTheMusic) {
    MatchRig m(kNormal, 60);
    m.RunUntilPlay();
    m.Run(8.2 - m.TrackTime());
    PressKey(m, "Escape");
    ASSERT_TRUE(m.game->IsPaused());
    EXPECT_TRUE(m.game->pauseS->IsPauseShown());
    const double at = m.TrackTime();
    const float x = m.ui->icPointer->anchoredPosition.x;
    const int ignore = m.game->ignoreCount, miss = m.game->miss;
    // Five seconds of pause: the clock, the pointer and the sweeps stand; presses do nothing.
    m.Run(5);
    EXPECT_DOUBLE_EQ(m.TrackTime(), at);
    EXPECT_EQ(m.ui->icPointer->anchoredPosition.x, x);
    PressKey(m, "Space");
    // Even a press the offset puts past the next sweep's end (9.0) settles nothing.
    m.ui->inputOffsetMs = 900;
    m.ui->ClickBeat();
    m.ui->inputOffsetMs = 0;
    EXPECT_EQ(Judged(*m.game), 0);
    EXPECT_EQ(m.game->ignoreCount, ignore);
    EXPECT_EQ(m.game->miss, miss);

    m.game->pauseS->resumeBtn->Press();
    EXPECT_FALSE(m.game->pauseS->IsPauseShown());
    ASSERT_TRUE(m.game->IsCountingIn());
    // The count-in: 3, 2, 1 while the pointer sweeps up to where it stopped; the music waits.
    m.Run(1.0);
    EXPECT_DOUBLE_EQ(m.TrackTime(), at);
    EXPECT_EQ(m.game->pauseS->countT[0]->text, "2");
    EXPECT_EQ(m.ui->icPointer->anchoredPosition.x, UIS::PointerXAt(m.game->PausedPointerTime()));
    EXPECT_NEAR(m.game->PausedPointerTime(), at - (GameM::countInStepSeconds * GameM::countInSteps - 1.0),
                0.02);
    while (m.game->IsPaused()) m.Frame();
    // On: the track runs from where it stood and the pointer is where the track clock puts it.
    for (int i = 0; i < 40; ++i) {
        m.Frame();
        ASSERT_EQ(m.ui->icPointer->anchoredPosition.x, UIS::PointerXAt(m.TrackTime())) << i;
    }
    EXPECT_NEAR(m.TrackTime(), at + 40.0 / 60, 2.0 / 60);
    EXPECT_EQ(m.game->ignoreCount, ignore);  // no sweep ended in the pause
}

TEST(GameMPause, LosingTheFocusPausesASoloMatchAndBackDuringTheCountInReturnsToThePanel) {
    MatchRig m(kNormal, 60);
    m.RunUntilPlay();
    InputSystem::Ensure(m.engine).QueueFocusLost(m.engine.time.unscaledTime);
    m.Frame();
    ASSERT_TRUE(m.game->IsPaused());
    m.game->Resume();
    m.Run(0.5);
    PressKey(m, "Escape");
    EXPECT_TRUE(m.game->IsPaused());
    EXPECT_FALSE(m.game->IsCountingIn());
    EXPECT_TRUE(m.game->pauseS->IsPauseShown());
    PressKey(m, "Escape");  // back on the panel resumes
    EXPECT_TRUE(m.game->IsCountingIn());
}

TEST(GameMPause, NothingPausesBeforePlayOrAfterTheEnd) {
    MatchRig m(kNormal, 8);
    m.Run(2);
    PressKey(m, "Escape");
    EXPECT_FALSE(m.game->IsPaused());
    while (!m.game->isFinish) m.Frame();
    PressKey(m, "Escape");
    EXPECT_FALSE(m.game->IsPaused());
}

TEST(GameMPause, ATwoPlayerMatchNeverPausesAndTheBackKeyAsksWhetherToLeave) {
    MatchRig m(kNormal, 60);
    PlayTwoPlayerMatch(m);
    const double before = m.TrackTime();
    InputSystem::Ensure(m.engine).QueueFocusLost(m.engine.time.unscaledTime);
    m.Frame();
    PressKey(m, "Escape");
    EXPECT_FALSE(m.game->IsPaused());
    EXPECT_TRUE(m.game->pauseS->IsLeaveShown());
    EXPECT_FALSE(m.game->pauseS->IsPauseShown());
    m.Run(1);
    EXPECT_NEAR(m.TrackTime(), before + 1 + 2.0 / 60, 1.0 / 60 + 1e-6);
    m.game->pauseS->leaveNoBtn->Press();
    EXPECT_FALSE(m.game->pauseS->IsLeaveShown());
    EXPECT_FALSE(m.game->isFinish);
}

TEST(GameMEnd, ATwoPlayerMatchLostByMissesEndsWithoutTheContinueOffer) {
    MatchRig m(kHard, 60);
    PlayTwoPlayerMatch(m);
    for (int i = 0; i < 3; ++i) m.Beat(0);
    EXPECT_TRUE(m.game->isFinish);
    EXPECT_FALSE(m.game->IsOfferingContinue());
    EXPECT_FALSE(m.game->continueS->node->ActiveSelf());
    m.Run(GameM::resultDelay + 0.1);
    EXPECT_TRUE(m.result->node->ActiveSelf());
}

TEST(GameMMisses, ThePipsShowTheAllowanceAndEmptyAsMissesAreCounted) {
    struct Case {
        int difficulty, allowed;
    };
    for (const Case c : {Case{kEasy, 5}, Case{kNormal, 4}, Case{kHard, 3}}) {
        SCOPED_TRACE(c.difficulty);
        MatchRig m(c.difficulty, 60);
        m.RunUntilPlay();
        MissPipsS* pips = m.ui->missPipsS;
        ASSERT_NE(pips, nullptr);
        EXPECT_EQ(pips->Allowed(), c.allowed);
        EXPECT_EQ(pips->Left(), c.allowed);
        int shown = 0;
        for (Image* p : pips->pips) shown += p->node->ActiveSelf() ? 1 : 0;
        EXPECT_EQ(shown, c.allowed);
        m.Beat(0);  // a Fail: no arrows entered
        EXPECT_EQ(pips->Left(), c.allowed - 1);
        EXPECT_EQ(pips->pips[c.allowed - 1]->color, pips->flashColor);  // the used pip flashes...
        m.Run(1);
        EXPECT_EQ(pips->pips[c.allowed - 1]->color, pips->emptyColor);  // ...and settles empty
        EXPECT_EQ(pips->pips[0]->color, pips->fullColor);
    }
}

}  // namespace
}  // namespace bs
