/*
 * Turns an id into one of two animator triggers.
 */
#include "ui/AnimICChar.h"

#include "engine/anim/Animator.h"

namespace bs {

void AnimICChar::PlayAnim(int id) {
    if (anim) anim->SetTrigger(id != 0 ? "Happy" : "Sad");
}

}  // namespace bs
