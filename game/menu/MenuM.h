#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"

namespace bs {

class AnimatorController;
class MenuS;
class SettingS;

// The menu scene's controller: it holds every panel and dialog of the scene and shows and hides
// them, puts the chosen dancer on the menu stage, answers the device back key and starts a solo
// match. Everything but Instance and charaPlayer is set by the scene.
class MenuM : public Behaviour {
public:
    static inline MenuM* Instance = nullptr;

    // The panels' objects. A panel that is not in the scene (null) is never shown.
    Node* inputNameUserS = nullptr;
    Node* buyS = nullptr;
    Node* charaSelectS = nullptr;
    Node* rankS = nullptr;
    Node* profileS = nullptr;  // the profile card (name, picture, level, rating, rename)
    // Run after the name changed (GetPlayerData), so the profile card shows it too.
    std::function<void()> onPlayerData;
    Node* creditS = nullptr;
    MenuS* menuS = nullptr;
    Node* trackS = nullptr;
    Node* freeCoinVideoAdS = nullptr;
    Node* couponS = nullptr;
    Node* pvpS = nullptr;
    Node* exitS = nullptr;
    SettingS* settingS = nullptr;  // the settings panel (gear button); its back closes it

    Node* posChara = nullptr;  // the stage spot of the menu dancer (position and rotation)
    std::shared_ptr<AnimatorController> animMenu;
    std::vector<std::string> ListCharaPref;  // dancer template names by character index
    Node* charaPlayer = nullptr;

    // How the shop panel is told its tab before it is shown (the shop's SetSlide).
    std::function<void(int)> buySlide;

    void ShowInputNameS(bool val);
    // Shows the name dialog, for a first choice or (rename) to change the present name.
    void AskName(bool rename);
    // The player has a display name of their own (not blank).
    bool HasName() const;
    void ShowProfileS(bool val);
    void ShowPVPS(bool val);
    void ShowFreeCoinS(bool val);
    void ShowCouponS(bool val);
    void ShowRankS(bool val);
    void ShowCreditS(bool val);
    void ShowExitS(bool val);
    void ShowTrackS(bool val);
    void ShowCharaSelectS(bool val);
    void ShowSettingS(bool val);
    // slide: the shop's tab when showing (0 coins, 1 characters); ignored when hiding.
    void ShowBuyS(bool val, int slide);

    void DisplayCoin();
    void UpdateCoin(int val);
    void DisplaySongName();
    void DisplayLvAndExp();
    void GetPlayerData();
    void CheckFreeCoin();
    void SetPlayerChara();
    void GotoGame();

    // Whether the player sits in a room of the room service (the PvP panel's question).
    bool IsUserInRoom() const;
    void ClickBackHandler();

protected:
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    static void SetShown(Node* panel, bool val);
    static bool IsShown(const Node* panel);
};

}  // namespace bs
