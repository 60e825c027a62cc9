#pragma once
#include <memory>
#include <string>

#include "engine/core/Behaviour.h"

namespace bs {

class Button;
class Image;
class Text;
class Texture;

// One cell of the character selection. A new cell is locked: its lock overlay shown and its
// select part hidden; it counts as locked exactly while the overlay is shown.
class CharaSelectItemS : public Behaviour {
public:
    Text* nameT = nullptr;
    Image* img = nullptr;
    Button* selectBtn = nullptr;
    Node* selectCont = nullptr;  // first child holds the button label
    Node* lockObj = nullptr;
    Image* frameImg = nullptr;  // the cell's card
    Image* pillImg = nullptr;   // the plate behind the button label
    std::string id;

    Button* GetBtn() const { return selectBtn; }
    std::string GetName() const;
    const std::string& GetID() const { return id; }
    bool IsLocked() const;
    void SetID(const std::string& val) { id = val; }
    void SetName(const std::string& val);
    void SetImg(std::shared_ptr<Texture> val);
    void SetBtnText(const std::string& val);
    void SetUnlocked();
    // The chosen dancer's cell stands out: a filled pill and a bright frame; the others keep a
    // plain outlined pill.
    void ShowChosen(bool chosen);
    bool IsShownChosen() const { return shownChosen; }
    // The label under selectCont ("Select" / "Selected"), or null.
    Text* BtnLabel() const;

private:
    bool shownChosen = false;
};

}  // namespace bs
