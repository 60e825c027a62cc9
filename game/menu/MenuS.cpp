#include "menu/MenuS.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menu/MenuLinks.h"
#include "menu/MenuM.h"
#include "online/BackendClient.h"
#include "profile/GlobalVarS.h"
#include "profile/ListTrack.h"
#include "sound/SoundS.h"
#include "startup/InfoS.h"
#include "startup/PlayerIdentity.h"
#include "ui/AnimScale.h"

namespace bs {

namespace {
GlobalVarS& Global() {
    return *GlobalVarS::Instance;
}

void Bind(Button* button, std::function<void()> handler) {
    if (button) button->AddListener(std::move(handler));
}

AnimScale* PulseOf(Button* button) {
    return button ? button->node->Get<AnimScale>() : nullptr;
}
}  // namespace

void MenuS::Start() {
    InitButton();
    CheckVoteBtn();
    CheckPVPBtn();
}

void MenuS::PlayClick() {
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxButton);
}

void MenuS::InitButton() {
    Bind(startBtn, [this] { ClickStart(); });
    Bind(voteBtn, [this] { ClickVote(); });
    Bind(trackBtn, [this] { ClickTrack(); });
    Bind(rankBtn, [this] { ClickRank(); });
    Bind(buyBtn, [this] { ClickBuy(); });
    Bind(selectCharaBtn, [this] { ClickSelectChara(); });
    Bind(creditBtn, [this] { ClickCredit(); });
    Bind(fbBtn, [this] { ClickFb(); });
    Bind(freeCoinBtn, [this] { ClickFreeCoin(); });
    Bind(couponBtn, [this] { ClickCoupon(); });
    Bind(pvpBtn, [this] { ClickPVP(); });
    Bind(profileBtn, [this] { ClickProfile(); });
}

void MenuS::CheckVoteBtn() {
    if (Global().isDoneVote != 0) return;
    if (auto* pulse = PulseOf(voteBtn)) pulse->PlayAnim();
}

void MenuS::CheckPVPBtn() {
    if (!pvpBtn || Global().levelPlayer < 5) return;
    if (Node* third = pvpBtn->node->Child(2)) third->SetActive(false);
}

void MenuS::DisplayPict() {
    if (!pict) return;
    pict->picture = PlayerIdentity::Picture(Global());
    pict->node->SetActive(true);
}

void MenuS::DisplayName() {
    if (nameT) nameT->text = PlayerIdentity::ShownName(Global());
}

void MenuS::DisplayCoin() {
    if (!coinT) return;
    // A new count takes over from one still rolling, from the value it shows now.
    counter.Kill();
    counterPop.Kill();
    coinT->node->scale = Vec3::One();
    counter = TweenValue(
                  coinT->node, [this] { return cointTemp; }, [this](int v) { cointTemp = v; },
                  Global().totCoin, 0.5f)
                  .OnUpdate([this] { OnDisplayCoin(); });
    counterPop = TweenScale(coinT->node, 1.2f, 0.35f).SetEase(Ease::InOutBack).SetLoops(2, LoopType::Yoyo);
}

void MenuS::ShowCoinGain(int val) {
    if (!coinGainT || val <= 0) return;
    Node* n = coinGainT->node;
    KillTweensOf(n);
    KillTweensOf(coinGainT);
    n->SetActive(true);
    coinGainT->text = "+" + std::to_string(val);
    coinGainT->color.a = 1;
    n->anchoredPosition = coinGainFrom;
    n->scale = Vec3::One() * 0.6f;
    TweenScale(n, 1, 0.3f).SetEase(Ease::OutBack);
    TweenAnchoredY(n, coinGainFrom.y - 50, coinGainSeconds).SetEase(Ease::OutCubic);
    TweenFade(coinGainT, 0, 0.5f).SetDelay(coinGainSeconds - 0.5f).OnComplete([n] { n->SetActive(false); });
}

void MenuS::OnDisplayCoin() {
    if (coinT) coinT->text = std::to_string(cointTemp);
}

