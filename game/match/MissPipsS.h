#pragma once
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"

namespace bs {

class Image;

// The misses still allowed, as a row of pips in the HUD's top panel: as many as the match
// allows (at most the pips there are), full while allowed, empty once used, so a new player
// sees the loss coming. A pip that is used flashes white and jolts before it settles empty.
class MissPipsS : public Behaviour {
public:
    std::vector<Image*> pips;  // left to right; the allowance fills them from the left
    Color fullColor{1, 1, 1, 1};
    Color emptyColor{0, 0, 0, 0.5f};
    Color flashColor{1, 1, 1, 1};

    // `left` of `allowed` misses remain: pips past `allowed` are hidden, the first `left` full.
    void SetMisses(int left, int allowed);
    int Left() const { return left; }
    int Allowed() const { return allowed; }

    static constexpr float flashSeconds = 0.45f;

private:
    int left = -1;
    int allowed = -1;
};

}  // namespace bs
