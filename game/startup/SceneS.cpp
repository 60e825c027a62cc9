/*
 * Switches scenes behind a full-screen cover. ChangeScene raises the cover, stores the target name
 * and starts a routine that polls the load once a frame and rewrites the percentage label. That
 * routine ends with the cover still up, so the scene that was loaded has to call StopLoading.
 * BuildNode creates the node tree and hands its pieces to the loader; cg must be set before
 * StartLoading or StopLoading runs, while the label, frame and animator pointers may stay null.
 */
#include "startup/SceneS.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/Tween.h"
#include "engine/app/ContentFiles.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "profile/GlobalVarS.h"
#include "sound/SongS.h"
#include "startup/StartupLook.h"

namespace bs {

SceneS::SceneS() : qts(DefaultQuotes()) {}

const std::vector<std::string>& SceneS::DefaultQuotes() {
    // Built once, on the first call; the constructor copies it, so a change to one loader's qts
    // leaves this list as it is.
    static const std::vector<std::string> quotes = {
        "\"Kita semua bersaudara\"",
        "\"Bhinneka Tunggal Ika\"",
        "\"Jangan rusak silaturahmi karena Pilpres\"",
        "\"Jangan share hoax\"",
        "\"Perbanyak berkarya\"",
        "\"#2019PilpresCeria\"",
        "\"jadilah pribadi bermanfaat\"",
        "\"Senyum Salam Sapa Sopan Santun\"",
        "\"Syukuri yang ada\"",
        "\"Hilangkan sifat iri dan dengki\"",
        "\"Ada kemauan pasti ada jalan\"",
        "\"Dream Pray Action\"",
        "\"Perbedaan itu biasa\"",
        "\"Jangan suka mencari aib orang lain\"",
        "\"Diatas langit ada Quarlen Vostad\"",
    };
    return quotes;
}

void SceneS::Awake() {
    ClaimInstance();
}

// Repeated after each frame's updates, because a newly loaded scene can add roots that would
// otherwise be drawn over the cover.
void SceneS::LateUpdate() {
    StartupLook::KeepAboveScene(node);
}

void SceneS::ChangeScene(std::string name) {
    StartLoading();
    // The routine reads nameScene rather than taking an argument, so the name has to be stored
    // before it starts.
    nameScene = std::move(name);
    StartRoutine(LoadAsyncScene());
}

// Touches are blocked from the first moment, before the fade has made the cover visible. Killing
// the group's running tweens stops an unfinished fade-out from pulling alpha back to 0. The
// animator sits on the frame, so the frame is switched on before the trigger is set.
void SceneS::StartLoading() {
    RandomQuote();
    cg->blocksRaycasts = true;
    KillTweensOf(cg);
    TweenFade(cg, 1, fadeInSeconds);
    if (frame) frame->SetActive(true);
    if (anim) anim->SetTrigger("Play");
}

// Touches reach the new scene at once, while the background still fades for 0.35 seconds. The
// frame with the quote and spinner does not fade with it but disappears immediately.
void SceneS::StopLoading() {
    cg->blocksRaycasts = false;
    KillTweensOf(cg);
    TweenFade(cg, 0, fadeOutSeconds);
    // The controller has no transition from Play back to Idle, so the state is set directly; the
    // next "Play" trigger can then fire its transition from Idle.
    if (anim) anim->Play("Idle");
    if (frame) frame->SetActive(false);
}

void SceneS::RandomQuote() {
    // With an empty list the upper bound below would be -1, so the label keeps its text instead.
    if (qts.empty() || !quoteT) return;
    int r = GetEngine().random.Range(0, static_cast<int>(qts.size()) - 1);
    quoteT->text = qts[static_cast<size_t>(r)];
}

// The label climbs to 89 and then jumps to 100: 0.45 shows 45, while 0.895 rounds to 90 and shows
// 100.
int SceneS::PercentShown(float progress) {
    // progress / 0.9 * 90 is progress * 100; written so, a progress of 0.895 gives exactly 89.5
    // and the half goes to the even neighbour (the default rounding mode).
    float p = std::clamp(progress, 0.0f, 0.9f) * 100.0f;
    int n = static_cast<int>(std::nearbyint(p));
    return n >= 90 ? 100 : n;
}

std::string SceneS::LoadingText(float progress) {
    return fmt::format("Loading {}%", PercentShown(progress));
}

Routine SceneS::LoadAsyncScene() {
    if (nameScene == "GameS" && SongS::Instance) {
        // Without a GlobalVarS instance the first track index, 0, is used both for the fetch and
        // for PrepareBgmGame.
        const int song = GlobalVarS::Instance ? GlobalVarS::Instance->songID : 0;
        // A page fetches the track's music now, the loading screen counting it in.
        auto music = ContentFiles::Bring(SongS::ClipFile(song));
        // Scaling by 0.9 fits the fetch to PercentShown's range: a Progress() of 0.5 becomes 0.45
        // and shows 45%, and 1 becomes 0.9 and shows 100%. The label then starts again from the
        // scene load's own progress.
        while (!music->done) {
            if (loadingT)
                loadingT->text = fmt::format("Loading music {}%", PercentShown(music->Progress() * 0.9f));
            co_await NextFrame();
        }
        // The match's track is opened and its first seconds decoded while the loading screen
        // shows, so the match starts on it without waiting.
        SongS::Instance->PrepareBgmGame(song);
    }
    asyncOperation = GetEngine().LoadSceneAsync(nameScene);
    // The local shared pointer keeps this load alive and watched even if asyncOperation is
    // replaced during a wait.
    auto load = asyncOperation;
    while (!load->isDone) {
        if (loadingT) loadingT->text = LoadingText(load->progress);
        co_await NextFrame();
    }
}

namespace {

std::shared_ptr<AnimatorController> LoadingController() {
    auto spin = std::make_shared<AnimationClip>("LoadingSpin", 1.2f, true);
    // The tracks find their target by name, so "Spinner" must match the node BuildNode creates
    // under the animator's frame. One turn ends at -360 degrees and the scale ends at 1, the same
    // pose as the start, so the loop shows no jump.
    spin->AddTrack("Spinner", AnimationClip::Property::RotationZ, {{0, 0}, {1.2f, -360}});
    spin->AddTrack("Spinner", AnimationClip::Property::Scale,
                   {{0, 1}, {0.3f, 1.08f}, {0.6f, 1}, {0.9f, 1.08f}, {1.2f, 1}},
                   AnimationClip::Interpolation::Smooth);
    auto c = std::make_shared<AnimatorController>();
    c->name = "Loading";
    c->AddState("Idle", nullptr);
    c->AddState("Play", spin);
    c->AddTrigger("Play");
    c->AddTransition("Idle", "Play", 0).OnTrigger("Play");
    c->defaultState = "Idle";
    return c;
}

}  // namespace

SceneS* SceneS::BuildNode(Engine& engine) {
    Node* root = StartupLook::Fill(engine.Root(), "SceneS");
    Node* screen = StartupLook::Fill(root, "Loading");
    auto* group = screen->AddBehaviour<CanvasGroup>();
    group->alpha = 0;
    StartupLook::Background(screen, "Background");

    Node* frame = StartupLook::Fill(screen, "Frame");
    StartupLook::Glass(StartupLook::PlaceCentred(frame, "Card", {0, 40}, {1200, 420}));
    Node* spinner = StartupLook::PlaceCentred(frame, "Spinner", {0, -60}, {120, 120});
    // Radius 60 is half of the 120 node, which makes a disc; filling 0.72 of it leaves a gap that
    // lets the rotation be seen.
    auto* ring = StartupLook::Plate(spinner, StartupLook::cyan, 60);
    ring->fillMethod = Image::FillMethod::Radial360;
    ring->fillAmount = 0.72f;
    // An opaque 88 disc over the 120 one leaves a ring (120 - 88) / 2 = 16 thick. Alpha 1 is
    // needed, since the glass colour's own 0.85 would let the cyan show through.
    StartupLook::Plate(StartupLook::PlaceCentred(spinner, "Hole", {0, 0}, {88, 88}),
                       StartupLook::glass.WithAlpha(1), 44);
    Text* quote = StartupLook::Label(frame, "Quote", "", 48, Text::FontFace::Body, StartupLook::white,
                                     {0, 80}, {1100, 140});
    Text* loading = StartupLook::Label(frame, "Percent", "Loading 0%", 40, Text::FontFace::Title,
                                       StartupLook::magenta, {0, 190}, {600, 60});
    // Digits of equal width keep the label from shifting as the percentage changes.
    loading->tabularDigits = true;
    frame->SetActive(false);

    auto* animator = frame->AddBehaviour<Animator>();
    animator->SetController(LoadingController());

    auto* loader = root->AddBehaviour<SceneS>();
    loader->cg = group;
    loader->frame = frame;
    loader->quoteT = quote;
    loader->loadingT = loading;
    loader->anim = animator;
    return Instance;
}

}  // namespace bs
