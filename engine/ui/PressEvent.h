#pragma once
#include <string>

#include "engine/core/Math.h"

namespace bs {

// The press a button's listeners are called with. Its time is the instant the press happened on
// the input events' clock (the engine's unscaled clock, InputSystem::ClockNow), not the frame
// that handles it: a beat is judged at that instant.
struct PressEvent {
    enum class Source {
        Pointer,  // a touch or a mouse button on the button
        Key,      // a key bound to the button's keyAction (or the selection's confirm key)
        Direct,   // Button::Press() from code, at the frame's time
    };
    Source source = Source::Direct;
    double time = 0;
    Vec2 point;       // Pointer: where on the canvas
    std::string key;  // Key: the SDL key name
};

}  // namespace bs
