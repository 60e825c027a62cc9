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
    if (GlobalVarS::Instance && GlobalVarS::Instance->isProgress) return false;
    // Matchmaking that stopped before a room (no token, no connection) leaves the panel closable
    // too: otherwise the player would have no way out of it.
    return IsuserInRoom() || (pvpConS && !pvpConS->isConnecting);
}

void PVPS::ClickClose() {
    if (!CanClose()) return;
    if (IsuserInRoom()) LeftRoom();
    if (SoundS::Instance) SoundS::Instance->PlaySfx(0);
    node->SetActive(false);
}

}  // namespace bs
