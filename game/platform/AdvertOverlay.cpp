/*
 * Builds a local advert's whole node tree in code and runs its clock. Build() fills in the
 * behaviour's fields, Awake() wires the close button, and Update() adds real time until the length
 * is reached. The natural end and an early close both go through Finish(), which raises the flag
 * that stops later updates and clicks, destroys the node and, for a rewarded video, reports the
 * result.
 */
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
#include "engine/ui/RectClip.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"
#include "ui/ModalCard.h"
#include "ui/UiLook.h"

namespace bs {

namespace {

// A new kind needs its case here, or its card gets an empty title.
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

    // The "video": a short animated card of one of the studio's promoted games, taking turns.
    Node* screen = card->CreateChild("Screen");
    screen->anchoredPosition = {0, -10};
    screen->size = {880, 330};
    auto* screenImg = screen->AddBehaviour<Image>();
    screenImg->gradient = true;
    screenImg->gradientTop = Color::Hex(0x140A2E);
    screenImg->gradientBottom = Color::Hex(0x2B1656);
    screenImg->cornerRadius = 16;
    // One counter serves overlays of all kinds, so the picture alternates across them: the first
    // overlay gets 0, the second 1, the third 0 again.
    static int shown = 0;
    overlay->promoted = shown++ % 2;
    BuildPromotion(screen, overlay->promoted);

    Node* bar = card->CreateChild("Progress");
    bar->anchoredPosition = {0, 190};
    bar->size = {880, 18};
    auto* track = bar->AddBehaviour<Image>();
    track->color = Color::Hex(0x0B0620);
    track->cornerRadius = 9;
    Node* fill = bar->CreateChild("Fill");
    // The fill covers the whole track, so fillAmount is directly the share of the advert's length.
    RectLayout::Stretch(*fill);
    overlay->progressImg = fill->AddBehaviour<Image>();
    overlay->progressImg->color = Color::Hex(0x2BD2FF);
    overlay->progressImg->fillMethod = Image::FillMethod::Horizontal;
    overlay->progressImg->fillAmount = 0;

    // Starts empty because ShowProgress() writes the text, first from Awake() and then on each
    // update.
    overlay->countdownT = ModalCard::AddText(card, "Countdown", "", 40, Text::FontFace::Body,
                                             Color::Hex(0xB9B3D6), {0, 260}, {1000, 60}, 3);

    Node* close = card->CreateChild("Close");
    close->anchoredPosition = {500, -280};
    close->size = {84, 84};
    auto* closeImg = close->AddBehaviour<Image>();
    closeImg->color = Color::Hex(0xFF3CAC);
    // Half of the 84 size, which rounds the square into a circle.
    closeImg->cornerRadius = 42;
    overlay->closeBtn = close->AddBehaviour<Button>();
    overlay->closeBtn->keyAction = "back";
    ModalCard::AddText(close, "X", "X", 44, Text::FontFace::Title, Color::Hex(0xFFFFFF), {0, 0}, {84, 84}, 3);
    return overlay;
}

namespace {

// Places by the top-left corner, while PlaceCentred measures from the middle. The road below, at y
// 170 and 120 high, thus ends at 290, the bottom edge of the picture.
Node* At(Node* parent, const char* name, Vec2 topLeft, Vec2 size) {
    return UiLook::Place(parent, name, topLeft, size);
}

// Looping motion on real time: a paused game does not stop the advert's picture.
Tween Loop(Tween t, LoopType type = LoopType::Yoyo) {
    return t.SetLoops(-1, type).SetUnscaledTime();
}

// Neon Drift: a car weaving down a night road under a pulsing sun, the lane marks rushing by.
void DriftScene(Node* art) {
    auto* sky = UiLook::Plate(art, UiLook::magenta, 16);
    sky->gradient = true;
    sky->gradientTop = UiLook::backgroundTop;
    sky->gradientBottom = UiLook::magenta;
    Node* sun = UiLook::PlaceCentred(art, "Sun", {0, -60}, {110, 110});
    UiLook::Plate(sun, UiLook::gold, 55);
    Loop(TweenScale(sun, 1.12f, 0.375f).SetEase(Ease::InOutSine));
    Node* road = At(art, "Road", {0, 170}, {400, 120});
    UiLook::Plate(road, UiLook::outline.WithAlpha(0.92f), 0);
    for (int i = 0; i < 3; ++i) {
        Node* mark = At(road, "Lane", {192, 4.0f + 40 * i}, {16, 26});
        UiLook::Plate(mark, UiLook::cyan, 4);
        // Each mark travels 40, the spacing between marks, before it restarts: mark 0 goes from 4
        // to 44, just where mark 1 began. Linear easing keeps the speed even across the restart.
        // Mark 2 ends at 124, beyond the road's 120, where the picture's clip hides it.
        Loop(TweenAnchoredY(mark, 44.0f + 40 * i, 0.4f).SetEase(Ease::Linear), LoopType::Restart);
    }
    Node* car = At(art, "Car", {120, 212}, {110, 46});
    UiLook::Plate(car, UiLook::lime, 14);
    UiLook::Plate(At(car, "Window", {26, 6}, {58, 14}), UiLook::outline.WithAlpha(0.7f), 6);
    UiLook::Plate(At(car, "Glow", {-10, 40}, {130, 8}), UiLook::cyan.WithAlpha(0.7f), 4);
    // Sways between x 120 and 180; at 110 wide the car stays inside the 400 picture. The window
    // and glow are its children and move along.
    Loop(TweenAnchoredX(car, 180, 0.75f).SetEase(Ease::InOutSine));
}

// Tile Tempo: a floor of tiles that light one after another on the beat.
void TileScene(Node* art) {
    UiLook::Plate(art, UiLook::backgroundBottom, 16);
    const Color lit[] = {UiLook::lime, UiLook::gold, UiLook::magenta, UiLook::cyan, UiLook::violet};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col) {
            const int k = row * 4 + col;
            Node* tile = At(art, "Tile", {20.0f + 95 * col, 18.0f + 88 * row}, {80, 76});
            auto* img = UiLook::Plate(tile, lit[k % 5].WithAlpha(0.2f), 12);
            // The 12 tiles get 12 different delays, since 5 and 12 share no factor, and neighbours
            // do not light in sequence. Tile 6 (row 1, column 2) is gold, 6 % 5 = 1, and waits 30
            // % 12 = 6 steps, or 0.75 s.
            Loop(TweenColor(img, lit[k % 5], 0.375f).SetDelay(0.125f * static_cast<float>((k * 5) % 12)));
        }
}

}  // namespace

