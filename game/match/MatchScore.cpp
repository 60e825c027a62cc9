/*
 * Turns the pointer's distance into a judgement and keeps the running numbers of a match. The
 * methods share plain counters and leave their order to the caller: a hit has to be scored before
 * ResetSweeps, because the sweeps left multiply its score. MissedSweep and UseMiss touch neither
 * score nor experience, which move through their own calls.
 */
#include "match/MatchScore.h"

namespace bs {

const char* JudgementName(Judgement j) {
    switch (j) {
        case Judgement::Perfect:
            return "Perfect";
        case Judgement::Great:
            return "Great";
        case Judgement::Good:
            return "Good";
        case Judgement::Cool:
            return "Cool";
        case Judgement::Miss:
            return "Miss";
        case Judgement::Fail:
            return "Fail";
    }
    return "";
}

Judgement MatchScore::Judge(float d, bool allCorrect) {
    // Each limit belongs to the better judgement: exactly 60 is still Cool, and beyond it even
    // correct arrows are a Miss.
    if (d > coolDist) return Judgement::Miss;
    if (d > goodDist || !allCorrect) return Judgement::Cool;
    if (d > greatDist) return Judgement::Good;
    if (d > perfectDist) return Judgement::Great;
    return Judgement::Perfect;
}

int MatchScore::Factor(Judgement j) {
    switch (j) {
        case Judgement::Perfect:
            return 5;
        case Judgement::Great:
            return 4;
        case Judgement::Good:
            return 3;
        case Judgement::Cool:
            return 2;
        default:
            return 0;
    }
}

void MatchScore::SetLimits(int difficulty) {
    if (difficulty == 0) {
        ignoreCountLimit = 4;
        miss = 5;
    } else if (difficulty == 1) {
        ignoreCountLimit = 3;
        miss = 4;
    } else {
        ignoreCountLimit = 4;
        miss = 3;
    }
    // miss counts down during play, so the full allowance is kept apart.
    missAllowed = miss;
}

void MatchScore::AddScore(int delta) {
    score += delta;
    if (score < 0) score = 0;
}

void MatchScore::ScoreHit(Judgement j, int correctArrows) {
    int* counts[] = {&perfectCount, &greatCount, &goodCount, &coolCount};
    const int id = static_cast<int>(j);
    // Miss and Fail have no slot in counts, so they must not index it.
    if (id < 0 || id > static_cast<int>(Judgement::Cool)) return;
    valID = id;
    ++*counts[id];
    ++combo;
    // The combo already includes this hit: 4 arrows, combo 3, 2 sweeps left and a Perfect give 4 x
    // 3 x 2 x 5 = 120.
    AddScore(correctArrows * combo * ignoreCount * Factor(j));
}

void MatchScore::ScoreMiss() {
    valID = static_cast<int>(Judgement::Miss);
    ++missCount;
    AddScore(-5);
}

void MatchScore::ScoreFail() {
    AddScore(-25);
    ++failCount;
}

bool MatchScore::GainExp() {
    ++exp;
    if (exp % expPerLevel != 0) return false;
    ++lvl;
    return true;
}

bool MatchScore::LoseExp() {
    if (exp == 0) return false;
    --exp;
    if (exp % expPerLevel != 0) return false;
    --lvl;
    if (lvl >= 1) return true;
    lvl = 1;
    return false;
}

bool MatchScore::MissedSweep() {
    --ignoreCount;
    // With 3 sweeps left, the third miss in a row returns true.
    if (ignoreCount > 0) return false;
    ResetSweeps();
    return true;
}

bool MatchScore::UseMiss() {
    --miss;
    if (miss <= 0) miss = 0;
    combo = 0;
    // On the last miss the sweeps stay unreset.
    if (OutOfMisses()) return true;
    ResetSweeps();
    return false;
}

}  // namespace bs
