/*
 * Builds the studio-logo screen as a node tree, an animation clip and a one-state controller, then
 * lets the clip drive the rest. When the clip reaches its end event, the listener calls back into
 * the behaviour, which asks the scene loader for the login scene. The node names and the clip's
 * track paths must agree, since the tracks find their targets by name.
 */
#include "startup/BrovaneS.h"

#include <memory>

#include "engine/anim/AnimationClip.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/app/Assets.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "startup/SceneS.h"
#include "startup/StartupLook.h"

namespace bs {

void BrovaneS::kelarAnimBrovane() {
    if (!SceneS::Instance) {
        Log::Error("the studio logo ended but there is no scene loader");
        return;
    }
    SceneS::Instance->ChangeScene("LoginS");
}

BrovaneS* BrovaneS::BuildScreen(Engine& engine, Node* parent) {
    Node* screen = StartupLook::Fill(parent, "StudioLogo");
    StartupLook::Background(screen, "Background");
    Node* content = StartupLook::Fill(screen, "Content");
    // Matches the clip's first alpha key, so the content is already invisible before the animator
    // first applies the clip.
    content->AddBehaviour<CanvasGroup>()->alpha = 0;
    auto* img = StartupLook::PlaceCentred(content, "Logo", {0, -60}, {380, 380})->AddBehaviour<Image>();
    img->picture = Assets::Of(engine).Picture("pict/logo.png");
    img->preserveAspect = true;
    StartupLook::Label(content, "Presents", "presents", 40, Text::FontFace::Body, StartupLook::secondary,
                       {0, 220}, {800, 60});

    // Pop in with a small overshoot, hold, fade out; the end event hands over. The phases are
    // fractions of the whole, so the logo keeps its look at any length.
    auto at = [](float fraction) { return fraction * animSeconds; };
    auto clip = std::make_shared<AnimationClip>("Brovane", animSeconds, false);
    // With animSeconds at 1, the fade in ends at 4/26, about 0.15 s, the hold lasts until 0.81 s
    // and the fade out ends at 0.96 s, leaving a short blank before the hand-over.
    clip->AddTrack("Content", AnimationClip::Property::GroupAlpha,
                   {{0, 0}, {at(4 / 26.0f), 1}, {at(21 / 26.0f), 1}, {at(25 / 26.0f), 0}});
    clip->AddTrack("Content/Logo", AnimationClip::Property::Scale,
                   {{0, 0.2f}, {at(4.5f / 26), 1.08f}, {at(7 / 26.0f), 1}, {at(25 / 26.0f), 1.04f}},
                   AnimationClip::Interpolation::Smooth);
    // Placed at the clip's full length, after the last keys at 25/26, so the scene change cannot
    // cut the fade short.
    clip->AddEvent(animSeconds, "End");
    auto controller = std::make_shared<AnimatorController>();
    controller->name = "Brovane";
    controller->AddState("Logo", clip);

    auto* brovane = screen->AddBehaviour<BrovaneS>();
    auto* animator = screen->AddBehaviour<Animator>();
    animator->SetController(controller);
    animator->AddEventListener("End", [brovane] { brovane->kelarAnimBrovane(); });
    return brovane;
}

}  // namespace bs
