#pragma once
#include <vector>

#include "engine/core/Behaviour.h"

namespace bs {

class Text;

// The combo counter: "COMBO" over the number. Each new combo slides the widget into place and
// pops the number; it stays on screen until hidden.
class ComboS : public Behaviour {
public:
    Node* rectT = nullptr;         // the widget's root, shown and hidden
    Node* comboRect = nullptr;     // the part that slides in
    Node* comboRectVal = nullptr;  // the number's part, which pops
    std::vector<Text*> comboT;     // every label shows the combo number

    void DisplayT(int val);
    void HideT();

    static constexpr float slideFromY = -60;
    static constexpr float slideToY = -30;
    static constexpr float slideSeconds = 0.35f;
    static constexpr float popFrom = 0.2f;
    static constexpr float popDelay = 0.15f;
    static constexpr float popSeconds = 0.35f;

protected:
    // The widget starts hidden.
    void Awake() override { HideT(); }
};

}  // namespace bs
