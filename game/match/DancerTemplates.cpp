/*
 * Builds the node trees of the dancers and of their name label in code, and registers them with
 * the engine as named templates. RegisterAll reads the character catalog and stores one closure
 * for each entry that has an id; it builds nothing itself, and a closure calls Build later with
 * the id and look it kept. Build makes the nodes and behaviours first, then hands the animator,
 * the effects and the network object to CharaS. The label is passed on by template name, not as a
 * node, so its name must stay registered.
 */
#include "match/DancerTemplates.h"

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/CharaS.h"
#include "match/PlayerUIS.h"
#include "match/dancer/DancerFigure.h"
#include "match/dancer/DancerMoves.h"
#include "match/dancer/DancerPose.h"
#include "match/dancer/DancerTempo.h"
#include "online/NetworkObject.h"
#include "profile/ListCharacter.h"

namespace bs {

// Plays once, since looping is off: 45 sparks at the start, then 110 a second for 0.9 seconds,
// about 99 more. That is some 144 in all, under the cap of 220; check the cap again when raising
// the rate or the duration.
ParticlePreset DancerTemplates::LevelUpPreset() {
    ParticlePreset p;
    p.duration = 0.9f;
    p.looping = false;
    p.rate = 110;
    p.bursts = {{0, 45}};
    p.maxParticles = 220;
    p.shape = ParticlePreset::Shape::Box;
    p.boxSize = {0.75f, 0.1f, 0};
    p.direction = {0, 1, 0};
    p.spreadDegrees = 6;
    p.speedMin = 2.4f;
    p.speedMax = 4.6f;
    p.gravity = {0, 0.8f, 0};  // sparks speed up as they rise
    p.drag = 0.25f;
    p.lifetimeMin = 0.7f;
    p.lifetimeMax = 1.2f;
    p.sizeMin = 0.1f;
    p.sizeMax = 0.24f;
    p.endSizeScale = 0.35f;
    p.colors = {Color::Hex(0xFFD23F), Color::Hex(0xFFE98A), Color::Hex(0xFFF6D0), Color::Hex(0xFFC21F)};
    p.endTint = {1, 0.6f, 0.3f, 0};
    p.additive = true;
    p.worldSpace = true;
    return p;
}

// Keeps emitting until it is stopped. At 220 a second and at most 0.55 seconds of life, about 121
// particles are alive at once, which stays under the cap of 220.
ParticlePreset DancerTemplates::ComboPreset() {
    ParticlePreset p;
    p.duration = 1.0f;
    p.looping = true;
    p.rate = 220;
    p.maxParticles = 220;
    p.shape = ParticlePreset::Shape::Ring;
    p.radius = 0.72f;
    p.ringScale = {1, 0.28f};
    p.direction = {0, 1, 0};
    p.speedMin = 0.05f;
    p.speedMax = 0.25f;
    p.tangentialSpeed = 0.9f;
    p.lifetimeMin = 0.3f;
    p.lifetimeMax = 0.55f;
    p.sizeMin = 0.1f;
    p.sizeMax = 0.2f;
    p.endSizeScale = 0.3f;
    p.colors = {Color::Hex(0xFF3CAC), Color::Hex(0x2BD2FF)};
    p.endTint = {1, 1, 1, 0};
    p.additive = true;
    p.worldSpace = false;  // the ring stays round the dancer as it moves
    return p;
}

Node* DancerTemplates::Build(Engine& engine, Node* parent, const std::string& id, const DancerLook& look) {
    Engine::BuildScope scope(engine);
    // A dancer belongs on the stage: made at the top of the scene (as the room service makes
    // it), it goes under the main camera's node, where stage things are drawn.
    if (!parent || parent == engine.Root())
        if (Camera* stage = Camera::Main(engine)) parent = stage->node;
    Node* root = engine.CreateNode("Chara_" + id, parent);
    DancerPose::BuildNodes(*root);

    Node* lvlUp = root->CreateChild("FXLvlUp");
    lvlUp->position = {0, 0.05f, 0};
    auto* lvlFx = lvlUp->AddBehaviour<ParticleEffect>();
    lvlFx->SetPreset(LevelUpPreset());
    Node* combo = root->CreateChild("FXCombo");
    combo->position = {0, followHeight, 0};
    auto* comboFx = combo->AddBehaviour<ParticleEffect>();
    comboFx->SetPreset(ComboPreset());

    auto* net = root->AddBehaviour<NetworkObject>();
    // The tempo updates before the animator so the bar trigger and the speed apply this frame.
    root->AddBehaviour<DancerTempo>();
    auto* animator = root->AddBehaviour<Animator>();
    animator->SetController(DancerMoves::Controller());
    auto* figure = root->AddBehaviour<DancerFigure>();
    figure->look = look;
    // CharaS is wired last because its fields point at the behaviours made above. A behaviour that
    // is replaced there has to be handed over here as well.
    auto* chara = root->AddBehaviour<CharaS>();
    chara->anim = animator;
    chara->partLvlUp = lvlFx;
    chara->partCombo = comboFx;
    chara->uiPref = labelTemplate;
    chara->netView = net;
    return root;
}

Node* DancerTemplates::BuildLabel(Engine& engine, Node* parent) {
    Engine::BuildScope scope(engine);
    Node* root = engine.CreateNode("PlayerUI", parent);
    root->anchorMin = root->anchorMax = {0, 0};
    root->size = {300, 96};
    root->pivot = {0.5f, 1.0f};
    auto* card = root->AddBehaviour<Image>();
    card->color = Color::Hex(0x1A0F38, 0.85f);
    card->cornerRadius = 16;
    card->outlineWidth = 2;
    card->outlineColor = Color::Hex(0x6C4BD8);

    Node* pict = root->CreateChild("Pict");
    pict->anchorMin = pict->anchorMax = {0, 0.5f};
    pict->pivot = {0, 0.5f};
    pict->anchoredPosition = {12, 0};
    pict->size = {72, 72};
    auto* pictImg = pict->AddBehaviour<Image>();
    pictImg->preserveAspect = true;

    Node* text = root->CreateChild("Name");
    text->anchorMin = {0, 0};
    text->anchorMax = {1, 1};
    // The anchors span the whole card, so this size is taken off the card's own: 300 - 104 = 196
    // wide and 96 - 12 = 84 high. The shift of 46 then puts the text from 98 to 294, clear of the
    // picture, which ends at 12 + 72 = 84.
    text->size = {-104, -12};
    text->anchoredPosition = {46, 0};
    auto* playerT = text->AddBehaviour<Text>();
    playerT->fontSize = 30;
    playerT->font = Text::FontFace::Title;
    playerT->hAlign = Text::HAlign::Left;
    playerT->outlineWidth = 3;
    playerT->bestFit = true;

    auto* ui = root->AddBehaviour<PlayerUIS>();
    ui->playerT = playerT;
    ui->pictImg = pictImg;
    ui->offset = {0, -200, 0};  // above the head
    return root;
}

int DancerTemplates::RegisterAll(Engine& engine, std::string_view catalogText) {
    const JsonNode list = JsonNode::Parse(catalogText)["list"];
    int count = 0;
    for (int i = 0; i < list.Count(); ++i) {
        const JsonNode entry = list[static_cast<size_t>(i)];
        const std::string id = entry["id"].AsText();
        // An entry without an id would register under the bare prefix, so it is passed over and
        // not counted.
        if (id.empty()) continue;
        const DancerLook look = DancerLook::FromJson(entry["look"]);
        Engine* e = &engine;
        // The id and the look are captured by copy because both locals are gone by the time the
        // template is used. The engine is captured as a pointer and must outlive the closure.
        engine.RegisterTemplate(prefix + id,
                                [e, id, look](Node* parent) { return Build(*e, parent, id, look); });
        ++count;
    }
    Engine* e = &engine;
    // Registered after the loop and left out of the count, so an empty catalog returns 0 and still
    // has its label.
    engine.RegisterTemplate(labelTemplate, [e](Node* parent) { return BuildLabel(*e, parent); });
    return count;
}

int DancerTemplates::RegisterAll(Engine& engine) {
    const ListCharacter* list = ListCharacter::Instance;
    if (!list || !list->DataCharaDetail.IsLoaded()) {
        Log::Error("the dancer templates need the character catalog, which is not loaded");
        engine.RegisterTemplate(labelTemplate,
                                [&engine](Node* parent) { return BuildLabel(engine, parent); });
        return 0;
    }
    return RegisterAll(engine, list->DataCharaDetail.Text());
}

}  // namespace bs
