#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "engine/core/Behaviour.h"

namespace bs {

class Text;

// The score counter of the match HUD: counts the shown number towards each new score while the
// element pulses.
class ScoreS : public Behaviour {
public:
    std::array<Text*, 2> scoreT{};  // face and shadow, both show the same text
    Node* rect = nullptr;           // the element that pulses
    int32_t scoreTemp = 0;          // the value shown, moving towards the last score asked for

    // Counts the shown score to val over 0.5 s; every call runs its own count and pulse.
    void UpdateScore(int val);
    // Writes scoreTemp to both labels.
    void OnDisplayCoin();

    // At least six digits with leading zeros: 0 -> "000000", 60 -> "000060", 1234567 as is.
    static std::string FormatScore(int val);

    static constexpr float countSeconds = 0.5f;
    static constexpr float pulseScale = 1.2f;
    static constexpr float pulseSeconds = 0.35f;
};

}  // namespace bs
