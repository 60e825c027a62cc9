#pragma once
#include <array>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Texture.h"

namespace bs {

class Image;

// The judgement label: pops the picture of a judgement (Perfect, Great, Good, Cool, Miss) for
// half a second; a new judgement within that time starts it over with the new picture.
class ValueS : public Behaviour {
public:
    Node* rectT = nullptr;                            // the label's root, shown and hidden
    Image* valImg = nullptr;                          // shows the judgement picture
    std::array<std::shared_ptr<Texture>, 5> sprites;  // by judgement id: Perfect .. Miss

    void DisplayT(int id);
    // Hides the label; runs at the end of the pop.
    void FinishAnim();

    static constexpr float popFrom = 0.2f;
    static constexpr float popSeconds = 0.5f;

protected:
    // The label starts hidden.
    void Awake() override { FinishAnim(); }
};

}  // namespace bs
