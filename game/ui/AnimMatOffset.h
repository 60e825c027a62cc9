#pragma once
#include "engine/core/Behaviour.h"

namespace bs {

class Image;

// Scrolls an image's texture diagonally at half a texture width per second.
class AnimMatOffset : public Behaviour {
public:
    Image* img = nullptr;
    float speed = 0;  // the running texture offset

protected:
    void Update() override;
};

}  // namespace bs
