/*
 * Binds the exit dialog's buttons and decides what a confirmation does by counting them. OnEnable
 * resets the count, so quitting takes two confirmations within one showing.
 */
#include "menu/ExitS.h"

#include "engine/ui/Button.h"
#include "menu/MenuLinks.h"
#include "menu/MenuM.h"
#include "platform/Advert.h"
#include "sound/SoundS.h"

namespace bs {

namespace {
void PlayClick() {
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxButton);
}
}  // namespace

void ExitS::Awake() {
    if (mgBtn0) mgBtn0->AddListener([this] { ClickMgBtn0(); });
    if (mgBtn1) mgBtn1->AddListener([this] { ClickMgBtn1(); });
    if (OkBtn) OkBtn->AddListener([this] { ClickOk(); });
    if (NoBtn) NoBtn->AddListener([this] { ClickNO(); });
}

void ExitS::OnEnable() {
    count = 0;
}

void ExitS::ClickOk() {
    PlayClick();
    // The count is raised before the advert or the quit starts, so the next press already sees the
    // new value.
    const int before = count++;
    if (before == 0)
        Advert::Of(GetEngine()).ShowInterstitial();
    else
        MenuLinks::Quit(GetEngine());
}

void ExitS::ClickNO() {
    PlayClick();
    if (MenuM::Instance) MenuM::Instance->ShowExitS(false);
}

void ExitS::ClickMgBtn0() {
    PlayClick();
    MenuLinks::Open(GetEngine(), mgUrl0);
}

void ExitS::ClickMgBtn1() {
    PlayClick();
    MenuLinks::Open(GetEngine(), mgUrl1);
}

}  // namespace bs
