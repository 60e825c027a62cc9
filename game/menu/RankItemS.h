#pragma once
#include <cstdint>
#include <string>

#include "engine/core/Behaviour.h"

namespace bs {

class Engine;
class Text;

// One leaderboard row: rank, display name and rating on a glass card.
class RankItemS : public Behaviour {
public:
    static constexpr const char* templateName = "Menu/RankItem";

    Text* noT = nullptr;
    Text* nameT = nullptr;
    Text* scoreT = nullptr;

    // "<val>."
    void SetNo(int val);
    void Setname(const std::string& val);
    void SetScore(int64_t val);

    // Registers the row's template (a 1040x56 card) with the engine once.
    static void RegisterTemplate(Engine& engine);
};

}  // namespace bs
