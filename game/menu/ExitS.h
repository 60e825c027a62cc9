#pragma once
#include <string>

#include "engine/core/Behaviour.h"

namespace bs {

class Button;

// The exit dialog: the first confirmation since it was shown brings an interstitial advert,
// the next one quits. It also carries the store pages of two other games of the studio.
class ExitS : public Behaviour {
public:
    Button* mgBtn0 = nullptr;
    Button* mgBtn1 = nullptr;
    Button* OkBtn = nullptr;
    Button* NoBtn = nullptr;
    int count = 0;  // confirmations since the dialog was last shown

    // Store-page addresses of promoted game 1 and 2 (settings).
    std::string mgUrl0;
    std::string mgUrl1;

    void ClickMgBtn0();
    void ClickMgBtn1();
    void ClickOk();
    void ClickNO();

protected:
    void Awake() override;
    void OnEnable() override;
};

}  // namespace bs
