/*
 * Plays the button sound and hides the credits through MenuM, skipping whichever is absent.
 */
#include "menu/CreditS.h"

#include "menu/MenuM.h"
#include "sound/SoundS.h"

namespace bs {

void CreditS::ClickClose() {
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxButton);
    if (MenuM::Instance) MenuM::Instance->ShowCreditS(false);
}

}  // namespace bs
