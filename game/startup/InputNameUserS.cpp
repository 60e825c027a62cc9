/*
 * Takes a typed name, sends it to the backend and stores the name that comes back. CONFIRM and
 * Enter both lead to ClickConfirm, then CallApiInputUserName, whose answer ends in the success or
 * the failure handler. The global isProgress flag is raised while a request is out and bars both a
 * second send and LATER until a handler lowers it. Prepare sets the wording and the field before
 * each showing, and BuildPanel makes the nodes.
 */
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
#include "protocol/ErrorCode.h"
#include "protocol/ErrorReport.h"
#include "startup/ErrorWords.h"
#include "startup/InfoS.h"
#include "startup/StartupLook.h"
#include "ui/AnimShowUI.h"
#include "ui/InputFieldFocus.h"

namespace bs {

void InputNameUserS::Awake() {
    if (confirmBtn) confirmBtn->AddListener([this] { ClickConfirm(); });
    if (laterBtn) laterBtn->AddListener([this] { ClickLater(); });
    if (inputNameT) {
        inputNameT->onSubmit.AddListener([this](const std::string&) { ClickConfirm(); });
        // A new try starts clean.
        inputNameT->onValueChanged.AddListener([this](const std::string&) { ShowError(""); });
    }
}

void InputNameUserS::Prepare(bool rename, const std::string& currentName) {
    if (titleT) titleT->text = rename ? "CHANGE YOUR NAME" : "CHOOSE YOUR NAME";
    if (laterCaptionT) laterCaptionT->text = rename ? "CANCEL" : "LATER";
    // Set without notifying, so the old error is cleared by the ShowError call below and not by
    // the onValueChanged listener.
    if (inputNameT) inputNameT->SetTextWithoutNotify(rename ? currentName : std::string());
    ShowError("");
}

void InputNameUserS::ClickConfirm() {
    // A second press or Enter while a request is out does nothing. The null checks also cover
    // CallApiInputUserName, which uses the globals and the field without testing them.
    if (!GlobalVarS::Instance || GlobalVarS::Instance->isProgress || !inputNameT) return;
    if (inputNameT->GetText().empty()) return ShowError(emptyText);
    CallApiInputUserName();
}

void InputNameUserS::ClickLater() {
    // Leaving is barred while a request is out, so its answer finds the dialog still open.
    if (GlobalVarS::Instance && GlobalVarS::Instance->isProgress) return;
    if (inputNameT) inputNameT->EndEdit();
    Close();
}

void InputNameUserS::CallApiInputUserName() {
    // Raised before the call, so that even an answer given at once finds it set and lowers it
    // last.
    GlobalVarS::Instance->isProgress = true;
    ShowError("");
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
    // The name kept is the one in the backend's answer, not the text in the field.
    GlobalVarS::Instance->userName = displayName;
    Close();
}

// Shared by an accepted name and LATER, so getPlayerData runs in both cases, after the dialog is
// hidden.
void InputNameUserS::Close() {
    if (showInputNameS)
        showInputNameS(false);
    else
        node->SetActive(false);
    if (getPlayerData) getPlayerData();
}

void InputNameUserS::OnInputUserNameFailure(const ErrorReport& error) {
    // Lowered before anything is shown, since the popup's retry goes through ClickConfirm, which
    // returns while the flag is up.
    if (GlobalVarS::Instance) GlobalVarS::Instance->isProgress = false;
    // A refused name is the player's to mend, so it is said where they type; anything else
    // (no connection, a server fault) is the popup's, with a retry.
    if (error.code == ErrorCode::NameInvalid || error.code == ErrorCode::NameTaken) {
        Log::Info("{}", error.Report());
        return ShowError(ErrorWords::Sentence(error.message));
    }
    if (InfoS::Instance)
        InfoS::Instance->DisplayError(error, [this, life = Life()] {
            // The popup can outlive this dialog, so life is tested before any member is touched,
            // and a dialog that has since been hidden sends nothing. ClickConfirm reads the field
            // afresh, so the retry sends the text as it stands then.
            if (!life.expired() && node->ActiveInHierarchy()) ClickConfirm();
        });
}

void InputNameUserS::ShowError(std::string why) {
    if (!errorT) return;
    // An empty text hides the line, which is how callers clear an error. It is tested before the
    // move below empties why.
    errorT->node->SetActive(!why.empty());
    errorT->text = std::move(why);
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
    Text* title = StartupLook::Label(box, "Title", "CHOOSE YOUR NAME", 56, Text::FontFace::Title,
                                     StartupLook::gold, {0, -190}, {900, 80});
    // The same range is written in emptyText, so a change to one needs the other; the dialog
    // itself does not check the length.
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

    Text* error = StartupLook::Label(box, "Error", "", 30, Text::FontFace::Body, StartupLook::magenta,
                                     {0, 80}, {900, 50});
    error->node->SetActive(false);

    Button* confirm = StartupLook::WideButton(box, "ConfirmBtn", "CONFIRM", {130, 180}, {400, 110});
    // Enter presses it too while the field is not being edited (in the field, Enter submits).
    confirm->keyAction = "confirm";
    Button* later = StartupLook::WideButton(box, "LaterBtn", "LATER", {-250, 180}, {300, 110});
    later->node->Get<Image>()->color = StartupLook::violet;

    auto* pop = box->AddBehaviour<AnimShowUI>();
    pop->cg = group;
    pop->rect = box;

    auto* dialogS = dialog->AddBehaviour<InputNameUserS>();
    dialogS->confirmBtn = confirm;
    dialogS->inputNameT = input;
    dialogS->laterBtn = later;
    dialogS->titleT = title;
    dialogS->errorT = error;
    // Found by child name; if there is no such child the pointer stays null and Prepare leaves the
    // button's wording alone.
    dialogS->laterCaptionT =
        later->node->Find("Caption") ? later->node->Find("Caption")->Get<Text>() : nullptr;
    return dialogS;
}

}  // namespace bs
