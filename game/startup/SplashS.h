#pragma once
#include "engine/core/Behaviour.h"

namespace bs {

// The splash screen: its animation ends by loading the menu scene directly (no loading
// screen) and starting the menu music.
class SplashS : public Behaviour {
public:
    // Called by the splash animation when it ends.
    void FinishAnimSplash();
};

}  // namespace bs
