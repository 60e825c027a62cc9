#pragma once
#include <vector>

#include "engine/core/Engine.h"

namespace bs {

class Camera;
class CameraTargetGroup;

// Frames every active camera after the frame's LateUpdate (so it sees where everything ended
// up) and clears group members whose node is destroyed. Cameras and groups add it to their
// engine themselves when they wake.
class CameraSystem : public EngineSystem {
public:
    static CameraSystem* Of(const Engine& engine) { return engine.GetSystem<CameraSystem>(); }
    static CameraSystem& Ensure(Engine& engine);

    explicit CameraSystem(Engine* owner) : engine(owner) {}

    void Register(Camera* camera);
    void Unregister(Camera* camera);
    void Register(CameraTargetGroup* group);
    void Unregister(CameraTargetGroup* group);

    // The first active and enabled camera, in the order they woke.
    Camera* Main() const;
    const std::vector<Camera*>& Cameras() const { return cameras; }

    void AfterLateUpdate() override;
    void OnNodeDestroyed(Node& node) override;

private:
    Engine* engine;
    std::vector<Camera*> cameras;
    std::vector<CameraTargetGroup*> groups;
};

}  // namespace bs
