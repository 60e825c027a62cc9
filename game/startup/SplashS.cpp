/*
 * Leaves the splash for the menu and starts the menu music if SoundS exists.
 */
#include "startup/SplashS.h"

#include "engine/core/Engine.h"
#include "sound/SoundS.h"

namespace bs {

void SplashS::FinishAnimSplash() {
    GetEngine().LoadScene("MenuS");
    if (SoundS::Instance) SoundS::Instance->PlayBgm(SoundS::bgmMenu);
}

}  // namespace bs
