#include "match/PlayerUIS.h"

#include "engine/core/Node.h"
#include "engine/core/Texture.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"
#include "startup/PlayerIdentity.h"

namespace bs {

void PlayerUIS::SetPlayerName(std::string val) {
    nameU = PlayerIdentity::Readable(val);
}

void PlayerUIS::SetPlayerPict(std::shared_ptr<Texture> val) {
    // Before the card's picture came, the generated one rather than a blank square.
    if (!val || val->Empty()) val = PlayerIdentity::GuestPictureOf("");
    if (pictImg) pictImg->picture = std::move(val);
}

void PlayerUIS::SetPlayerScore(int val) {
    score = val;
}

void PlayerUIS::SetTargetFollow(Node* val) {
    target = val;
    isInit = true;
    // Nodes are freed at the end of the frame they are destroyed in; a behaviour's life token
    // on the target tells us when that has happened.
    targetTracked = false;
    targetLife.reset();
    if (val && val->BehaviourCount() > 0) {
        targetLife = val->BehaviourAt(0)->Life();
        targetTracked = true;
    }
}

void PlayerUIS::DisplayPlayerUI() {
    if (playerT) playerT->SetText(nameU + "\n" + std::to_string(score));
}

bool PlayerUIS::TargetGone() const {
    if (!target) return true;
    if (targetTracked && targetLife.expired()) return true;
    return target->IsDestroyed();
}

void PlayerUIS::LateUpdate() {
    if (!isInit) return;
    if (TargetGone()) {
        target = nullptr;
        node->Destroy();
        return;
    }
    if (const Camera* cam = Camera::Main(GetEngine())) {
        const Vec2 p = cam->WorldToScreen(Camera::WorldPosition(*target));
        RectLayout::PlaceAt(*node, {p.x + offset.x, p.y + offset.y});
    }
    DisplayPlayerUI();
}

}  // namespace bs