void MenuS::SetShowFreeCoinBtn(bool val) {
    if (freeCoinBtn) freeCoinBtn->node->SetActive(val);
}

void MenuS::DisplaySong() {
    if (songT && ListTrack::Instance) songT->text = ListTrack::Instance->GetSong();
}

void MenuS::DisplayLevel() {
    if (levelT) levelT->text = "Lv." + std::to_string(Global().levelPlayer);
}

void MenuS::DisplayExp() {
    const GlobalVarS& g = Global();
    if (expT) expT->text = std::to_string(g.expPlayerCurr) + "/" + std::to_string(g.expPlayerMax);
    if (expImg)
        expImg->fillAmount = g.expPlayerMax != 0
                                 ? static_cast<float>(g.expPlayerCurr) / static_cast<float>(g.expPlayerMax)
                                 : 0.0f;
}

void MenuS::ClickStart() {
    PlayClick();
    Global().modeGame = 0;
    if (MenuM::Instance) MenuM::Instance->GotoGame();
}

void MenuS::ClickSelectChara() {
    PlayClick();
    if (MenuM::Instance) MenuM::Instance->ShowCharaSelectS(true);
}

void MenuS::ClickTrack() {
    PlayClick();
    if (MenuM::Instance) MenuM::Instance->ShowTrackS(true);
}

void MenuS::ClickRank() {
    PlayClick();
    if (MenuM::Instance) MenuM::Instance->ShowRankS(true);
}

void MenuS::ClickBuy() {
    PlayClick();
    if (MenuM::Instance) MenuM::Instance->ShowBuyS(true, 0);
}

void MenuS::ClickCredit() {
    PlayClick();
    if (MenuM::Instance) MenuM::Instance->ShowCreditS(true);
}

void MenuS::ClickFb() {
    PlayClick();
    MenuLinks::Open(GetEngine(), fbPageUrl);
}

void MenuS::ClickFreeCoin() {
    PlayClick();
    if (MenuM::Instance) MenuM::Instance->ShowFreeCoinS(true);
}

void MenuS::ClickCoupon() {
    PlayClick();
    if (MenuM::Instance) MenuM::Instance->ShowCouponS(true);
}

void MenuS::ClickProfile() {
    PlayClick();
    if (MenuM::Instance) MenuM::Instance->ShowProfileS(true);
}

void MenuS::ClickPVP() {
    PlayClick();
    // Two-player matches open at level 3.
    MenuM* menu = MenuM::Instance;
    if (Global().levelPlayer <= 2 || !menu || !menu->pvpS) {
        if (InfoS::Instance) InfoS::Instance->DisplayInfo(pvpLevelText);
        return;
    }
    Global().modeGame = 1;
    menu->ShowPVPS(true);
}

void MenuS::ClickVote() {
    PlayClick();
    if (Global().isDoneVote == 1) {
        MenuLinks::Open(GetEngine(), votePostUrl);
        return;
    }
    CallApiUpdateDoneVote();
}

void MenuS::CallApiUpdateDoneVote() {
    // No busy flag: a second press while this runs sends the same update again.
    BackendClient::Of(GetEngine())
        .UpdatePlayerData(
            {{"isDoneVote", "1"}}, [this](const UpdatePlayerData::Answer&) { OnUpdateDoneVoteSuccess(); },
            [this](const ErrorReport& e) { OnUpdateDoneVoteFailure(e); }, this);
}

void MenuS::OnUpdateDoneVoteSuccess() {
    Log::Info("Success update doneVote");
    Global().isDoneVote = 1;
    if (auto* pulse = PulseOf(voteBtn)) pulse->StopAnim();
    MenuLinks::Open(GetEngine(), votePostUrl);
}

void MenuS::OnUpdateDoneVoteFailure(const ErrorReport& error) {
    if (InfoS::Instance) InfoS::Instance->DisplayError(error, [this] { CallApiUpdateDoneVote(); });
}

}  // namespace bs
