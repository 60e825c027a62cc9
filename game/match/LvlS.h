#pragma once
#include <array>
#include <string>

#include "engine/core/Behaviour.h"

namespace bs {

class Text;

// The in-match level label: "LV. " and the level, with a short squeeze each time it changes.
class LvlS : public Behaviour {
public:
    std::array<Text*, 2> lvlT{};  // face and shadow
    Node* rect = nullptr;         // the element that pulses

    void SetLvlT(int val);

    static std::string LevelText(int val) { return "LV. " + std::to_string(val); }
    static constexpr float pulseScale = 0.8f;
    static constexpr float pulseSeconds = 0.35f;
};

}  // namespace bs
