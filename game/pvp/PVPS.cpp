#include "pvp/PVPS.h"

#include "profile/GlobalVarS.h"
#include "pvp/PVPConnectS.h"
#include "sound/SoundS.h"

namespace bs {

void PVPS::OnEnable() {
    if (pvpConS) pvpConS->ConnectAuth();
}

bool PVPS::IsuserInRoom() const {
    return pvpConS && pvpConS->isUserInRoom();
}

void PVPS::LeftRoom() {
    if (pvpConS) pvpConS->LeftRoom();
}

void PVPS::SetOfflineMode() {
    if (pvpConS) pvpConS->SetOfflineMode();
}

bool PVPS::CanClose() const {
    // Whenever no backend or room step is under way the player can leave the panel: from a room,
    // from a search that stopped before one (no token, no connection), or from one that waits.
    return !(GlobalVarS::Instance && GlobalVarS::Instance->isProgress);
}

void PVPS::ClickClose() {
    if (!CanClose()) return;
    if (pvpConS) pvpConS->StopSearching();
    if (SoundS::Instance) SoundS::Instance->PlaySfx(0);
    node->SetActive(false);
}

}  // namespace bs
