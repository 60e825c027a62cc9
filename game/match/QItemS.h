#pragma once
#include <array>
#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/core/Texture.h"

namespace bs {

class Engine;
class Image;

// One arrow cell of the arrow row: the direction it asks for, its picture, and the feedback of
// an entry (a burst of a copy of the arrow when it was right, a shake when it was wrong).
class QItemS : public Behaviour {
public:
    int id = 0;            // the direction code this cell asks for
    Image* img = nullptr;  // the arrow
    Image* efC = nullptr;  // the burst copy, hidden except during the burst
    std::array<Color, 2> colors{Color{1, 1, 1, 0.9f}, Color::Hex(0x2BD2FF, 0)};  // burst start, end
    std::array<Color, 2> colorChecked{Color{1, 1, 1, 1}, Color::Hex(0x6E6A80)};  // not entered, entered

    void SetID(int val) { id = val; }
    int GetID() const { return id; }
    void SetSprite(std::shared_ptr<Texture> sp);
    void SetStartColor();
    void PlayAnimCorrect();
    void FinishAnimCorrect();
    void PlayAnimWrong();

    // The burst: the copy grows from 0.2 to 1.5 over 0.35 s; 0.15 s in, its tint runs to
    // colors[1] over 0.5 s, and it hides when that ends.
    static constexpr float burstFrom = 0.2f;
    static constexpr float burstTo = 1.5f;
    static constexpr float burstSeconds = 0.35f;
    static constexpr float fadeDelay = 0.15f;
    static constexpr float fadeSeconds = 0.5f;
    // The shake: a punch of 0.5 over 0.5 s with 20 swings, elasticity 0.5.
    static constexpr float shakePunch = 0.5f;
    static constexpr float shakeSeconds = 0.5f;
    static constexpr int shakeSwings = 20;
    static constexpr float shakeElasticity = 0.5f;

    // The cell template: an 88x88 cell holding the arrow and, over it, the burst copy, both
    // filling the cell.
    static constexpr const char* templateName = "QItem";
    static constexpr float cellSize = 88;
    static Node* BuildCell(Node* parent);
    static void RegisterTemplate(Engine& engine);
};

}  // namespace bs
