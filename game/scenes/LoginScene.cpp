/*
 * Builds the sign-in screen as a node tree and hands its two buttons and status line to a LoginS
 * behaviour on the canvas. Settings reach that behaviour separately, through the static
 * LoginS::config. Registration pairs the build function with picture-loading jobs, so the pictures
 * Build asks for by path are the ones already requested during loading.
 */
#include "scenes/LoginScene.h"

#include "engine/app/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "profile/GameSettings.h"
#include "sound/SoundS.h"
#include "startup/LoginS.h"
#include "startup/StartupLook.h"
#include "ui/AnimBeatPulse.h"
#include "ui/AnimShowUI.h"

namespace bs {

// Both values go into static state, so they belong to no particular built scene, and a second call
// overwrites them.
void LoginScene::ApplySettings(const GameSettings& game) {
    LoginS::config.titleId = game.backendTitleId;
    LoginS::config.customId = game.customId;
}

void LoginScene::Register(Engine& engine) {
    // The pictures the scene draws are read while the loading screen is up.
    std::vector<std::function<void()>> preload;
    // Each job copies the pict pointer, which stays valid after the loop because it points at a
    // string literal. The engine is captured by reference and must outlive the jobs.
    for (const char* pict : {"pict/logo.png", "pict/panel.png", "pict/button_wide.png", "pict/glow.png"})
        preload.push_back([&engine, pict] { Assets::Of(engine).Picture(pict); });
    engine.RegisterScene(
        name, [](Engine& e) { Build(e); }, std::move(preload));
}

void LoginScene::Build(Engine& engine) {
    Node* canvas = StartupLook::Fill(engine.Root(), "Canvas");
    StartupLook::Background(canvas, "Background");

    // A soft glow behind the logo, as the stage's spotlights would throw.
    auto* glowImg = StartupLook::PlaceCentred(canvas, "Glow", {0, -180}, {1100, 1100})->AddBehaviour<Image>();
    glowImg->picture = Assets::Of(engine).Picture("pict/glow.png");
    glowImg->color = StartupLook::violet.WithAlpha(0.45f);
    glowImg->additive = true;

    Node* logo = StartupLook::PlaceCentred(canvas, "Logo", {0, -250}, {360, 360});
    auto* logoImg = logo->AddBehaviour<Image>();
    logoImg->picture = Assets::Of(engine).Picture("pict/logo.png");
    logoImg->preserveAspect = true;
    // Without a sound instance the logo gets no pulse behaviour, and the rest of the scene is
    // still built.
    if (SoundS::Instance)
        logo->AddBehaviour<AnimBeatPulse>()->source = SoundS::Instance->BgmPlayer(SoundS::bgmMenu);

    StartupLook::Label(canvas, "Title", "beatstage", 120, Text::FontFace::Title, StartupLook::white, {0, -10},
                       {1200, 140});

    // Panel, prompt, buttons and status are children of the card, so their offsets are relative to
    // it: LoginBtn at -10 lands at 250 on the canvas.
    Node* card = StartupLook::PlaceCentred(canvas, "LoginCard", {0, 260}, {900, 360});
    auto* group = card->AddBehaviour<CanvasGroup>();
    StartupLook::Glass(StartupLook::PlaceCentred(card, "Panel", {0, 0}, {900, 360}));
    StartupLook::Label(card, "Prompt", "Sign in to keep your progress, coins and dancers", 32,
                       Text::FontFace::Body, StartupLook::secondary, {0, -120}, {820, 60});
    Button* login = StartupLook::WideButton(card, "LoginBtn", "LOG IN WITH FACEBOOK", {0, -10}, {680, 120});
    Button* guest = StartupLook::WideButton(card, "CustomIdBtn", "PLAY AS GUEST", {0, 115}, {420, 76});
    guest->node->Get<Image>()->color = StartupLook::violet;
    // Starts empty and shares space with LoginBtn: it spans -15 to 55 vertically, the button -70
    // to 50.
    Text* status = StartupLook::Label(card, "Status", "", 40, Text::FontFace::Title, StartupLook::cyan,
                                      {0, 20}, {820, 70});
    auto* pop = card->AddBehaviour<AnimShowUI>();
    pop->cg = group;
    pop->rect = card;

    StartupLook::Label(canvas, "Footer", "copy the arrows, hit the beat", 30, Text::FontFace::Body,
                       StartupLook::secondary, {0, 500}, {1200, 50});

    // Comes last because it needs the button and text pointers created above.
    auto* controller = canvas->AddBehaviour<LoginS>();
    controller->loginBtn = login;
    controller->customIdBtn = guest;
    controller->statusT = status;
}

}  // namespace bs