void AdvertOverlay::BuildPromotion(Node* screen, int which) {
    struct Game {
        const char* title;
        const char* tagline;
        Color accent;
        void (*scene)(Node*);
    };
    static const Game games[] = {{"NEON DRIFT", "Race the night city", UiLook::cyan, DriftScene},
                                 {"TILE TEMPO", "A puzzle on the beat", UiLook::lime, TileScene}};
    // Build() also takes its counter modulo 2, so a third game needs both places changed.
    const Game& game = games[which % 2];
    Node* art = At(screen, "Art", {20, 20}, {400, 290});
    art->AddBehaviour<RectClip>();  // the moving parts stay inside the picture
    game.scene(art);
    // Texts are placed from the screen's centre: 420 wide at x 210, they span 0 to 420, clear of
    // the art, which ends 20 left of the centre.
    ModalCard::AddText(screen, "Game", game.title, 64, Text::FontFace::Title, game.accent, {210, -90},
                       {420, 80}, 3);
    ModalCard::AddText(screen, "Tagline", game.tagline, 32, Text::FontFace::Body, UiLook::white, {210, -25},
                       {420, 50}, 0);
    ModalCard::AddText(screen, "Sponsor", "Sponsored \u00b7 Nightmoth Studio", 22, Text::FontFace::Body,
                       UiLook::secondary, {210, 20}, {420, 36}, 0);
    Node* cta = UiLook::PlaceCentred(screen, "GetIt", {210, 100}, {300, 76});
    UiLook::Plate(cta, game.accent, 38);
    ModalCard::AddText(cta, "Text", "GET IT FREE", 34, Text::FontFace::Title, UiLook::outline, {0, 0},
                       {300, 76}, 0);
    Loop(TweenScale(cta, 1.06f, 0.375f).SetEase(Ease::InOutSine));
}

void AdvertOverlay::Awake() {
    // closeBtn must be set before Awake() runs, or the button gets no listener and a click does
    // nothing.
    if (closeBtn) closeBtn->AddListener([this] { ClickClose(); });
    ShowProgress();
}

void AdvertOverlay::Update() {
    // Keeps an update that still arrives after the end from calling Finish() again.
    if (finished) return;
    elapsed += GetEngine().time.unscaledDeltaTime;
    ShowProgress();
    // A length of 0 ends as a success on the first update.
    if (elapsed >= length) Finish(true);
}

void AdvertOverlay::ShowProgress() {
    // Capped at 1, as the last frame usually overshoots the length; a length of 0 shows a full bar
    // instead of dividing by zero. With 1.5 s of 6 gone the bar stands at 0.25.
    if (progressImg) progressImg->fillAmount = length > 0 ? std::fmin(elapsed / length, 1.0f) : 1.0f;
    if (!countdownT) return;
    // Rounded up, so 4.8 s left reads as 5 and 0 appears only when the time is up.
    const int left = static_cast<int>(std::ceil(SecondsLeft()));
    // The rules, in plain words: a rewarded video pays only when it runs to its end; the
    // others may be closed at any time.
    countdownT->text = kind == Kind::RewardedVideo
                           ? fmt::format("Reward in {} s \u00b7 closing now gives no reward", left)
                           : fmt::format("Closes by itself in {} s \u00b7 X closes it now", left);
}

void AdvertOverlay::ClickClose() {
    // A click after the end must not report a failure on top of the success.
    if (!finished) Finish(false);
}

void AdvertOverlay::Finish(bool success) {
    // Set before the callback runs, so the provider's Showing() already returns null and the
    // callback may ask for another advert at once.
    finished = true;
    node->Destroy();
    // Only a rewarded video reports; the callback runs last, as it may show another screen.
    if (kind == Kind::RewardedVideo && onDone) {
        // Emptying the member first means a second call finds nothing to run, and the local copy
        // keeps the callable alive while it runs, whatever it does to this overlay.
        auto done = std::exchange(onDone, nullptr);
        done(success);
    }
}

}  // namespace bs
