#pragma once

namespace bs {

// One note of a phrase; positions and lengths in sixteenth-note steps.
struct NoteEvent {
    int step = 0;
    int length = 1;
    int midi = 60;
    float velocity = 1.0f;
};

}  // namespace bs
