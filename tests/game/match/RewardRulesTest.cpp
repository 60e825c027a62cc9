/*
 * Checks what a match pays and how experience turns into levels, through plain calls with no
 * engine. The first two tests compare coins, experience and rating for wins and losses; the last
 * two pass points to CountExp, which updates the given PlayerProgress in place.
 */
#include <gtest/gtest.h>

#include <vector>

#include "match/RewardRules.h"

namespace bs {
namespace {

TEST(RewardRules, AWinScalesWithTheCountsAndTheDifficulty) {
    struct Case {
        int difficulty;
        MatchCounts counts;
        int coins, exp, rating;
    };
    // Difficulties 0, 1 and 2 start from 25, 50 and 100 coins and multiply experience and rating
    // by 1, 2 and 3. Difficulty 5 pays like 2: 100 + 2 coins, 3 x 3 experience, 1 x 3 rating.
    const std::vector<Case> cases{
        // 50 + 20 + 5 coins, (30 + 10 + 3) x 2 experience, 2 x (10 + 5 + 3 + 2 - 4 - 1) rating.
        {1, {10, 5, 3, 2, 4, 1}, 75, 86, 30},
        {0, {10, 5, 3, 2, 4, 1}, 50, 43, 15},
        {2, {10, 5, 3, 2, 4, 1}, 125, 129, 45},
        {5, {1, 0, 0, 0, 0, 0}, 102, 9, 3},
        // Misses and fails outnumbering the rest lower the rating.
        {1, {0, 1, 0, 1, 3, 2}, 51, 4, -6},
        {0, {}, 25, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        EXPECT_EQ(RewardRules::GetCoin(true, c.difficulty, c.counts), c.coins);
        EXPECT_EQ(RewardRules::GetExpPlay(true, c.difficulty, c.counts), c.exp);
        EXPECT_EQ(RewardRules::GetELORankChange(true, c.difficulty, c.counts), c.rating);
    }
}

TEST(RewardRules, ALossGivesTheConsolationWhateverTheCounts) {
    // On a win the last set would lower the rating; a loss still adds 5.
    for (const MatchCounts c : {MatchCounts{}, MatchCounts{10, 5, 3, 2, 4, 1}, MatchCounts{0, 0, 0, 0, 9, 9}})
        for (int difficulty : {0, 1, 2}) {
            EXPECT_EQ(RewardRules::GetCoin(false, difficulty, c), 5);
            EXPECT_EQ(RewardRules::GetExpPlay(false, difficulty, c), 5);
            EXPECT_EQ(RewardRules::GetELORankChange(false, difficulty, c), 5);
        }
}

TEST(RewardRules, TheLevelRuleCountsOnePointAtATime) {
    struct Case {
        PlayerProgress before;
        int points;
        PlayerProgress after;
    };
    // Each new maximum is the old one plus 25 times the new level: 100 + 50, 150 + 75, 225 + 100.
    const std::vector<Case> cases{
        {{1, 98, 100}, 5, {2, 3, 150}},   // the level rises at the 100th point
        {{1, 0, 100}, 99, {1, 99, 100}},  // one short
        {{1, 0, 100}, 100, {2, 0, 150}},
        // 100 for level 2, then 150 for level 3, then 225 for level 4: several in one match.
        {{1, 0, 100}, 100 + 150 + 10, {3, 10, 225}},
        {{1, 0, 100}, 100 + 150 + 225, {4, 0, 325}},
        {{3, 5, 225}, 0, {3, 5, 225}},
    };
    for (const Case& c : cases) {
        PlayerProgress p = c.before;
        RewardRules::CountExp(p, c.points);
        EXPECT_EQ(p.levelPlayer, c.after.levelPlayer) << c.points;
        EXPECT_EQ(p.expPlayerCurr, c.after.expPlayerCurr) << c.points;
        EXPECT_EQ(p.expPlayerMax, c.after.expPlayerMax) << c.points;
    }
}

TEST(RewardRules, ExperienceAlreadyPastItsMaximumStillLevelsUp) {
    // Subtracting the maximum would leave 61 - 50 = 11, but the excess is dropped: level 3 starts
    // at 0 with a maximum of 50 + 25 x 3.
    PlayerProgress p{2, 60, 50};
    RewardRules::CountExp(p, 1);
    EXPECT_EQ(p.levelPlayer, 3);
    EXPECT_EQ(p.expPlayerCurr, 0);
    EXPECT_EQ(p.expPlayerMax, 125);
}

}  // namespace
}  // namespace bs
