#include "menu/CreditS.h"

#include "match/SoundS.h"
#include "menu/MenuM.h"

namespace bs {

void CreditS::ClickClose() {
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxButton);
    if (MenuM::Instance) MenuM::Instance->ShowCreditS(false);
}

}  // namespace bs
