/*
 * Drives one message box with an OK and an optional RETRY. Messages go through the three-argument
 * DisplayInfo, which shows the box, fills in the texts and keeps the retry in onRetry;
 * DisplayError first turns a report into words. The buttons then call ClickRetry, which runs the
 * stored retry, or Clickback, which drops it. BuildNode makes the nodes and wires those buttons.
 */
#include "startup/InfoS.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "protocol/ErrorReport.h"
#include "startup/ErrorWords.h"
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
    // The null retry also replaces one left from an earlier message, so RETRY is hidden.
    DisplayInfo(std::move(msg), nullptr);
}

void InfoS::DisplayInfo(std::string msg, std::function<void()> retry, std::string details) {
    SetActiveFrame(true);
    Log::Debug("info popup: {}", msg);
    infoT->text = std::move(msg);
    if (detailsT) detailsT->text = std::move(details);
    onRetry = std::move(retry);
    // Asked of onRetry, because retry has just been moved from.
    const bool offer = static_cast<bool>(onRetry);
    if (retryBtn) retryBtn->node->SetActive(offer);
    // OK sits in the middle alone, on the right beside RETRY.
    if (okBtn) okBtn->node->anchoredPosition.x = offer ? 210.0f : 0.0f;
}

void InfoS::DisplayError(const ErrorReport& error, std::function<void()> retry) {
    Log::Warn("{}", error.Report());
    ErrorWords words = ErrorWords::Of(error);
    // RETRY appears only if canRetry is true and the caller gave a retry; a null or empty function
    // reaches DisplayInfo as no offer.
    DisplayInfo(std::move(words.text), words.canRetry ? std::move(retry) : nullptr, std::move(words.details));
}

void InfoS::ClickRetry() {
    // The retry is taken out and the box closed before it runs, because it may fail at once and
    // show the box again with a new retry; closing afterwards would hide that message, and
    // clearing afterwards would lose its retry.
    auto retry = std::move(onRetry);
    onRetry = nullptr;
    SetActiveFrame(false);
    if (retry) retry();
}

void InfoS::SetActiveFrame(bool val) {
    if (!val && frame->ActiveSelf()) Log::Debug("info popup closed");
    bg->SetActive(val);
    frame->SetActive(val);
}

void InfoS::Clickback() {
    onRetry = nullptr;
    SetActiveFrame(false);
}

// Leaves onRetry as it is, unlike Clickback; the next DisplayInfo overwrites it.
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
                                    {0, -10}, {980, 260});
    Text* details = StartupLook::Label(frame, "Details", "", 22, Text::FontFace::Body, StartupLook::secondary,
                                       {0, 130}, {980, 36});
    Button* ok = StartupLook::WideButton(frame, "OkBtn", "OK", {0, 210}, {360, 100});
    // Pairs with OK at 210: centres 420 apart less a width of 360 leave a gap of 60.
    Button* retry = StartupLook::WideButton(frame, "RetryBtn", "RETRY", {-210, 210}, {360, 100});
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
    popup->detailsT = details;
    popup->okBtn = ok;
    popup->retryBtn = retry;
    ok->AddListener([popup] { popup->Clickback(); });
    retry->AddListener([popup] { popup->ClickRetry(); });
    closeBtn->AddListener([popup] { popup->Clickback(); });
    retry->node->SetActive(false);
    // Comes after bg and frame are set, since SetActiveFrame uses both without a null check.
    popup->SetActiveFrame(false);
    return Instance;
}

}  // namespace bs
