#pragma once
#include "AudioBuffer.h"

namespace bs {

// The game's nine sound effects by id: 0 button click, 1 refusal, 2 correct arrow, 3 wrong
// arrow, 4 level-up, 5 win sting, 6 lose sting, 7 hit, 8 miss.
class SfxBank {
public:
    static constexpr int count = 9;

    // Throws std::out_of_range for an id outside 0..count-1.
    static AudioBuffer Render(int id);
};

}  // namespace bs
