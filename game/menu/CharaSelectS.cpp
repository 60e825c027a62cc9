/*
 * Fills a grid with one cell per catalog entry and lets the player pick among the unlocked ones. A
 * cell's position in rectCont, its index in DtCharacterList and the value of charaID are the same
 * number, so the cells must stay in catalog order. A click sets charaID, repaints the cells and
 * sends the value to the backend; a successful answer closes the panel and refreshes the menu's
 * dancer. The shared isProgress flag is up during each request, and picking and closing are
 * ignored meanwhile.
 */
#include "menu/CharaSelectS.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "menu/CharaSelectItemS.h"
#include "menu/MenuM.h"
#include "online/BackendClient.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "sound/SoundS.h"
#include "startup/InfoS.h"

namespace bs {

namespace {
GlobalVarS& Global() {
    return *GlobalVarS::Instance;
}

// Null when the container, the child or its component is missing, so callers test a single
// pointer.
CharaSelectItemS* CellAt(Node* cont, size_t i) {
    Node* child = cont ? cont->Child(i) : nullptr;
    return child ? child->Get<CharaSelectItemS>() : nullptr;
}

void ShowInfo(const std::string& text) {
    if (InfoS::Instance) InfoS::Instance->DisplayInfo(text);
}
}  // namespace

void CharaSelectS::Awake() {
    // The cells come first: SetSelectChara walks the children that InitBtn creates.
    InitBtn();
    SetSelectChara();
}

void CharaSelectS::OnEnable() {
    // Unlocking goes before the repaint, because SetSelectChara passes over locked cells and a
    // newly owned one would miss its label.
    if (ListCharacter::Instance) {
        const auto& list = ListCharacter::Instance->DtCharacterList;
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]._isOwned)
                if (auto* cell = CellAt(rectCont, i)) cell->SetUnlocked();
    }
    SetSelectChara();
    // The keys start from the dancer who dances now, and the grid opens on that cell.
    if (scroll) {
        scroll->Select(Global().charaID, false);
        scroll->Reveal(Global().charaID, false);
    }
}

void CharaSelectS::InitBtn() {
    if (!rectCont || !ListCharacter::Instance) return;
    const auto& list = ListCharacter::Instance->DtCharacterList;
    for (size_t i = 0; i < list.size(); ++i) {
        Node* cell = GetEngine().Instantiate(charIPref, rectCont);
        auto* item = cell ? cell->Get<CharaSelectItemS>() : nullptr;
        // Every entry uses the same template, so the first miss ends the loop with one log line.
        if (!item) {
            Log::Error("character cell template '{}' is missing", charIPref);
            return;
        }
        item->SetID(list[i]._id);
        item->SetName(list[i]._Name);
        item->SetImg(list[i]._pictSprite);
        // The listener keeps the index rather than the cell; ClickChara looks the cell up again at
        // each press.
        const int index = static_cast<int>(i);
        if (Button* btn = item->GetBtn()) btn->AddListener([this, index] { ClickChara(index); });
    }
}

void CharaSelectS::SetSelectChara() {
    if (!rectCont) return;
    for (size_t i = 0; i < rectCont->ChildCount(); ++i) {
        auto* cell = CellAt(rectCont, i);
        if (!cell || cell->IsLocked()) continue;
        // With charaID 2 the third cell reads "Selected" and the other unlocked ones "Select".
        const bool chosen = static_cast<int>(i) == Global().charaID;
        cell->SetBtnText(chosen ? "Selected" : "Select");
        cell->ShowChosen(chosen);
    }
}

void CharaSelectS::ClickChara(int i) {
    if (Global().isProgress || i < 0) return;
    auto* cell = CellAt(rectCont, static_cast<size_t>(i));
    if (!cell) return;
    if (cell->IsLocked()) {
        ClickClose();
        if (MenuM::Instance) MenuM::Instance->ShowBuyS(true, 1);
        return;
    }
    Global().charaID = i;
    SetSelectChara();
    CallApiUpdateCharaID();
}

void CharaSelectS::CallApiUpdateCharaID() {
    Global().isProgress = true;
    BackendClient::Of(GetEngine())
        .UpdatePlayerData(
            {{"charaID", std::to_string(Global().charaID)}},
            [this](const UpdatePlayerData::Answer&) { OnUpdateCharaIDSuccess(); },
            [this](const ErrorReport& e) { OnFailure(e); }, this);
}

void CharaSelectS::OnUpdateCharaIDSuccess() {
    // The flag goes down first: ClickClose returns early while it is set, and the panel would stay
    // open.
    Global().isProgress = false;
    Log::Info("Success update chara id");
    ClickClose();
    if (MenuM::Instance) MenuM::Instance->SetPlayerChara();
}

void CharaSelectS::OnFailure(const ErrorReport& error) {
    Global().isProgress = false;
    if (InfoS::Instance) InfoS::Instance->DisplayError(error);
}

void CharaSelectS::ClickClose() {
    if (Global().isProgress) return;
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxButton);
    if (MenuM::Instance) MenuM::Instance->ShowCharaSelectS(false);
}

void CharaSelectS::GetListCharacter() {
    Global().isProgress = true;
    BackendClient::Of(GetEngine())
        .ListCharacters(
            [this](const ListCharacters::Answer& answer) {
                Global().isProgress = false;
                if (answer.characters.empty()) {
                    ShowInfo(noCharacterText);
                    return;
                }
                Log::Info("r: {}, rc: {}", answer.characters.size(), rectCont ? rectCont->ChildCount() : 0);
                // The answer is matched to cells by name, not by id; cells it does not mention are
                // left as they are.
                for (const auto& c : answer.characters)
                    for (size_t i = 0; rectCont && i < rectCont->ChildCount(); ++i)
                        if (auto* cell = CellAt(rectCont, i); cell && cell->GetName() == c.characterName)
                            cell->SetUnlocked();
                SetSelectChara();
            },
            [this](const ErrorReport& e) { OnFailure(e); }, this);
}

}  // namespace bs
