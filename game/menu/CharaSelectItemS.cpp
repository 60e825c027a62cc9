/*
 * Shows one character's card: its name, picture, lock and select button. The parts are optional,
 * so the setters pass over one that is null, and the lock state is read from the lock node itself
 * rather than kept apart.
 */
#include "menu/CharaSelectItemS.h"

#include "engine/core/Node.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace bs {

std::string CharaSelectItemS::GetName() const {
    return nameT ? nameT->text : std::string();
}

bool CharaSelectItemS::IsLocked() const {
    return lockObj && lockObj->ActiveSelf();
}

void CharaSelectItemS::SetName(const std::string& val) {
    if (nameT) nameT->text = val;
}

void CharaSelectItemS::SetImg(std::shared_ptr<Texture> val) {
    if (img) img->picture = std::move(val);
}

// The label is looked up on each call, as the first text found under the select container's first
// child; null if there is none.
Text* CharaSelectItemS::BtnLabel() const {
    Node* first = selectCont ? selectCont->Child(0) : nullptr;
    return first ? first->GetInChildren<Text>() : nullptr;
}

void CharaSelectItemS::SetBtnText(const std::string& val) {
    if (Text* label = BtnLabel()) label->text = val;
}

// Changes only the look and remembers the state in shownChosen; the label's words are set through
// SetBtnText.
void CharaSelectItemS::ShowChosen(bool chosen) {
    shownChosen = chosen;
    const Color lime = Color::Hex(0x7CFF6B), cyan = Color::Hex(0x2BD2FF);
    if (pillImg) {
        pillImg->color = chosen ? lime : cyan.WithAlpha(0.18f);
        pillImg->outlineColor = chosen ? lime : cyan;
    }
    if (Text* label = BtnLabel()) label->color = chosen ? Color::Hex(0x0B0620) : Color::Hex(0xFFFFFF);
    if (frameImg) {
        frameImg->outlineWidth = chosen ? 4.0f : 2.0f;
        frameImg->outlineColor = chosen ? lime : Color::Hex(0x6C4BD8);
    }
}

// Hiding the lock is also what makes IsLocked return false.
void CharaSelectItemS::SetUnlocked() {
    if (lockObj) lockObj->SetActive(false);
    if (selectCont) selectCont->SetActive(true);
}

}  // namespace bs
