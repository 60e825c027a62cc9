#pragma once
#include <array>
#include <functional>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "match/RewardBackend.h"
#include "match/RewardRules.h"

namespace bs {

class Button;
class CanvasGroup;
class Image;
class Text;

// The panel shown when a match has ended. Each time it is shown it decides win or loss, shows
// the counts, the score, the difficulty and the player's new level, awards coins, experience
// and rating, records the track's best score, and saves the progress, the rating and the coins
// in the progress outbox, which delivers them to the backend now or, when it does not answer,
// later (the card then says "saved, will sync"). Home and restart leave at once: nothing the
// player earned waits on them.
class ResultS : public Behaviour {
public:
    std::array<Text*, 2> scoreT{};           // both show the counting score
    Text* statusT = nullptr;                 // "Win" or "LOSE"
    Color winColor = Color::Hex(0xFFD23F);   // gold
    Color loseColor = Color::Hex(0xFF3CAC);  // magenta: a loss reads apart from a win at a glance
    Node* resultTCont = nullptr;             // first six children: Perfect, Great, Good, Cool, Miss, Fail
    Text* userT = nullptr;                   // the player line
    Image* diffImg = nullptr;                // tinted by difficulty; its first child holds the label
    std::array<Color, 3> diffColors{Color::Hex(0x7CFF6B), Color::Hex(0xFFD23F), Color::Hex(0xFF3CAC)};
    Button* homeBtn = nullptr;
    Button* restartBtn = nullptr;

    // The card's extras, each optional: the three reward badges (experience, coins, rating
    // change) that count up from 0, the mark shown when this match beat the track's best score,
    // and the match's HUD, faded out while the panel is up so nothing of it shows behind.
    std::array<Text*, 3> rewardT{};
    Node* newBestMark = nullptr;
    // Shown while what this match earned is saved on the device but not yet on the backend.
    Node* syncMark = nullptr;
    static constexpr const char* syncText = "saved, will sync";
    CanvasGroup* hudGroup = nullptr;
    static constexpr float rewardSeconds = 1.2f;
    static constexpr float rewardDelay = 0.5f;
    // The values the badges show now.
    std::array<int, 3> rewardShown{};
    bool beatBest = false;  // this showing's score beat the track's best
    int stateBtn = 0;       // which button left the panel: 0 home, 1 restart
    int scoreFinTemp = 0;   // the value being counted up on the score labels

    // Where the progress goes; null: the game's backend client while it is signed in, else no
    // backend and the progress stays on this device.
    RewardBackend* backend = nullptr;

    // Where a failure's report text is shown; the scenes layer points it at the info popup.
    // Unset, the text goes to the log.
    static inline std::function<void(const std::string& text)> showInfo;

    // What the last showing awarded.
    int coinGained = 0;
    int expGained = 0;
    int eloChange = 0;
    // How many times the panel has been shown (the rewards are awarded at every showing).
    int showCount = 0;

    // ---- the rules, for the match that has just ended ----
    bool IsWin() const;
    MatchCounts Counts() const;
    int GetCoin() const;
    int GetExpPlay() const;
    static std::string GetDifficultyStr(int difficulty);

    // ---- the showing, in order ----
    void CheckModeGame();
    void CheckHighestScore();
    void ShowStatusResult();
    void ShowDifficulty();
    void ShowScoreT();
    void ShowResultCountT();
    void ShowUserInfoT();
    void GetELORank();
    void ShowRewards();
    // Saves the match's writes (data, rating, coins) for delivery.
    void CallApiUpdatePlayerData();
    void randAds();
    // The advert follows the delivery of the progress and the rating, once per showing.
    bool advertShown = false;
    bool saved = false;  // this showing's writes are in the outbox

    // ---- leaving ----
    void ClickHome();
    void ClickRestart();

    static constexpr float statusFrom = 0.2f;
    static constexpr float statusSeconds = 2;
    static constexpr float scoreSeconds = 1;

protected:
    void Awake() override;
    void OnEnable() override;
    // Follows the delivery: the "saved, will sync" mark, the advert once the progress is in.
    void LateUpdate() override;

private:
    RewardBackend& Backend();
    void Leave();
    std::unique_ptr<RewardBackend> online;
    static void DisplayInfo(const std::string& text);
};

}  // namespace bs
