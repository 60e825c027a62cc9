#pragma once
#include "engine/core/Engine.h"

namespace bs {

class InputField;

// Who holds the keyboard focus of the text fields. The input system is the one that does; a
// field reaches it through this face so the interface elements need not know the input layer.
class TextFocus : public EngineSystem {
public:
    static TextFocus* Of(const Engine& engine) { return engine.GetSystem<TextFocus>(); }

    virtual InputField* Focused() const = 0;
    // Moves the keyboard focus; the field that had it ends its edit.
    virtual void Focus(InputField* field) = 0;
};

}  // namespace bs
