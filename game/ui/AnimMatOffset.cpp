/*
 * Advances an offset by frame time and applies it to both axes.
 */
#include "ui/AnimMatOffset.h"

#include "engine/core/Engine.h"
#include "engine/ui/Image.h"

namespace bs {

void AnimMatOffset::Update() {
    speed += 0.5f * GetEngine().time.deltaTime;
    if (img) img->textureOffset = {speed, speed};
}

}  // namespace bs
