#pragma once
#include "engine/core/Behaviour.h"

namespace bs {

class PVPConnectS;

// The PvP panel of the menu: each showing starts matchmaking anew; its close button leaves the
// room. It is the menu's one way to the matchmaking controller.
class PVPS : public Behaviour {
public:
    PVPConnectS* pvpConS = nullptr;

    bool IsuserInRoom() const;
    void LeftRoom();
    void SetOfflineMode();
    void ClickClose();
    // Whether the close button would do something now (the player can leave this panel).
    bool CanClose() const;

protected:
    void OnEnable() override;
};

}  // namespace bs
