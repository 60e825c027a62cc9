/*
 * Puts up one overlay at a time: each request first asks Showing(), and Show() builds a new
 * overlay and remembers it, with its life token, only when there is none.
 */
#include "platform/AdvertLocal.h"

#include "engine/core/Log.h"

namespace bs {

AdvertOverlay* AdvertLocal::Showing() const {
    // The life token is tested first, so a pointer to a destroyed overlay is not followed.
    return showingLife.expired() || !showing || showing->IsFinished() ? nullptr : showing;
}

AdvertOverlay* AdvertLocal::Show(AdvertOverlay::Kind kind, float seconds, std::function<void(bool)> onDone) {
    showing = AdvertOverlay::Build(engine, kind, seconds, std::move(onDone));
    showingLife = showing->Life();
    return showing;
}

void AdvertLocal::ShowInterstitial() {
    if (Showing()) return;
    Show(AdvertOverlay::Kind::Interstitial, options.interstitialSeconds, nullptr);
}

void AdvertLocal::ShowVideoInterstitial() {
    if (Showing()) return;
    Show(AdvertOverlay::Kind::VideoInterstitial, options.videoSeconds, nullptr);
}

bool AdvertLocal::IsRewardedVideoReady() const {
    return options.rewardedReady && !Showing();
}

void AdvertLocal::ShowRewardedVideo(std::function<void(bool)> onDone) {
    if (!IsRewardedVideoReady()) {
        Log::Info("no rewarded video is ready");
        // Runs inside this call, so the caller must be ready for its callback before
        // ShowRewardedVideo() returns.
        if (onDone) onDone(false);
        return;
    }
    Show(AdvertOverlay::Kind::RewardedVideo, options.rewardedSeconds, std::move(onDone));
}

}  // namespace bs
