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
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "profile/ListTrack.h"
#include "sound/SongS.h"
#include "tests/engine/audio/AudioTestRig.h"

namespace bs::matchtest {

// A match scene with the real behaviours and just the nodes they need: the HUD with its
// buttons, pointer, target and widgets, the arrow row, the result panel, the controller with its
// framing group, and a plain dancer template. The track is a silent clip of the given length on
// a headless mixer, so the match clock is the track's position, stepped with the frames.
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

    MatchRig(int difficulty, double clipSeconds) {
        engine.random.Seed(11);
        InputSystem::Ensure(engine).SetDefaultBindings();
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

    void Build() {
        Engine::BuildScope scope(engine);
        Node* canvas = engine.CreateNode("Canvas");
        RectLayout::Stretch(*canvas);
        Node* hud = canvas->CreateChild("HUD");
        RectLayout::Stretch(*hud);
        ui = hud->AddBehaviour<UIS>();
        ui->tPanel = hud->CreateChild("Top");
        ui->lPanel = hud->CreateChild("Left");
        ui->rPanel = hud->CreateChild("Right");
        ui->lBtn = AddButton(ui->lPanel, "L", {-700, 300}, "left");
        ui->uBtn = AddButton(ui->lPanel, "U", {-580, 180}, "up");
        ui->rBtn = AddButton(ui->lPanel, "R", {-460, 300}, "right");
        ui->dBtn = AddButton(ui->lPanel, "D", {-580, 420}, "down");
        ui->beatBtn = AddButton(ui->rPanel, "Beat", {700, 300}, "beat");
        ui->icPointer = hud->CreateChild("Pointer");
        ui->ic = hud->CreateChild("Target");
        ui->ic->anchoredPosition = {targetX, 0};
        ui->icEf = hud->CreateChild("Flash");
        ui->timerBarImg = hud->CreateChild("Timer")->AddBehaviour<Image>();
        ui->trackT = AddText(hud, "Track");

        Node* readyNode = hud->CreateChild("ReadyGo");
        ready = readyNode->AddBehaviour<ReadyGoS>();
        ready->rectCont = readyNode->CreateChild("Cont");
        ready->teks = {AddText(ready->rectCont, "Face"), AddText(ready->rectCont, "Shadow")};
        ui->readyGoS = ready;

        Node* valueNode = hud->CreateChild("Value");
        value = valueNode->AddBehaviour<ValueS>();
        value->rectT = valueNode->CreateChild("Root");
        value->valImg = value->rectT->AddBehaviour<Image>();
        ui->valueS = value;

        Node* lvlNode = hud->CreateChild("Level");
        lvl = lvlNode->AddBehaviour<LvlS>();
        lvl->rect = lvlNode;
        lvl->lvlT = {AddText(lvlNode, "Face"), AddText(lvlNode, "Shadow")};
        ui->lvlS = lvl;

        Node* comboNode = hud->CreateChild("Combo");
        combo = comboNode->AddBehaviour<ComboS>();
        combo->rectT = comboNode->CreateChild("Root");
        combo->comboRect = combo->rectT->CreateChild("Slide");
        combo->comboRectVal = combo->comboRect->CreateChild("Value");
        combo->comboT = {AddText(combo->comboRectVal, "Number")};
        ui->comboS = combo;

        Node* row = hud->CreateChild("Arrows");
        qs = row->AddBehaviour<QuestionS>();
        for (int k = 0; k < 4; ++k)
            qs->spriteQs.push_back(Texture::Solid(1, 1, static_cast<uint8_t>(40 * k), 0, 0, 255));

        Node* panel = canvas->CreateChild("Result");
        result = panel->AddBehaviour<ResultS>();
        result->scoreT = {AddText(panel, "Score"), AddText(panel, "ScoreShadow")};
        result->statusT = AddText(panel, "Status");
        result->resultTCont = panel->CreateChild("Counts");
        for (const char* n : {"P", "Gr", "Go", "C", "M", "F"})
            AddText(result->resultTCont->CreateChild(n), "T");
        result->userT = AddText(panel, "User");
        result->diffImg = panel->CreateChild("Diff")->AddBehaviour<Image>();
        AddText(result->diffImg->node, "Label");
        result->homeBtn = AddButton(panel, "Home", {-200, 400}, "");
        result->restartBtn = AddButton(panel, "Restart", {200, 400}, "");
        panel->SetActive(false);

        Node* stage = engine.CreateNode("Stage");
        ctg = stage->AddBehaviour<CameraTargetGroup>();
        ctg->members.resize(2);
        charaPos = stage->CreateChild("CharaPos");
        charaPos->position = {0, -1, 0};

        Node* controller = engine.CreateNode("GameM");
        controller->AddBehaviour<NetworkObject>();
        game = controller->AddBehaviour<GameM>();
        game->uiS = ui;
        game->resultS = result;
        game->qs = qs;
        game->ctg = ctg;
        game->charaPos = charaPos;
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
