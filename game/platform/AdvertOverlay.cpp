#include "platform/AdvertOverlay.h"

#include <fmt/format.h>

#include <cmath>
#include <utility>

#include "engine/anim/Tween.h"
#include "engine/app/Assets.h"
#include "engine/core/Engine.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"
#include "ui/ModalCard.h"

namespace bs {

namespace {

const char* TitleOf(AdvertOverlay::Kind kind) {
    switch (kind) {
        case AdvertOverlay::Kind::Interstitial:
            return "ADVERTISEMENT";
        case AdvertOverlay::Kind::VideoInterstitial:
            return "VIDEO ADVERT";
        case AdvertOverlay::Kind::RewardedVideo:
            return "WATCH TO EARN YOUR REWARD";
    }
    return "";
}

}  // namespace

AdvertOverlay* AdvertOverlay::Build(Engine& engine, Kind kind, float length,
                                    std::function<void(bool)> onDone) {
    Engine::BuildScope scope(engine);
    const ModalCard modal = ModalCard::Build(engine, "AdvertOverlay", 0.94f, {1100, 660}, 0.85f);
    Node* root = modal.root;
    Node* card = modal.card;

    auto* overlay = root->AddBehaviour<AdvertOverlay>();
    overlay->kind = kind;
    overlay->length = length;
    overlay->onDone = std::move(onDone);
    overlay->titleT = ModalCard::AddText(card, "Title", TitleOf(kind), 56, Text::FontFace::Title,
                                         Color::Hex(0xFFFFFF), {0, -250}, {1000, 80}, 3);

    // The "video": the studio's logo over a screen that fills as the advert runs.
    Node* screen = card->CreateChild("Screen");
    screen->anchoredPosition = {0, -10};
    screen->size = {880, 330};
    auto* screenImg = screen->AddBehaviour<Image>();
    screenImg->gradient = true;
    screenImg->gradientTop = Color::Hex(0x140A2E);
    screenImg->gradientBottom = Color::Hex(0x2B1656);
    screenImg->cornerRadius = 16;
    Node* logo = screen->CreateChild("Logo");
    logo->size = {300, 300};
    auto* logoImg = logo->AddBehaviour<Image>();
    logoImg->picture = Assets::Of(engine).Picture("pict/logo.png");
    logoImg->preserveAspect = true;
    // The "video" breathes on the music's tempo, so the screen is plainly playing.
    TweenScale(logo, 1.08f, 0.375f).SetEase(Ease::InOutSine).SetLoops(-1, LoopType::Yoyo).SetUnscaledTime();

    Node* bar = card->CreateChild("Progress");
    bar->anchoredPosition = {0, 190};
    bar->size = {880, 18};
    auto* track = bar->AddBehaviour<Image>();
    track->color = Color::Hex(0x0B0620);
    track->cornerRadius = 9;
    Node* fill = bar->CreateChild("Fill");
    RectLayout::Stretch(*fill);
    overlay->progressImg = fill->AddBehaviour<Image>();
    overlay->progressImg->color = Color::Hex(0x2BD2FF);
    overlay->progressImg->fillMethod = Image::FillMethod::Horizontal;
    overlay->progressImg->fillAmount = 0;

    overlay->countdownT = ModalCard::AddText(card, "Countdown", "", 40, Text::FontFace::Body,
                                             Color::Hex(0xB9B3D6), {0, 260}, {1000, 60}, 3);

    Node* close = card->CreateChild("Close");
    close->anchoredPosition = {500, -280};
    close->size = {84, 84};
    auto* closeImg = close->AddBehaviour<Image>();
    closeImg->color = Color::Hex(0xFF3CAC);
    closeImg->cornerRadius = 42;
    overlay->closeBtn = close->AddBehaviour<Button>();
    overlay->closeBtn->keyAction = "back";
    ModalCard::AddText(close, "X", "X", 44, Text::FontFace::Title, Color::Hex(0xFFFFFF), {0, 0}, {84, 84}, 3);
    return overlay;
}

void AdvertOverlay::Awake() {
    if (closeBtn) closeBtn->AddListener([this] { ClickClose(); });
    ShowProgress();
}

void AdvertOverlay::Update() {
    if (finished) return;
    elapsed += GetEngine().time.unscaledDeltaTime;
    ShowProgress();
    if (elapsed >= length) Finish(true);
}

void AdvertOverlay::ShowProgress() {
    if (progressImg) progressImg->fillAmount = length > 0 ? std::fmin(elapsed / length, 1.0f) : 1.0f;
    if (!countdownT) return;
    const int left = static_cast<int>(std::ceil(SecondsLeft()));
    countdownT->text = kind == Kind::RewardedVideo ? fmt::format("Reward in {} s", left)
                                                   : fmt::format("Closes in {} s", left);
}

void AdvertOverlay::ClickClose() {
    if (!finished) Finish(false);
}

void AdvertOverlay::Finish(bool success) {
    finished = true;
    node->Destroy();
    // Only a rewarded video reports; the callback runs last, as it may show another screen.
    if (kind == Kind::RewardedVideo && onDone) {
        auto done = std::exchange(onDone, nullptr);
        done(success);
    }
}

}  // namespace bs
