#include "startup/SplashS.h"

#include "match/SoundS.h"
#include "platform/Engine.h"

namespace bs {

void SplashS::FinishAnimSplash() {
    GetEngine().LoadScene("MenuS");
    if (SoundS::Instance) SoundS::Instance->PlayBgm(SoundS::bgmMenu);
}

}  // namespace bs
