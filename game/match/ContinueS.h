#pragma once
#include "engine/core/Behaviour.h"

namespace bs {

class Button;
class Image;

// The continue offer: when a solo match's last allowed miss is counted, the match controller
// holds the match and shows this, once a match. Watch a rewarded video to continue, under a
// short countdown shown as a shrinking bar. Yes plays the video (the bar stops where it is); a
// watched video resumes the match where it stopped with one miss allowed (GameM::ContinueMatch);
// no and the countdown running out end the match lost (GameM::DeclineContinue), so the result
// screen follows; a video that fails ends it and opens the result screen at once.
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
    bool waitingForVideo = false;  // yes was pressed; the video's answer decides
};

}  // namespace bs
