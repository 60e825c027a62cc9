#include "match/ContinueS.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "match/GameM.h"
#include "platform/Advert.h"
#include "sound/SoundS.h"

namespace bs {

void ContinueS::Awake() {
    if (YBtn) YBtn->AddListener([this] { ClickYes(); });
    if (NBtn) NBtn->AddListener([this] { ClickNo(); });
}

void ContinueS::OnEnable() {
    isReady = true;
    waitingForVideo = false;
    timer = timerMax;
    if (barTimer) barTimer->fillAmount = 1;
}

void ContinueS::Update() {
    if (isReady) CountdownTimer();
}

void ContinueS::CountdownTimer() {
    timer -= GetEngine().time.deltaTime;
    if (timer < 0) {
        isReady = false;
        // The offer has lapsed: the match ends as it would have without it.
        if (GameM::Instance) GameM::Instance->DeclineContinue();
        Close();
    }
    // The bar never shows a negative fill: it stops at empty.
    if (barTimer) barTimer->fillAmount = timerMax > 0 ? std::clamp(timer / timerMax, 0.0f, 1.0f) : 0.0f;
}

void ContinueS::ClickYes() {
    // One video for one offer: a second press while it plays asks for nothing more.
    if (waitingForVideo) return;
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxWin);
    isReady = false;
    waitingForVideo = true;
    Advert::Of(GetEngine()).ShowRewardedVideo([life = Life(), this](bool ok) {
        if (!life.expired()) CallBackVideoAds(ok);
    });
}

void ContinueS::ClickNo() {
    if (waitingForVideo) return;
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxWin);
    isReady = false;
    if (GameM::Instance) GameM::Instance->DeclineContinue();
    Close();
}

void ContinueS::CallBackVideoAds(bool issuccess) {
    Log::Info("continue video: {}", issuccess ? "watched" : "failed");
    waitingForVideo = false;
    GameM* game = GameM::Instance;
    Close();
    if (!game) return;
    if (issuccess) {
        game->ContinueMatch();
        return;
    }
    game->DeclineContinue();
    game->ShowResultS(true);
}

void ContinueS::Close() {
    node->SetActive(false);
}

}  // namespace bs
