#pragma once
#include "engine/core/Behaviour.h"

namespace bs {

class Button;
class Image;

// The continue offer: watch a rewarded video to continue, under a short countdown shown as a
// shrinking bar. Nothing in the match flow opens it. Yes plays the video (the bar stops where
// it is); a video that fails opens the result screen; a watched video, no, and the countdown
// running out close the dialog.
class ContinueS : public Behaviour {
public:
    Button* YBtn = nullptr;
    Button* NBtn = nullptr;
    Image* barTimer = nullptr;  // fill amount: the time left, 1 to 0
    float timerMax = 5;
    float timer = 5;
    bool isReady = false;  // the countdown runs while set

    void ClickYes();
    void ClickNo();
    void CountdownTimer();
    void CallBackVideoAds(bool issuccess);

protected:
    void Awake() override;
    void OnEnable() override;
    void Update() override;

private:
    void Close();
};

}  // namespace bs
