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
    // The label under selectCont ("Select" / "Selected"), or null.
    Text* BtnLabel() const;
};

}  // namespace bs
