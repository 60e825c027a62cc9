/*
 * Keeps non-owning lists of cameras and target groups, which add themselves on waking and remove
 * themselves on destruction, and uses them to frame cameras and to clear dead targets.
 */
#include "engine/render/CameraSystem.h"

#include <algorithm>

#include "engine/render/Camera.h"
#include "engine/render/CameraTargetGroup.h"

namespace bs {

CameraSystem& CameraSystem::Ensure(Engine& engine) {
    if (auto* s = Of(engine)) return *s;
    return *engine.AddSystem<CameraSystem>(&engine);
}

void CameraSystem::Register(Camera* c) {
    // A second registration is ignored, so a camera is framed once per pass.
    if (std::find(cameras.begin(), cameras.end(), c) == cameras.end()) cameras.push_back(c);
}
void CameraSystem::Unregister(Camera* c) {
    std::erase(cameras, c);
}
void CameraSystem::Register(CameraTargetGroup* g) {
    if (std::find(groups.begin(), groups.end(), g) == groups.end()) groups.push_back(g);
}
void CameraSystem::Unregister(CameraTargetGroup* g) {
    std::erase(groups, g);
}

Camera* CameraSystem::Main() const {
    for (Camera* c : cameras)
        if (c->IsActiveAndEnabled() && !c->node->IsDestroyed()) return c;
    return nullptr;
}

void CameraSystem::AfterLateUpdate() {
    for (size_t i = 0; i < cameras.size(); ++i) {
        Camera* c = cameras[i];
        if (!c->IsActiveAndEnabled()) continue;
        c->Frame(c->useUnscaledTime ? engine->time.unscaledDeltaTime : engine->time.deltaTime);
    }
}

void CameraSystem::OnNodeDestroyed(Node& node) {
    // Inactive groups are included too, since one enabled again later would otherwise hold a
    // dangling node pointer.
    for (CameraTargetGroup* g : groups) g->Forget(node);
}

}  // namespace bs
