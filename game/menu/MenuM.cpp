#include "menu/MenuM.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "match/CharaS.h"
#include "menu/MenuS.h"
#include "menu/SettingS.h"
#include "online/RoomService.h"
#include "platform/Advert.h"
#include "profile/GlobalVarS.h"
#include "protocol/StandInName.h"
#include "pvp/PVPS.h"
#include "startup/InputNameUserS.h"
#include "startup/SceneS.h"

namespace bs {

namespace {
GlobalVarS& Global() {
    return *GlobalVarS::Instance;
}
}  // namespace

void MenuM::Awake() {
    // Taken at once, so the panels built with the scene find their controller when they wake.
    Instance = this;
}

void MenuM::OnDestroy() {
    if (Instance == this) Instance = nullptr;
}

void MenuM::Start() {
    if (SceneS::Instance) SceneS::Instance->StopLoading();
    Instance = this;
    if (!GlobalVarS::Instance) {
        Log::Error("the menu has no global state");
        return;
    }
    // Asked at every start until the player has a name: a new account, and one that chose
    // "later" (or quit) before. Meanwhile the label shows the stand-in.
    if (menuS) menuS->DisplayName();
    if (Global().isNewPlayer == 1 || !HasName()) {
        AskName(false);
    } else if (menuS) {
        menuS->DisplayCoin();
    }
    if (menuS) menuS->DisplayPict();
    SetPlayerChara();
    if (menuS) menuS->DisplaySong();
    DisplayLvAndExp();
    CheckFreeCoin();
}

void MenuM::Update() {
    if (!GlobalVarS::Instance || Global().isProgress) return;
    if (InputSystem::BackPressed()) ClickBackHandler();
}

void MenuM::SetShown(Node* panel, bool val) {
    if (panel) panel->SetActive(val);
}

bool MenuM::IsShown(const Node* panel) {
    return panel && panel->ActiveSelf();
}

void MenuM::ShowInputNameS(bool val) {
    SetShown(inputNameUserS, val);
}
void MenuM::AskName(bool rename) {
    if (auto* dialog = inputNameUserS ? inputNameUserS->Get<InputNameUserS>() : nullptr)
        dialog->Prepare(rename, Global().userName);
    ShowInputNameS(true);
}

bool MenuM::HasName() const {
    return !StandInName::IsBlank(Global().userName);
}

void MenuM::ShowProfileS(bool val) {
    SetShown(profileS, val);
}

void MenuM::ShowPVPS(bool val) {
    SetShown(pvpS, val);
}
void MenuM::ShowFreeCoinS(bool val) {
    SetShown(freeCoinVideoAdS, val);
}
void MenuM::ShowCouponS(bool val) {
    SetShown(couponS, val);
}
void MenuM::ShowRankS(bool val) {
    SetShown(rankS, val);
}
void MenuM::ShowCreditS(bool val) {
    SetShown(creditS, val);
}
void MenuM::ShowExitS(bool val) {
    SetShown(exitS, val);
}
void MenuM::ShowTrackS(bool val) {
    SetShown(trackS, val);
}
void MenuM::ShowCharaSelectS(bool val) {
    SetShown(charaSelectS, val);
}

void MenuM::ShowSettingS(bool val) {
    if (settingS) SetShown(settingS->node, val);
}

void MenuM::ShowBuyS(bool val, int slide) {
    if (val && buySlide) buySlide(slide);
    SetShown(buyS, val);
}

void MenuM::DisplayCoin() {
    if (menuS) menuS->DisplayCoin();
}

void MenuM::UpdateCoin(int val) {
    Global().totCoin += val;
    DisplayCoin();
    if (menuS) menuS->ShowCoinGain(val);
}

void MenuM::DisplaySongName() {
    if (menuS) menuS->DisplaySong();
}

void MenuM::DisplayLvAndExp() {
    if (!menuS) return;
    menuS->DisplayLevel();
    menuS->DisplayExp();
}

void MenuM::GetPlayerData() {
    if (menuS) menuS->DisplayName();
    if (onPlayerData) onPlayerData();
}

void MenuM::CheckFreeCoin() {
    if (menuS) menuS->SetShowFreeCoinBtn(Advert::Of(GetEngine()).IsRewardedVideoReady());
}

void MenuM::SetPlayerChara() {
    if (charaPlayer) {
        charaPlayer->Destroy();
        charaPlayer = nullptr;
    }
    const int id = Global().charaID;
    if (id < 0 || static_cast<size_t>(id) >= ListCharaPref.size()) {
        Log::Warn("no menu dancer for character {}", id);
        return;
    }
    Node* parent = posChara ? posChara->Parent() : nullptr;
    const Vec3 pos = posChara ? posChara->position : Vec3{};
    const Vec3 rot = posChara ? posChara->rotation : Vec3{};
    charaPlayer = GetEngine().Instantiate(ListCharaPref[static_cast<size_t>(id)], pos, rot, parent);
    if (!charaPlayer) {
        Log::Warn("dancer template '{}' is missing", ListCharaPref[static_cast<size_t>(id)]);
        return;
    }
    // On the menu stage the dancer only dances: no match, no camera, no network.
    if (auto* chara = charaPlayer->Get<CharaS>()) chara->SetEnabled(false);
    if (auto* anim = charaPlayer->Get<Animator>(); anim && animMenu) anim->SetController(animMenu);
}

void MenuM::GotoGame() {
    Global().isNewPlayer = 0;
    if (PVPS* pvp = pvpS ? pvpS->Get<PVPS>() : nullptr)
        pvp->SetOfflineMode();
    else
        RoomService::Of(GetEngine()).SetOfflineMode(true);
    if (SceneS::Instance)
        SceneS::Instance->ChangeScene("GameS");
    else
        GetEngine().LoadScene("GameS");
}

bool MenuM::IsUserInRoom() const {
    if (const PVPS* pvp = pvpS ? pvpS->Get<PVPS>() : nullptr) return pvp->IsuserInRoom();
    // Offline mode plays in a room of one, which is no room to leave.
    const RoomService& room = RoomService::Of(GetEngine());
    return room.IsConnected() && !room.OfflineMode() && room.PlayerCount() > 0;
}

void MenuM::ClickBackHandler() {
    if (IsShown(inputNameUserS)) return;
    if (settingS && IsShown(settingS->node)) return settingS->ClickBack();
    if (IsShown(creditS)) return ShowCreditS(false);
    if (IsShown(trackS)) return ShowTrackS(false);
    if (IsShown(pvpS)) {
        // In a room the back key hides the panel and keeps the room; when matchmaking stopped
        // before a room (no token, no connection) it is the way out of the panel.
        const PVPS* pvp = pvpS->Get<PVPS>();
        if (IsUserInRoom() || (pvp && pvp->CanClose())) ShowPVPS(false);
        return;
    }
    if (IsShown(profileS)) return ShowProfileS(false);
    if (IsShown(couponS)) return ShowCouponS(false);
    if (IsShown(freeCoinVideoAdS)) return ShowFreeCoinS(false);
    if (IsShown(rankS)) return ShowRankS(false);
    if (IsShown(buyS)) return ShowBuyS(false, 0);
    if (IsShown(charaSelectS)) return ShowCharaSelectS(false);
    if (IsShown(exitS)) return ShowExitS(false);
    ShowExitS(true);
}

}  // namespace bs
