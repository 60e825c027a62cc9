#pragma once
#include <cstdint>
#include <string>

#include "engine/anim/Tween.h"
#include "engine/core/Behaviour.h"

namespace bs {

class Button;
struct ErrorReport;
class Image;
class Text;

// The main menu panel: the row of main buttons and the profile (picture, name, coins, song,
// level and experience). It also owns the vote button, which pulses until the player has used
// it once.
class MenuS : public Behaviour {
public:
    Button* startBtn = nullptr;
    Button* voteBtn = nullptr;  // carries an AnimScale for its pulse
    Button* trackBtn = nullptr;
    Button* rankBtn = nullptr;
    Button* buyBtn = nullptr;
    Button* selectCharaBtn = nullptr;
    Button* creditBtn = nullptr;
    Button* fbBtn = nullptr;
    Button* freeCoinBtn = nullptr;
    Button* couponBtn = nullptr;
    Button* pvpBtn = nullptr;      // its third child is hidden from level 5 on
    Button* profileBtn = nullptr;  // the profile display: opens the profile card

    Image* pict = nullptr;
    Text* nameT = nullptr;
    Text* coinT = nullptr;
    Text* songT = nullptr;
    Text* levelT = nullptr;
    Text* expT = nullptr;
    Image* expImg = nullptr;  // filled to the share of the level's experience

    int32_t cointTemp = 0;  // the coin value the counter shows now
    // Optional: "+N" that rises from the coin counter and fades as coins arrive.
    Text* coinGainT = nullptr;
    static constexpr float coinGainSeconds = 1.4f;
    Vec2 coinGainFrom{};  // where it starts, set with coinGainT

    // Addresses (settings): the studio's page and its post that the vote leads to.
    std::string fbPageUrl;
    std::string votePostUrl;

    void InitButton();
    void CheckVoteBtn();
    void CheckPVPBtn();
    void DisplayPict();
    void DisplayName();
    void DisplayCoin();
    void OnDisplayCoin();
    // Coins that arrived (free coins, a pack): "+N" floats up from the counter.
    void ShowCoinGain(int val);
    void SetShowFreeCoinBtn(bool val);
    void DisplaySong();
    void DisplayLevel();
    void DisplayExp();

    void ClickStart();
    void ClickSelectChara();
    void ClickTrack();
    void ClickVote();
    void ClickRank();
    void ClickBuy();
    void ClickCredit();
    void ClickFb();
    void ClickFreeCoin();
    void ClickCoupon();
    void ClickPVP();
    void ClickProfile();

    void CallApiUpdateDoneVote();
    void OnUpdateDoneVoteSuccess();
    void OnUpdateDoneVoteFailure(const ErrorReport& error);

    // The refusal of the PvP button.
    static constexpr const char* pvpLevelText =
        "You need at least level 3 to play PVP.\nPlay solo matches to earn experience and level up.";

protected:
    void Start() override;

private:
    static void PlayClick();
    Tween counter;
    Tween counterPop;
};

}  // namespace bs
