#pragma once
#include <functional>
#include <memory>

#include "platform/Advert.h"
#include "platform/AdvertOverlay.h"

namespace bs {

// The advert provider for a machine without an advert network: each advert is a full-screen
// overlay over everything (it takes every touch) that runs for its length and has a close
// button. A rewarded video counts down; running to the end is success, closing it earlier is
// failure. Only one advert shows at a time.
class AdvertLocal : public Advert {
public:
    struct Options {
        float interstitialSeconds = 3;
        float videoSeconds = 6;
        float rewardedSeconds = 5;
        bool rewardedReady = true;
    };

    AdvertLocal(Engine& engine, Options options) : engine(engine), options(options) {}

    void ShowInterstitial() override;
    void ShowVideoInterstitial() override;
    // Ready when the setting says so and no advert is on screen.
    bool IsRewardedVideoReady() const override;
    // Not ready: onDone(false) at once.
    void ShowRewardedVideo(std::function<void(bool)> onDone) override;

    // The advert on screen, or null.
    AdvertOverlay* Showing() const;
    const Options& GetOptions() const { return options; }
    Options& MutableOptions() { return options; }

private:
    AdvertOverlay* Show(AdvertOverlay::Kind kind, float seconds, std::function<void(bool)> onDone);

    Engine& engine;
    Options options;
    AdvertOverlay* showing = nullptr;
    std::weak_ptr<const bool> showingLife;
};

}  // namespace bs
