#pragma once

namespace bs {

// The judgement counts of a finished match.
struct MatchCounts {
    int perfect = 0;
    int great = 0;
    int good = 0;
    int cool = 0;
    int miss = 0;
    int fail = 0;
};

// The player's level and experience as the backend keeps them.
struct PlayerProgress {
    int levelPlayer = 1;
    int expPlayerCurr = 0;
    int expPlayerMax = 0;
};

// What a match earns: a fixed consolation for a loss, amounts that grow with the judgements and
// the difficulty (0 easy, 1 normal, anything else hard) for a win.
class RewardRules {
public:
    // Loss 5; win 25 / 50 / 100 by difficulty, plus 2 per Perfect and 1 per Great.
    static int GetCoin(bool won, int difficulty, const MatchCounts& counts);
    // Loss 5; win (3 per Perfect + 2 per Great + 1 per Good) times 1 / 2 / 3 by difficulty.
    static int GetExpPlay(bool won, int difficulty, const MatchCounts& counts);
    // Loss +5; win (Perfect + Great + Good + Cool - Miss - Fail) times 1 / 2 / 3 by difficulty,
    // negative when misses and fails outnumber the rest.
    static int GetELORankChange(bool won, int difficulty, const MatchCounts& counts);
    // Adds the experience one point at a time: when the current experience reaches the level's
    // maximum, the level rises, the experience starts again from 0 and the maximum grows by
    // 25 x the new level. One match may raise several levels.
    static void CountExp(PlayerProgress& progress, int points);

    static int DifficultyFactor(int difficulty) { return difficulty == 0 ? 1 : difficulty == 1 ? 2 : 3; }
};

}  // namespace bs
