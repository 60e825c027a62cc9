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

Text* CharaSelectItemS::BtnLabel() const {
    Node* first = selectCont ? selectCont->Child(0) : nullptr;
    return first ? first->GetInChildren<Text>() : nullptr;
}

void CharaSelectItemS::SetBtnText(const std::string& val) {
    if (Text* label = BtnLabel()) label->text = val;
}

void CharaSelectItemS::SetUnlocked() {
    if (lockObj) lockObj->SetActive(false);
    if (selectCont) selectCont->SetActive(true);
}

}  // namespace bs
