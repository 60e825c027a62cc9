#pragma once
#include "Canvas.h"
#include "DancerLook.h"

namespace bs {

// The dancer's bust on a glass card: head, hair, face, torso in the outfit colours and the
// accessory, so the portrait matches the figure on stage.
class PortraitPainter {
public:
    static constexpr int size = 256;

    static Canvas Paint(const DancerLook& look);
};

}  // namespace bs
