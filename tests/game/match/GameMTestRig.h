#pragma once
#include <array>
#include <memory>
#include <string>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/TextResource.h"
#include "engine/input/InputSystem.h"
#include "engine/render/CameraTargetGroup.h"
#include "engine/render/ParticleEffect.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "match/CharaS.h"
#include "match/ComboS.h"
#include "match/GameM.h"
#include "match/LvlS.h"
#include "match/QItemS.h"
#include "match/QuestionS.h"
#include "match/ReadyGoS.h"
#include "match/ResultS.h"
#include "match/ScoreS.h"
#include "match/UIS.h"
#include "match/ValueS.h"
#include "online/NetworkObject.h"
#include "profile/GameSettings.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "profile/ListTrack.h"
#include "scenes/GameScene.h"
#include "sound/SongS.h"
#include "tests/engine/audio/AudioTestRig.h"

namespace bs::matchtest {

// The match scene as the game builds it (GameScene::Build) over a small first scene: the global
// state, a one-dancer and a one-track catalog, and a plain dancer template. The track is a
// silent clip of the given length on a headless mixer, so the match clock is the track's
// position, stepped with the frames.
struct MatchRig {
    audiotest::HeadlessRig rig;
    Engine& engine = rig.engine;

    GlobalVarS* global = nullptr;
    SongS* song = nullptr;
    ListTrack* tracks = nullptr;  // one track, best score 500
    GameM* game = nullptr;
    UIS* ui = nullptr;
    QuestionS* qs = nullptr;
    ResultS* result = nullptr;
    ValueS* value = nullptr;
    LvlS* lvl = nullptr;
    ComboS* combo = nullptr;
    ReadyGoS* ready = nullptr;
    CameraTargetGroup* ctg = nullptr;
    Node* charaPos = nullptr;

    static constexpr float targetX = 100;  // where the target mark sits on the bar
    float TargetX() const { return ui->ic->anchoredPosition.x; }

    MatchRig(int difficulty, double clipSeconds) {
        engine.random.Seed(11);
        InputSystem::Ensure(engine).SetDefaultBindings();
        GameSettings{}.BindKeys(InputSystem::Ensure(engine));
        global = engine.CreateNode("GlobalVarS")->AddBehaviour<GlobalVarS>();
        global->difficulty = difficulty;
        global->userName = "Tester";
        global->expPlayerMax = 100;

        Node* listNode = engine.CreateNode("ListCharacter");
        auto* chars = listNode->AddBehaviour<ListCharacter>();
        chars->DataCharaDetail =
            TextResource::FromText(R"({"list":[{"name":"Test","id":"test","isOwned":1}]})", "characters");
        chars->pictS = {Texture::Solid(1, 1, 255, 255, 255, 255)};
        chars->Init();

        tracks = engine.CreateNode("ListTrack")->AddBehaviour<ListTrack>();
        tracks->DataTrackDetail = TextResource::FromText(
            R"({"list":[{"title":"Test","singer":"Rig","time":"1:00","difficulty":"Normal","score":500}]})",
            "tracks");
        tracks->Init();

        Node* songNode = engine.CreateNode("SongS");
        songNode->AddBehaviour<AudioSource>(rig.audio);
        song = songNode->AddBehaviour<SongS>();
        song->audioClips = {audiotest::ConstantClip(clipSeconds, 0, "track")};

        QItemS::RegisterTemplate(engine);
        engine.RegisterTemplate("Chara/test", [](Node* parent) {
            Node* n = parent->CreateChild("Chara/test");
            n->AddBehaviour<NetworkObject>();
            auto* chara = n->AddBehaviour<CharaS>();
            chara->partCombo = n->CreateChild("Follow")->AddBehaviour<ParticleEffect>();
            chara->partLvlUp = n->CreateChild("LvlUp")->AddBehaviour<ParticleEffect>();
            return n;
        });
        Build();
    }

    static Text* AddText(Node* parent, const char* name) {
        return parent->CreateChild(name)->AddBehaviour<Text>();
    }
    static Button* AddButton(Node* parent, const char* name, Vec2 at, const char* action) {
        Node* n = parent->CreateChild(name);
        n->anchoredPosition = at;
        n->size = {120, 120};
        auto* b = n->AddBehaviour<Button>();
        b->keyAction = action;
        return b;
    }

    // The match scene's own builder, so the rig plays the match exactly as the game builds it
    // (the order of the behaviours decides, for one, whether a sweep ending with the track
    // counts); the rig moves the target mark off the bar's centre so distances are not symmetric.
    void Build() {
        GameScene::Build(engine);
        game = engine.Root()->GetInChildren<GameM>();
        ui = game->uiS;
        qs = game->qs;
        result = game->resultS;
        value = ui->valueS;
        lvl = ui->lvlS;
        combo = ui->comboS;
        ready = ui->readyGoS;
        ctg = game->ctg;
        charaPos = game->charaPos;
        ui->ic->anchoredPosition.x = targetX;
    }

    void Frame() { rig.Frame(); }
    void Run(double seconds) { rig.Run(seconds); }
    double TrackTime() const { return song->GetBGMPlayTime(0); }
    // Frames until play has begun (the ready/go countdown is over).
    void RunUntilPlay() {
        for (int i = 0; i < 60 * 10 && !game->isStart; ++i) Frame();
    }
    // Presses the direction buttons for the shown arrows; the one at wrongAt gets a wrong one.
    void EnterArrows(int wrongAt = -1, int count = -1) {
        Button* buttons[4] = {ui->lBtn, ui->uBtn, ui->rBtn, ui->dBtn};
        const int n = count < 0 ? qs->maxQIcurr : count;
        for (int k = 0; k < n; ++k) {
            const int id = qs->Cell(qs->currNote)->id;
            buttons[k == wrongAt ? (id + 1) % 4 : id]->Press();
        }
    }
    // A beat judged at distance d from the target (the controller's own entry point).
    void Beat(float d) { game->CheckBeat(targetX, targetX + d); }
};

}  // namespace bs::matchtest
