#pragma once
#include <memory>

#include "engine/core/Math.h"
#include "engine/core/Texture.h"
#include "engine/render/StageDrawable.h"

namespace bs {

// A flat picture or shape standing on the stage. It fills its node's stage rectangle: node.size
// in world units with node.pivot at the node's position, turned by rotation.z and scaled, as
// the camera projects it (Camera::StageCorners). Without a picture it is a plain shape.
class StageSprite : public StageDrawable {
public:
    enum class Shape { Rectangle, RoundedRectangle, Ellipse };

    std::shared_ptr<Texture> picture;  // null: the shape in colour
    Shape shape = Shape::Rectangle;
    float cornerRadius = 0.1f;  // world units, RoundedRectangle only
    Color color{1, 1, 1, 1};    // tints the picture
    bool additive = false;      // light (glows, spotlight cones) rather than paint

    void Draw(Renderer& renderer, const Camera& camera) override;
};

}  // namespace bs
