#pragma once

namespace bs {

// What a beat press was judged. Its number is the judgement id (valID) and the picture of the
// judgement label; a Fail (a beat before every shown arrow was entered) has none.
enum class Judgement { Perfect = 0, Great = 1, Good = 2, Cool = 3, Miss = 4, Fail = 5 };

// The name a judgement logs itself with: "Perfect", ..., "Fail".
const char* JudgementName(Judgement j);

// The tally of one match and the rules that move it: the judgement of a beat from the pointer's
// distance, the score, the combo, the judgement counts, the in-match experience and level, the
// sweeps allowed without a beat and the allowance of misses, whose end loses the match. Plain
// numbers: the match controller carries them as its own fields and shows what each step changed.
class MatchScore {
public:
    int score = 0;  // never below 0
    int combo = 0;
    int miss = 5;         // misses still allowed
    int missAllowed = 5;  // the match's whole allowance, for the HUD's pips
    int ignoreCount = 3;  // sweeps still allowed without a beat; also a score factor
    int ignoreCountLimit = 3;
    int perfectCount = 0;
    int greatCount = 0;
    int goodCount = 0;
    int coolCount = 0;
    int missCount = 0;
    int failCount = 0;
    int lvl = 1;  // 1 or more
    int exp = 0;  // 0 or more
    int valID = 0;

    // Distance limits of the judgements, in HUD units.
    static constexpr float perfectDist = 15;
    static constexpr float greatDist = 30;
    static constexpr float goodDist = 50;
    static constexpr float coolDist = 60;
    // Every third step of experience is a level.
    static constexpr int expPerLevel = 3;
    // The combo at which the dancer's combo effect starts.
    static constexpr int comboEffectAt = 3;

    // The judgement of a beat at distance d: all arrows right, or any wrong (then at best Cool).
    static Judgement Judge(float d, bool allCorrect);
    // The hit's score factor: Perfect 5, Great 4, Good 3, Cool 2; 0 for a Miss or a Fail.
    static int Factor(Judgement j);

    // The sweeps and misses allowed at a difficulty (0 easy, 1 normal, any other hard). The sweeps
    // still allowed are left as they are, so a match's first sequence runs with the default.
    void SetLimits(int difficulty);
    // Adds to the score, never below 0.
    void AddScore(int delta);

    // A hit (Perfect to Cool) with that many correctly entered arrows: its count and valID, the
    // combo, and the score c x combo x sweeps left x factor (the sweeps before their reset).
    void ScoreHit(Judgement j, int correctArrows);
    // A Miss: valID 4, its count, -5. A Fail: its count, -25; valID stays.
    void ScoreMiss();
    void ScoreFail();

    // One step of experience up; true when it reached a new level.
    bool GainExp();
    // One step down (none at 0); true when the level fell to one still shown. A level that
    // would fall below 1 stays 1 with nothing to show.
    bool LoseExp();

    // A judged beat or a counted miss: the full sweeps again.
    void ResetSweeps() { ignoreCount = ignoreCountLimit; }
    // A sweep ended without a beat; true when none is left, which counts a miss (the sweeps are
    // then full again).
    bool MissedSweep();
    // One allowed miss used, and the combo is over; true when none is left, which loses the
    // match. Otherwise the sweeps are full again.
    bool UseMiss();
    bool OutOfMisses() const { return miss <= 0; }
};

}  // namespace bs
