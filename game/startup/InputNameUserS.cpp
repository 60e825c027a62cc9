#include "startup/InputNameUserS.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "online/BackendClient.h"
#include "profile/GlobalVarS.h"
#include "startup/InfoS.h"
#include "startup/StartupLook.h"
#include "ui/AnimShowUI.h"
#include "ui/InputFieldFocus.h"

namespace bs {

void InputNameUserS::Awake() {
    if (confirmBtn) confirmBtn->AddListener([this] { ClickConfirm(); });
}

void InputNameUserS::ClickConfirm() {
    if (!GlobalVarS::Instance || GlobalVarS::Instance->isProgress) return;
    if (!inputNameT || inputNameT->GetText().empty()) return;
    CallApiInputUserName();
}

void InputNameUserS::CallApiInputUserName() {
    GlobalVarS::Instance->isProgress = true;
    // Sent as typed: the backend owns every rule on names.
    BackendClient::Of(GetEngine())
        .UpdateDisplayName(
            inputNameT->GetText(),
            [this](const UpdateDisplayName::Answer& a) { OnInputUserNameSuccess(a.displayName); },
            [this](const ErrorReport& e) { OnInputUserNameFailure(e); }, this);
}

void InputNameUserS::OnInputUserNameSuccess(const std::string& displayName) {
    GlobalVarS::Instance->isProgress = false;
    Log::Info("success update name");
    GlobalVarS::Instance->userName = displayName;
    if (showInputNameS)
        showInputNameS(false);
    else
        node->SetActive(false);
    if (getPlayerData) getPlayerData();
}

void InputNameUserS::OnInputUserNameFailure(const ErrorReport& error) {
    if (GlobalVarS::Instance) GlobalVarS::Instance->isProgress = false;
    if (InfoS::Instance) InfoS::Instance->DisplayInfo(error.Report());
}

InputNameUserS* InputNameUserS::BuildPanel(Node* parent) {
    // The confirm button is bound in Awake, once every field is set.
    Engine::BuildScope scope(parent->GetEngine());
    Node* dialog = StartupLook::Fill(parent, "InputNameUserS");
    StartupLook::Plate(dialog, StartupLook::outline.WithAlpha(0.6f))->raycastTarget = true;

    Node* box = dialog->CreateChild("Box");
    box->size = {1000, 520};
    auto* group = box->AddBehaviour<CanvasGroup>();
    StartupLook::Glass(StartupLook::PlaceCentred(box, "Panel", {0, 0}, {1000, 520}));
    StartupLook::Label(box, "Title", "CHOOSE YOUR NAME", 56, Text::FontFace::Title, StartupLook::gold,
                       {0, -190}, {900, 80});
    StartupLook::Label(box, "Hint", "3 to 25 characters, shown on the leaderboard", 30, Text::FontFace::Body,
                       StartupLook::secondary, {0, -120}, {900, 50});

    Node* field = StartupLook::PlaceCentred(box, "NameField", {0, -10}, {760, 110});
    auto* fieldBg = StartupLook::Plate(field, StartupLook::outline.WithAlpha(0.9f), 16);
    fieldBg->outlineWidth = 2;
    fieldBg->outlineColor = StartupLook::cyan;
    Text* typed = StartupLook::Label(field, "Text", "", 46, Text::FontFace::Body, StartupLook::white, {0, 0},
                                     {700, 100});
    typed->hAlign = Text::HAlign::Left;
    Text* hint = StartupLook::Label(field, "Placeholder", "Your name", 46, Text::FontFace::Body,
                                    StartupLook::secondary, {0, 0}, {700, 100});
    hint->hAlign = Text::HAlign::Left;
    auto* input = field->AddBehaviour<InputField>();
    input->textComponent = typed;
    input->placeholder = hint;
    auto* focus = field->AddBehaviour<InputFieldFocus>();
    focus->inputField = input;
    focus->frameRect = box;
    input->onSelect.AddListener([focus] { focus->Clicked(); });
    input->onEndEdit.AddListener([focus](const std::string&) { focus->EndEdited(); });

    Button* confirm = StartupLook::WideButton(box, "ConfirmBtn", "CONFIRM", {0, 170}, {420, 110});

    auto* pop = box->AddBehaviour<AnimShowUI>();
    pop->cg = group;
    pop->rect = box;

    auto* dialogS = dialog->AddBehaviour<InputNameUserS>();
    dialogS->confirmBtn = confirm;
    dialogS->inputNameT = input;
    return dialogS;
}

}  // namespace bs
