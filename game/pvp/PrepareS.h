#pragma once
#include <array>
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"
#include "engine/core/Texture.h"

namespace bs {

// The pre-match screen of a two-player match, as far as the match itself reads it: two player
// cards (card k for actor number k + 1) with a name and a picture. The countdown, the song line
// and the card looks come with the two-player screens.
class PrepareS : public Behaviour {
public:
    static constexpr int cardCount = 2;

    std::array<std::string, cardCount> names;
    std::array<std::shared_ptr<Texture>, cardCount> picts;

    void SetName(int i, std::string val);
    void SetPict(int i, std::shared_ptr<Texture> val);
    // "" and null for a card index outside 0..1.
    std::string GetName(int i) const;
    std::shared_ptr<Texture> GetPict(int i) const;
};

}  // namespace bs
