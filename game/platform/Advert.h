#pragma once
#include <functional>

#include "engine/core/Engine.h"

namespace bs {

// The advert mediation package as the game uses it: an interstitial, a video interstitial, and
// a rewarded video whose callback says whether it was watched to the end. One per engine,
// reached with Of(engine); a real package, or the local provider (AdvertLocal) with the lengths
// the settings give, is added as an engine system before anything asks (the game's start-up);
// otherwise a local provider with the default lengths is made on first use.
class Advert : public EngineSystem {
public:
    static Advert& Of(Engine& engine);

    virtual void ShowInterstitial() = 0;
    virtual void ShowVideoInterstitial() = 0;
    virtual bool IsRewardedVideoReady() const = 0;
    // onDone(true) once the video has been watched to its end; onDone(false) when it was closed
    // early or could not be shown. Called on the main thread, exactly once.
    virtual void ShowRewardedVideo(std::function<void(bool)> onDone) = 0;
};

}  // namespace bs
