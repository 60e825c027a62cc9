#pragma once
#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/ui/RectLayout.h"

namespace bs {

class CameraTargetGroup;
class Engine;

// The stage camera. Its node is the stage: every descendant is a stage node placed by its
// position, rotation.z and scale in world units (x right, y up, z away from the viewer),
// composed down from the camera's node (whose own transform is not applied). Everything else is
// interface and uses RectLayout.
//
// Projection (world -> reference-canvas pixels, y down), with the focus point drawn at the
// viewport's centre C:
//     k      = D / (D + (z - focus.z))          (D = perspectiveDistance; k = 1 when D <= 0)
//     x_scr  = C.x + (x - focus.x) * k / unitsPerPixel
//     y_scr  = C.y - (y - focus.y) * k / unitsPerPixel
// so on the focus plane it is orthographic, and things further away shrink towards the focus,
// which gives the floor its perspective. A stage node's rectangle is node.size world units with
// the pivot (fractions from its top-left, as on the canvas) at the node's position; StageCorners
// gives its four drawn corners. Sprites drawn at a point (particles) scale by PixelsPerUnitAt(z).
//
// Framing (each frame after LateUpdate, by CameraSystem): the target group's weighted centre
// becomes the focus, and the zoom is the smallest that keeps every member's box (point +-
// radius) inside the viewport less the margin, clamped to [minUnitsPerPixel,
// maxUnitsPerPixel]; both ease towards that with the damping time. The first framing snaps.
// With the defaults, a lone member of radius 1.7 is framed at 1/176.5 units per pixel, so a
// 2.6-unit figure stands about 460 px tall.
class Camera : public Behaviour {
public:
    CameraTargetGroup* group = nullptr;   // null: the one on this node, if any
    Rect viewport{0, 100, 1920, 700};     // canvas area the members are framed in
    float margin = 50;                    // canvas pixels kept free inside the viewport
    float dampingTime = 0.4f;             // seconds; 0 follows at once
    float minUnitsPerPixel = 1.7f / 300;  // closest zoom
    float maxUnitsPerPixel = 0.05f;       // furthest zoom
    float perspectiveDistance = 12;
    bool useUnscaledTime = false;

    // The state the projection uses; framing moves it, code may set it.
    Vec3 focus{0, 1.5f, 0};
    float unitsPerPixel = 1.7f / 300;

    Vec2 WorldToScreen(Vec3 world) const;
    // The world point at depth worldZ that projects to the canvas point.
    Vec3 ScreenToWorld(Vec2 canvasPoint, float worldZ = 0) const;
    float PixelsPerUnitAt(float worldZ) const;
    float DepthFactor(float worldZ) const;

    // One framing step of dt seconds; SnapToTargets frames at once.
    void Frame(float dt);
    void SnapToTargets();

    // The four drawn corners (top-left, top-right, bottom-right, bottom-left) of a stage node.
    void StageCorners(const Node& stageNode, Vec2 out[4]) const;

    // The first active camera of the engine (of the current engine without one).
    static Camera* Main(const Engine& engine);
    static Camera* Main();
    // The camera whose stage holds the node (an ancestor's), or null for interface nodes.
    static Camera* StageOf(const Node& node);

    // A stage node's transform composed down from its stage (or from the root off-stage).
    struct WorldTransform {
        Vec3 position;
        float rotationZ = 0;  // degrees, counter-clockwise
        Vec2 scale{1, 1};
        Affine2 toWorld;  // local x,y -> world x,y
    };
    static WorldTransform TransformOf(const Node& node);
    static Vec3 WorldPosition(const Node& node) { return TransformOf(node).position; }

protected:
    void Awake() override;
    void OnDestroy() override;

private:
    CameraTargetGroup* Group();
    bool Target(Vec3& desiredFocus, float& desiredUnitsPerPixel);
    bool framed = false;
};

}  // namespace bs
