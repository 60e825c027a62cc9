#pragma once
#include <functional>

#include "engine/core/Behaviour.h"

namespace bs {

class Button;
class Engine;
class Image;
class Text;

// One local advert on screen: a full-screen overlay that takes every touch, a card with the
// "video" (a short animated card of one of the studio's promoted games, in turn, with a
// progress bar filling over the advert's length and the seconds left) and a close button. It
// runs on real time, so a paused or slowed game does not stretch it.
class AdvertOverlay : public Behaviour {
public:
    enum class Kind { Interstitial, VideoInterstitial, RewardedVideo };

    Kind kind = Kind::Interstitial;
    float length = 3;  // seconds
    float elapsed = 0;
    // Rewarded videos: told once whether the video ran to its end.
    std::function<void(bool)> onDone;

    Text* titleT = nullptr;
    Text* countdownT = nullptr;
    Image* progressImg = nullptr;
    Button* closeBtn = nullptr;
    int promoted = 0;  // which promoted game the video shows: 0 Neon Drift, 1 Tile Tempo

    // Closing before the end: a rewarded video fails; the others simply end.
    void ClickClose();
    bool IsFinished() const { return finished; }
    float SecondsLeft() const { return length > elapsed ? length - elapsed : 0; }

    // Builds the overlay as the last (topmost) root of the engine.
    static AdvertOverlay* Build(Engine& engine, Kind kind, float length, std::function<void(bool)> onDone);

protected:
    void Awake() override;
    void Update() override;

private:
    void Finish(bool success);
    void ShowProgress();
    static void BuildPromotion(Node* screen, int which);

    bool finished = false;
};

}  // namespace bs
