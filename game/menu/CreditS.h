#pragma once
#include "engine/core/Behaviour.h"

namespace bs {

// The credits dialog; its content is laid out by the scene.
class CreditS : public Behaviour {
public:
    void ClickClose();
};

}  // namespace bs
