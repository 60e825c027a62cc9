#include "menu/FreeCoinVideoAdS.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "menu/CoinCredit.h"
#include "menu/CoinShopLook.h"
#include "menu/MenuM.h"
#include "platform/Advert.h"
#include "profile/GlobalVarS.h"
#include "sound/SoundS.h"
#include "startup/InfoS.h"

namespace bs {

namespace {

GlobalVarS& Var() {
    return *GlobalVarS::Instance;
}

void ShowInfo(const std::string& text) {
    if (InfoS::Instance) InfoS::Instance->DisplayInfo(text);
}

}  // namespace

void FreeCoinVideoAdS::InitBtn() {
    if (yesBtn) yesBtn->AddListener([this] { ClickYes(); });
    if (noBtn) noBtn->AddListener([this] { ClickNo(); });
}

void FreeCoinVideoAdS::ClickYes() {
    auto& advert = Advert::Of(GetEngine());
    // With no video ready the press does nothing and the dialog stays open.
    if (Var().isProgress || !advert.IsRewardedVideoReady()) return;
    // The video can outlast this panel. The weak pointer does not keep the panel alive; it only
    // tells the callback whether `this` still exists, and a late result is dropped.
    std::weak_ptr<const bool> life = Life();
    advert.ShowRewardedVideo([this, life](bool isSuccess) {
        if (!life.expired()) FinishRewardedVideo(isSuccess);
    });
}

void FreeCoinVideoAdS::FinishRewardedVideo(bool isSuccess) {
    if (isSuccess) {
        CallApiAddCoin(freeCoinVal);
        return;
    }
    // A failed video ends the offer, whereas a failed backend call leaves the dialog open.
    ShowInfo("Failed To Watch Rewarded Ads");
    ClickClose();
}

void FreeCoinVideoAdS::CallApiAddCoin(int coins) {
    // The video was watched: the coins are owed from here on, saved before they are sent.
    auto life = Life();
    const bool saved = CoinCredit::Start(
        GetEngine(), coins,
        [this, life, coins] {
            if (MenuM::Instance) {
                MenuM::Instance->UpdateCoin(coins);
                MenuM::Instance->CheckFreeCoin();
            } else {
                Var().totCoin += coins;
            }
            if (!life.expired()) ClickClose();
        },
        [](const std::string& report) { ShowInfo(report); });
    if (!saved)
        ShowInfo(
            "Your free coins could not be saved on this device. Check that the game's data folder "
            "can be written, then watch again.");
}

void FreeCoinVideoAdS::ClickNo() {
    ClickClose();
}

void FreeCoinVideoAdS::ClickClose() {
    if (Var().isProgress) return;
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxButton);
    if (MenuM::Instance)
        MenuM::Instance->ShowFreeCoinS(false);
    else
        node->SetActive(false);
}

Node* FreeCoinVideoAdS::BuildPanel(Engine& engine, Node* parent) {
    Engine::BuildScope scope(engine);
    auto parts = CoinShopLook::Panel(parent, "FreeCoinVideoAdS", "FREE COINS", {900, 560});
    Node* reward = CoinShopLook::CoinAmount(engine, parts.body, "Reward", 100, {0, -120}, 90);
    reward->anchoredPosition.x = 30;
    CoinShopLook::Label(parts.body, "Question", "Watch a short video to get 100 free coins?", 36,
                        Text::FontFace::Body, CoinShopLook::secondary, {0, 0}, {800, 60});
    Button* yes =
        CoinShopLook::WideButton(parts.body, "Yes", "WATCH", {-190, 120}, {320, 90}, CoinShopLook::magenta);
    Button* no =
        CoinShopLook::WideButton(parts.body, "No", "NO THANKS", {190, 120}, {320, 90}, CoinShopLook::border);
    auto* freeCoin = parts.root->AddBehaviour<FreeCoinVideoAdS>();
    freeCoin->yesBtn = yes;
    freeCoin->noBtn = no;
    if (Node* amount = reward->Child(0))
        if (auto* t = amount->Get<Text>()) t->text = std::to_string(freeCoin->freeCoinVal);
    parts.closeBtn->AddListener([freeCoin] { freeCoin->ClickClose(); });
    return parts.root;
}

}  // namespace bs
