#include "match/RewardRules.h"

namespace bs {

int RewardRules::GetCoin(bool won, int difficulty, const MatchCounts& c) {
    if (!won) return 5;
    const int base = difficulty == 0 ? 25 : difficulty == 1 ? 50 : 100;
    return base + 2 * c.perfect + c.great;
}

int RewardRules::GetExpPlay(bool won, int difficulty, const MatchCounts& c) {
    if (!won) return 5;
    return (3 * c.perfect + 2 * c.great + c.good) * DifficultyFactor(difficulty);
}

int RewardRules::GetELORankChange(bool won, int difficulty, const MatchCounts& c) {
    if (!won) return 5;
    return DifficultyFactor(difficulty) * (c.perfect + c.great + c.good + c.cool - c.miss - c.fail);
}

void RewardRules::CountExp(PlayerProgress& p, int points) {
    for (int i = 0; i < points; ++i) {
        ++p.expPlayerCurr;
        // At or past, not only at: a stored experience already beyond its maximum (a lowered
        // maximum, or none kept for a new account) would otherwise never level up again.
        if (p.expPlayerCurr >= p.expPlayerMax) {
            ++p.levelPlayer;
            p.expPlayerCurr = 0;
            p.expPlayerMax += 25 * p.levelPlayer;
        }
    }
}

}  // namespace bs
