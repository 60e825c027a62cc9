#include "scenes/BootScene.h"

#include "match/SongS.h"
#include "match/SoundS.h"
#include "platform/Assets.h"
#include "platform/CanvasGroup.h"
#include "platform/Engine.h"
#include "platform/Image.h"
#include "platform/Paths.h"
#include "platform/Text.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "profile/ListTrack.h"
#include "ui/AnimBeatPulse.h"
#include "ui/AnimShowUI.h"

namespace bs {

namespace {

Node* AddText(Node* parent, const char* nodeName, std::string text, float size, Text::FontFace face, Color color,
              Vec2 pos, Vec2 box) {
    Node* n = parent->CreateChild(nodeName);
    n->anchoredPosition = pos;
    n->size = box;
    auto* t = n->AddBehaviour<Text>();
    t->text = std::move(text);
    t->fontSize = size;
    t->font = face;
    t->color = color;
    t->outlineWidth = 3;
    return n;
}

void BuildTitleCard(Engine& engine, SoundS& sound) {
    Node* canvas = engine.CreateNode("Canvas");
    canvas->anchorMin = {0, 0};
    canvas->anchorMax = {1, 1};
    canvas->size = {0, 0};

    Node* card = canvas->CreateChild("TitleCard");
    card->size = {1000, 620};
    auto* group = card->AddBehaviour<CanvasGroup>();
    auto* pop = card->AddBehaviour<AnimShowUI>();
    pop->cg = group;
    pop->rect = card;

    Node* logo = card->CreateChild("Logo");
    logo->anchoredPosition = {0, -90};
    logo->size = {420, 420};
    auto* logoImg = logo->AddBehaviour<Image>();
    logoImg->picture = Assets::Of(engine).Picture("pict/logo.png");
    logoImg->preserveAspect = true;
    auto* pulse = logo->AddBehaviour<AnimBeatPulse>();
    pulse->source = sound.BgmPlayer(SoundS::bgmMenu);

    AddText(card, "Title", "beatstage", 120, Text::FontFace::Title, Color::Hex(0xFFFFFF), {0, 200}, {1000, 140});
    AddText(card, "Tagline", "copy the arrows, hit the beat", 40, Text::FontFace::Body, Color::Hex(0xB9B3D6),
            {0, 285}, {1000, 60});
}

}  // namespace

bool BootScene::Build(Engine& engine, AudioSystem& audio, std::string& error) {
    const auto content = Paths::ContentDir();
    GlobalVarS::BuildNode(engine);
    ListTrack* tracks = ListTrack::BuildNode(engine, content, error);
    if (!tracks) return false;
    if (!ListCharacter::BuildNode(engine, content, error)) return false;
    if (!SongS::BuildNode(engine, audio, content, static_cast<int>(tracks->DtTrackList.size()), error)) return false;
    SoundS* sound = SoundS::BuildNode(engine, audio, content, error);
    if (!sound) return false;
    // The scene loader and the info popup take this slot when the login flow arrives.
    engine.CreateNode("SceneS")->SurviveSceneLoads();

    BuildTitleCard(engine, *sound);
    sound->PlayBgm(SoundS::bgmMenu);
    return true;
}

}  // namespace bs
