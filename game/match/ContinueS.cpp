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
        // The offer has lapsed; what follows is the result screen the match already shows.
        Close();
    }
    // The bar never shows a negative fill: it stops at empty.
    if (barTimer) barTimer->fillAmount = timerMax > 0 ? std::clamp(timer / timerMax, 0.0f, 1.0f) : 0.0f;
}

void ContinueS::ClickYes() {
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxWin);
    isReady = false;
    Advert::Of(GetEngine()).ShowRewardedVideo([life = Life(), this](bool ok) {
        if (!life.expired()) CallBackVideoAds(ok);
    });
}

void ContinueS::ClickNo() {
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxWin);
    isReady = false;
    Close();
}

void ContinueS::CallBackVideoAds(bool issuccess) {
    Log::Info("continue video: {}", issuccess ? "watched" : "failed");
    if (!issuccess) {
        if (GameM::Instance) GameM::Instance->ShowResultS(true);
        Close();
        return;
    }
    // The match itself has nothing to resume into; the watched video simply ends the offer.
    Close();
}

void ContinueS::Close() {
    node->SetActive(false);
}

}  // namespace bs
