#include "startup/InfoS.h"

#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "startup/StartupLook.h"
#include "ui/AnimShowUI.h"

namespace bs {

void InfoS::Awake() {
    ClaimInstance();
}

void InfoS::LateUpdate() {
    StartupLook::KeepAboveScene(node);
}

void InfoS::DisplayInfo(std::string msg) {
    SetActiveFrame(true);
    infoT->text = std::move(msg);
}

void InfoS::SetActiveFrame(bool val) {
    bg->SetActive(val);
    frame->SetActive(val);
}

void InfoS::Clickback() {
    SetActiveFrame(false);
}

void InfoS::HideInfo() {
    if (frame->ActiveSelf()) SetActiveFrame(false);
}

bool InfoS::IsShown() const {
    return frame->ActiveSelf();
}

InfoS* InfoS::BuildNode(Engine& engine) {
    Node* root = StartupLook::Fill(engine.Root(), "InfoS");

    // The dimmed layer takes every touch, so the popup is modal.
    Node* bg = StartupLook::Fill(root, "Bg");
    StartupLook::Plate(bg, StartupLook::outline.WithAlpha(0.7f))->raycastTarget = true;
    bg->AddBehaviour<CanvasGroup>()->blocksRaycasts = true;

    Node* frame = root->CreateChild("Frame");
    frame->size = {1100, 560};
    auto* group = frame->AddBehaviour<CanvasGroup>();
    StartupLook::Glass(StartupLook::PlaceCentred(frame, "Panel", {0, 0}, {1100, 560}));
    Node* header = StartupLook::PlaceCentred(frame, "Header", {0, -220}, {1100, 120});
    StartupLook::Label(header, "Title", "INFO", 52, Text::FontFace::Title, StartupLook::gold, {0, 0},
                       {800, 80});
    Text* info = StartupLook::Label(frame, "Message", "", 38, Text::FontFace::Body, StartupLook::white,
                                    {0, 10}, {980, 300});
    Button* ok = StartupLook::WideButton(frame, "OkBtn", "OK", {0, 200}, {360, 100});
    Node* close = StartupLook::PlaceCentred(header, "CloseBtn", {490, 0}, {84, 84});
    StartupLook::Plate(close, StartupLook::magenta, 42);
    StartupLook::Label(close, "X", "X", 44, Text::FontFace::Title, StartupLook::white, {0, 0}, {84, 84});
    auto* closeBtn = close->AddBehaviour<Button>();

    auto* pop = frame->AddBehaviour<AnimShowUI>();
    pop->cg = group;
    pop->rect = frame;

    auto* popup = root->AddBehaviour<InfoS>();
    popup->bg = bg;
    popup->frame = frame;
    popup->infoT = info;
    ok->AddListener([popup] { popup->Clickback(); });
    closeBtn->AddListener([popup] { popup->Clickback(); });
    popup->SetActiveFrame(false);
    return Instance;
}

}  // namespace bs
