#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "match/MatchScore.h"

namespace bs {
namespace {

constexpr int kEasy = 0, kNormal = 1, kHard = 2;

MatchScore AtDifficulty(int difficulty) {
    MatchScore s;
    s.SetLimits(difficulty);
    return s;
}

int Count(const MatchScore& s, Judgement j) {
    const int counts[] = {s.perfectCount, s.greatCount, s.goodCount, s.coolCount, s.missCount, s.failCount};
    return counts[static_cast<int>(j)];
}

TEST(MatchScoreJudge, TheDistanceWindowsAtTheirEdgesWithAndWithoutAWrongArrow) {
    struct Case {
        float d;
        bool allCorrect;
        Judgement expected;
    };
    const float above = 1e-3f;
    const std::vector<Case> cases{
        {0, true, Judgement::Perfect},
        {15, true, Judgement::Perfect},
        {15 + above, true, Judgement::Great},
        {30, true, Judgement::Great},
        {30 + above, true, Judgement::Good},
        {50, true, Judgement::Good},
        {50 + above, true, Judgement::Cool},
        {60, true, Judgement::Cool},
        {60 + above, true, Judgement::Miss},
        {1000, true, Judgement::Miss},
        // A wrong arrow: Cool at every distance up to 60, a Miss beyond.
        {0, false, Judgement::Cool},
        {15, false, Judgement::Cool},
        {30 + above, false, Judgement::Cool},
        {60, false, Judgement::Cool},
        {60 + above, false, Judgement::Miss},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MatchScore::Judge(c.d, c.allCorrect), c.expected)
            << "d " << c.d << " correct " << c.allCorrect;
    }
}

TEST(MatchScoreJudge, TheIdsAreTheLabelsPicturesAndTheNamesAreLogged) {
    const std::vector<std::pair<Judgement, std::string>> names{
        {Judgement::Perfect, "Perfect"}, {Judgement::Great, "Great"}, {Judgement::Good, "Good"},
        {Judgement::Cool, "Cool"},       {Judgement::Miss, "Miss"},   {Judgement::Fail, "Fail"},
    };
    for (size_t k = 0; k < names.size(); ++k) {
        EXPECT_EQ(static_cast<int>(names[k].first), static_cast<int>(k));
        EXPECT_EQ(JudgementName(names[k].first), names[k].second);
    }
}

TEST(MatchScoreHits, EachHitScoresCorrectArrowsTimesComboTimesSweepsLeftTimesItsFactor) {
    struct Step {
        Judgement j;
        int correct, ignoreCount;
        int scoreAfter, comboAfter;
    };
    // One match's beats in a row: the combo grows with every hit, the sweeps left are the
    // factor as they stand before the judgement's reset.
    const std::vector<Step> steps{
        {Judgement::Perfect, 3, 4, 60, 1},       // 3 x 1 x 4 x 5, the worked example
        {Judgement::Perfect, 3, 3, 60 + 90, 2},  // 3 x 2 x 3 x 5
        {Judgement::Great, 2, 3, 150 + 72, 3},   // 2 x 3 x 3 x 4
        {Judgement::Good, 1, 1, 222 + 12, 4},    // 1 x 4 x 1 x 3
        {Judgement::Cool, 0, 3, 234, 5},         // no correct arrow: nothing, but a combo
        {Judgement::Cool, 4, 2, 234 + 4 * 6 * 2 * 2, 6},
    };
    MatchScore s = AtDifficulty(kNormal);
    int hits[4] = {};
    for (const Step& step : steps) {
        SCOPED_TRACE(JudgementName(step.j));
        s.ignoreCount = step.ignoreCount;
        s.ScoreHit(step.j, step.correct);
        ++hits[static_cast<int>(step.j)];
        EXPECT_EQ(s.score, step.scoreAfter);
        EXPECT_EQ(s.combo, step.comboAfter);
        EXPECT_EQ(s.valID, static_cast<int>(step.j));
        EXPECT_EQ(s.ignoreCount, step.ignoreCount);  // the reset is the judgement's, after it
        for (int k = 0; k < 4; ++k) EXPECT_EQ(Count(s, static_cast<Judgement>(k)), hits[k]) << k;
    }
    EXPECT_EQ(s.missCount + s.failCount, 0);
    EXPECT_EQ(s.exp, 0);  // experience is its own step
}

TEST(MatchScoreHits, AMissAndAFailTakeFiveAndTwentyFiveFlooredAtZero) {
    struct Case {
        Judgement j;
        int scoreBefore, scoreAfter;
        int valIDAfter;  // a Fail keeps the last judgement's
    };
    for (const Case c : {Case{Judgement::Miss, 100, 95, 4}, Case{Judgement::Miss, 3, 0, 4},
                         Case{Judgement::Fail, 100, 75, 2}, Case{Judgement::Fail, 24, 0, 2}}) {
        SCOPED_TRACE(JudgementName(c.j));
        MatchScore s = AtDifficulty(kNormal);
        s.valID = 2;
        s.combo = 7;
        s.score = c.scoreBefore;
        c.j == Judgement::Miss ? s.ScoreMiss() : s.ScoreFail();
        EXPECT_EQ(s.score, c.scoreAfter);
        EXPECT_EQ(s.valID, c.valIDAfter);
        EXPECT_EQ(Count(s, c.j), 1);
        EXPECT_EQ(s.miss, 4);   // the allowance is UseMiss's
        EXPECT_EQ(s.combo, 7);  // and so is the end of the combo
    }
    MatchScore s;
    s.AddScore(10);
    s.AddScore(-11);
    EXPECT_EQ(s.score, 0);
}

TEST(MatchScoreExperience, TheLevelRisesAtEveryThirdStepUp) {
    MatchScore s;
    for (int step = 1; step <= 10; ++step) {
        const bool up = s.GainExp();
        EXPECT_EQ(up, step % 3 == 0) << step;
        EXPECT_EQ(s.exp, step);
        EXPECT_EQ(s.lvl, 1 + step / 3) << step;
    }
}

TEST(MatchScoreExperience, OneStepDownFallsAtTheMultiplesOfThreeAndNeverBelowLevelOne) {
    struct Case {
        int exp, lvl, expAfter, lvlAfter;
        bool shown;  // the fall is shown (label and a shorter row)
    };
    const std::vector<Case> cases{
        {3, 2, 2, 2, false}, {4, 2, 3, 1, true},  {1, 2, 0, 1, true},
        {7, 3, 6, 2, true},  {0, 1, 0, 1, false},  // nothing below 0
        {1, 1, 0, 1, false},                       // level 0 is set back to 1, with nothing to show
        {4, 1, 3, 1, false},
    };
    for (const Case& c : cases) {
        MatchScore s;
        s.exp = c.exp;
        s.lvl = c.lvl;
        EXPECT_EQ(s.LoseExp(), c.shown) << c.exp << " at " << c.lvl;
        EXPECT_EQ(s.exp, c.expAfter) << c.exp << " at " << c.lvl;
        EXPECT_EQ(s.lvl, c.lvlAfter) << c.exp << " at " << c.lvl;
    }
}

TEST(MatchScoreLimits, TheDifficultySetsTheSweepsAndMissesButNotTheFirstSequencesSweeps) {
    struct Case {
        int difficulty, sweeps, misses;
    };
    for (const Case c :
         {Case{kEasy, 4, 5}, Case{kNormal, 3, 4}, Case{kHard, 4, 3}, Case{9, 4, 3}, Case{-1, 4, 3}}) {
        SCOPED_TRACE(c.difficulty);
        const MatchScore s = AtDifficulty(c.difficulty);
        EXPECT_EQ(s.ignoreCountLimit, c.sweeps);
        EXPECT_EQ(s.miss, c.misses);
        EXPECT_EQ(s.missAllowed, c.misses);
        EXPECT_EQ(s.ignoreCount, 3);
    }
}

TEST(MatchScoreSweeps, SweepsWithoutABeatCountAMissAtTheLimitAndStartAgainFull) {
    for (const int difficulty : {kEasy, kNormal, kHard}) {
        SCOPED_TRACE(difficulty);
        MatchScore s = AtDifficulty(difficulty);
        // The first sequence allows three whatever the difficulty, then the limit applies.
        std::vector<int> dueAt;
        for (int sweep = 1; sweep <= 3 + 2 * s.ignoreCountLimit; ++sweep)
            if (s.MissedSweep()) dueAt.push_back(sweep);
        const int limit = s.ignoreCountLimit;
        EXPECT_EQ(dueAt, (std::vector<int>{3, 3 + limit, 3 + 2 * limit}));
        EXPECT_EQ(s.ignoreCount, limit);
        // A judged beat makes them full again.
        s.MissedSweep();
        s.ResetSweeps();
        EXPECT_EQ(s.ignoreCount, limit);
    }
}

TEST(MatchScoreAllowance, TheLastAllowedMissLosesTheMatchAndEveryCountedMissEndsTheCombo) {
    for (const int difficulty : {kEasy, kNormal, kHard}) {
        SCOPED_TRACE(difficulty);
        MatchScore s = AtDifficulty(difficulty);
        const int allowed = s.miss;
        for (int used = 1; used <= allowed; ++used) {
            s.combo = 5;
            s.ignoreCount = 1;
            const bool lost = s.UseMiss();
            EXPECT_EQ(lost, used == allowed) << used;
            EXPECT_EQ(s.OutOfMisses(), used == allowed) << used;
            EXPECT_EQ(s.miss, allowed - used);
            EXPECT_EQ(s.combo, 0);
            // Still in the match: the sweeps start full; the last one leaves them.
            EXPECT_EQ(s.ignoreCount, lost ? 1 : s.ignoreCountLimit) << used;
        }
        EXPECT_EQ(s.missAllowed, allowed);  // the pips keep the whole allowance
        EXPECT_TRUE(s.UseMiss());           // nothing below none
        EXPECT_EQ(s.miss, 0);
    }
}

}  // namespace
}  // namespace bs
