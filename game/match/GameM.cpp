#include "match/GameM.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/render/CameraTargetGroup.h"
#include "match/CharaS.h"
#include "match/PauseS.h"
#include "match/QuestionS.h"
#include "match/ResultS.h"
#include "match/UIS.h"
#include "online/NetworkObject.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "profile/ListTrack.h"
#include "pvp/PrepareS.h"
#include "sound/SongS.h"
#include "sound/SoundS.h"

namespace bs {

namespace {

int SongID() {
    return GlobalVarS::Instance ? GlobalVarS::Instance->songID : 0;
}

void PlaySfx(int id) {
    if (SoundS::Instance) SoundS::Instance->PlaySfx(id);
}

}  // namespace

int GameM::Judge(float d, bool allCorrect) {
    if (d > coolDist) return 4;
    if (d > goodDist || !allCorrect) return 3;
    if (d > greatDist) return 2;
    if (d > perfectDist) return 1;
    return 0;
}

RoomService& GameM::Room() const {
    return RoomService::Of(GetEngine());
}

bool GameM::IsSolo() const {
    const RoomService& room = Room();
    return room.OfflineMode() || !room.IsConnected();
}

void GameM::Awake() {
    // Set here as well as at scene start, so the scene's other behaviours find it from the
    // first frame on.
    Instance = this;
    // The controller is present on both clients as a scene object of the room, so a remote call
    // on it runs on the other client's controller.
    netView = node->Get<NetworkObject>();
    if (!netView) netView = node->AddBehaviour<NetworkObject>();
    netView->ownerActor = 0;
    netView->isMine = false;
    netView->viewID = sceneViewID;
    netView->RegisterRpc("SendUserData",
                         [this](const RpcArgs& a) { SendUserData(a.Int(0), a.Str(1), a.Str(2), a.Int(3)); });
    netView->RegisterRpc("SendSong", [this](const RpcArgs& a) { SendSong(a.Int(0)); });
    netView->RegisterRpc("ConfimSong", [this](const RpcArgs& a) { ConfimSong(a.Int(0)); });
}

void GameM::Start() {
    RoomService& room = Room();
    room.SetAutomaticallySyncScene(false);
    if (GlobalVarS::Instance) GlobalVarS::Instance->isProgress = false;
    if (stopLoading) stopLoading();
    Instance = this;
    if (pauseS) pauseS->Init();
    room.AddCallbackTarget(this);
    roomCallbacks = true;
    Log::Info("isOffline: {}, isconnect: {}", room.OfflineMode(), room.IsConnected());

    twoPlayer = !IsSolo();
    if (!twoPlayer) {
        if (uiS) uiS->Init();
        Init();
        if (qs) qs->InitQ();
        return;
    }
    if (uiS) {
        uiS->ShowTopPanel(false);
        uiS->ShowGamePanel(false);
        uiS->ShowReadyCont(false);
    }
    ShowPrepareS(true);
    InitPrepare();
}

void GameM::OnDestroy() {
    if (roomCallbacks) Room().RemoveCallbackTarget(this);
    if (Instance == this) Instance = nullptr;
}

void GameM::Init() {
    CreateChara();
    if (SoundS::Instance) SoundS::Instance->StopBgm(SoundS::bgmMenu);
    if (SongS* song = SongS::Instance) {
        // A track that cannot be read is refused here, where the player asked for it: the match
        // does not start (a match of no length would be won at once and rewarded) and the player
        // goes back to the menu with the reason.
        if (!song->PlayBgmGame(SongID())) {
            if (showInfo) showInfo("This track cannot be played: " + song->LastError());
            BackToHome();
            return;
        }
        playTimeMax = song->GetBGMPlayLengh(SongID());
    } else {
        Log::Error("GameM: no track player; the match has no clock");
    }
    initLimit();
    isInit = true;
    if (uiS) {
        uiS->DisplayLevelTrack(lvl);
        uiS->PlayAnimTrackT();
        uiS->DisplayMisses(miss, missAllowed);
    }
}

void GameM::initLimit() {
    const int difficulty = GlobalVarS::Instance ? GlobalVarS::Instance->difficulty : 0;
    if (difficulty == 0) {
        ignoreCountLimit = 4;
        miss = 5;
    } else if (difficulty == 1) {
        ignoreCountLimit = 3;
        miss = 4;
    } else {
        ignoreCountLimit = 4;
        miss = 3;
    }
    missAllowed = miss;
}

void GameM::Update() {
    HandlePauseKeys();
    StepCountIn();
    if (isInit && !isFinish) CountDownBGM();
}

void GameM::HandlePauseKeys() {
    const bool back = InputSystem::BackPressed();
    const bool focusLost = InputSystem::FocusLostThisFrame();
    if (!back && !focusLost) return;
    if (twoPlayer) {
        // Nothing stops a two-player match; the back key asks whether to leave it.
        if (back && isInit && !isFinish && pauseS) pauseS->ShowLeave(!pauseS->IsLeaveShown());
        return;
    }
    if (!isStart || isFinish) return;
    if (!isPaused) {
        Pause();
    } else if (IsCountingIn()) {
        // Back during the count-in: to the panel again.
        countInLeft = 0;
        if (pauseS) {
            pauseS->ShowCount(0);
            pauseS->ShowPause(true);
        }
    } else if (back) {
        Resume();
    }
}

void GameM::Pause() {
    if (isPaused || !isStart || isFinish || twoPlayer) return;
    isPaused = true;
    countInLeft = 0;
    if (SongS::Instance) SongS::Instance->PauseBgmGame(SongID());
    pausedAt = SongS::Instance ? SongS::Instance->GetBGMPlayTime(SongID()) : playTimeCurr;
    Log::Info("paused at {:.3f} s of the track", pausedAt);
    if (pauseS) pauseS->ShowPause(true);
}

void GameM::Resume() {
    if (!isPaused || IsCountingIn()) return;
    if (pauseS) {
        pauseS->ShowPause(false);
        pauseS->ShowCount(countInSteps);
    }
    countInLeft = countInStepSeconds * countInSteps;
}

void GameM::StepCountIn() {
    if (!isPaused || !IsCountingIn()) return;
    // Real seconds: the count-in leads the player back into the music, whatever the time scale.
    countInLeft -= GetEngine().time.unscaledDeltaTime;
    if (countInLeft > 0) {
        if (pauseS) pauseS->ShowCount(static_cast<int>(std::ceil(countInLeft / countInStepSeconds)));
        return;
    }
    countInLeft = 0;
    isPaused = false;
    if (pauseS) pauseS->ShowCount(0);
    if (SongS::Instance) SongS::Instance->ResumeBgmGame(SongID());
    Log::Info("resumed at {:.3f} s of the track", pausedAt);
}

double GameM::PausedPointerTime() const {
    return pausedAt - std::max(0.0, countInLeft);
}

void GameM::CountDownBGM() {
    playTimeCurr = SongS::Instance ? SongS::Instance->GetBGMPlayTime(SongID()) : 0;
    if (playTimeCurr >= playTimeMax) {
        playTimeCurr = playTimeMax;
        EndMatch(true);
    }
    if (uiS) uiS->DisplayTimer(playTimeCurr, playTimeMax);
}

void GameM::EndMatch(bool won) {
    if (isFinish) return;
    isFinish = true;
    if (GlobalVarS::Instance) GlobalVarS::Instance->scoreFinal = score;
    if (uiS) {
        uiS->StopAnimPointer();
        uiS->ShowGamePanel(false);
    }
    if (charaS) won ? charaS->PlayAnimWin() : charaS->PlayAnimLose();
    if (SongS::Instance) SongS::Instance->StopBgmGame(SongID());
    BS_INVOKE(DelayShowResult, resultDelay);
}

void GameM::StarGame() {
    isStart = true;
    if (uiS) {
        uiS->ShowGamePanel(true);
        uiS->ShowReadyS(false);
    }
    if (qs) qs->StarQNote();
}

void GameM::ConfirmSeqNote(int val) {
    // Past the end or during a pause nothing reaches the arrows, whatever the HUD does.
    if (isInit && isStart && !isFinish && !isPaused && qs) qs->AddNote(val);
}

void GameM::CheckBeat(float xTarget, float xPointer) {
    if (!isInit || !isStart || isFinish || isPaused || !qs) return;
    if (!qs->IsCompleteNote()) {
        GetFail();
        return;
    }
    const float d = std::fabs(xPointer - xTarget);
    Log::Debug("dist: {}", d);
    switch (Judge(d, qs->IsPerfectNote())) {
        case 0:
            GetPerfect();
            break;
        case 1:
            GetGreat();
            break;
        case 2:
            GetGood();
            break;
        case 3:
            GetCool();
            break;
        default:
            GetMiss();
            break;
    }
    ignoreCount = ignoreCountLimit;
    if (uiS) {
        uiS->DisplayScore(score);
        uiS->DisplayValue(valID);
        uiS->DisplayCombo(combo);
    }
    if (combo == 3 && charaS) charaS->PlayFXCombo();
    qs->StarQNote();
}

void GameM::Hit(const char* name, int id, int& count, int factor) {
    Log::Debug("{}", name);
    PlaySfx(SoundS::sfxHit);
    valID = id;
    ++count;
    ++combo;
    // ignoreCount is still the factor of this beat: the reset follows the judgement.
    AddScore((qs ? qs->GetCorrectNote() : 0) * combo * ignoreCount * factor);
    IncreaseExp();
}

void GameM::GetPerfect() {
    Hit("Perfect", 0, perfectCount, 5);
}
void GameM::GetGreat() {
    Hit("Great", 1, greatCount, 4);
}
void GameM::GetGood() {
    Hit("Good", 2, goodCount, 3);
}
void GameM::GetCool() {
    Hit("Cool", 3, coolCount, 2);
}

void GameM::GetMiss() {
    Log::Debug("Miss");
    PlaySfx(SoundS::sfxMiss);
    valID = 4;
    ++missCount;
    AddScore(-5);
    UpdateMissCount();
    DecreaseExp();
}

void GameM::GetFail() {
    Log::Debug("Fail");
    PlaySfx(SoundS::sfxMiss);
    AddScore(-25);
    ++failCount;
    UpdateMissCount();
    if (uiS) uiS->DisplayScore(score);
    if (qs) qs->StarQNote();
    DecreaseExp();
}

void GameM::AddScore(int delta) {
    score += delta;
    if (score < 0) score = 0;
}

void GameM::UpdateCountScore(int val) {
    AddScore(val);
}

void GameM::IncreaseExp() {
    ++exp;
    if (exp % 3 != 0) return;
    PlaySfx(SoundS::sfxLevelUp);
    ++lvl;
    if (uiS) uiS->DisplayLevelTrack(lvl);
    if (qs) qs->IncreaseMaxIq();
    if (charaS) charaS->PlayFXLvlUp();
}

void GameM::DecreaseExp() {
    if (exp == 0) return;
    --exp;
    if (exp % 3 != 0) return;
    --lvl;
    if (lvl >= 1) {
        if (uiS) uiS->DisplayLevelTrack(lvl);
        if (qs) qs->DecreaseMaxIq();
    } else {
        lvl = 1;
    }
}

void GameM::ZeroCombo() {
    combo = 0;
    if (uiS) uiS->HideCombo();
    if (charaS) charaS->StopFXCombo();
}

void GameM::UpdateMissCount() {
    // Nothing is left to lose once the match is over.
    if (isFinish) return;
    --miss;
    if (miss <= 0) miss = 0;
    if (uiS) uiS->DisplayMisses(miss, missAllowed);
    if (miss == 0) {
        EndMatch(false);
    } else {
        if (charaS) charaS->PlayAnimFail();
        ignoreCount = ignoreCountLimit;
    }
    if (qs) qs->StarQNote();
    ZeroCombo();
    DecreaseExp();
}

void GameM::CheckIgnorePointer() {
    if (!isStart || isFinish) return;
    --ignoreCount;
    if (ignoreCount <= 0) {
        ignoreCount = ignoreCountLimit;
        UpdateMissCount();
    }
}

void GameM::DelayShowResult() {
    ShowResultS(true);
}

void GameM::ShowResultS(bool v) {
    if (resultS) resultS->node->SetActive(v);
}

void GameM::ShowPrepareS(bool val) {
    if (prepareS) prepareS->node->SetActive(val);
}

void GameM::RestartGame() {
    ChangeScene("GameS");
}

void GameM::BackToHome() {
    if (SoundS::Instance) SoundS::Instance->PlayBgm(SoundS::bgmMenu);
    if (GlobalVarS::Instance && GlobalVarS::Instance->modeGame != 0) Room().LeaveRoom();
    // Until the menu exists, home starts a new match as well.
    ChangeScene(GetEngine().HasScene("MenuS") ? "MenuS" : "GameS");
}

void GameM::ChangeScene(const std::string& sceneName) {
    if (changeScene && changeScene(sceneName)) return;
    GetEngine().LoadScene(sceneName);
}

void GameM::CreateChara() {
    Vec3 position = charaPos ? charaPos->position : Vec3{};
    const Vec3 rotation = charaPos ? charaPos->rotation : Vec3{};
    RoomService& room = Room();
    const int actor = room.LocalPlayer().actorNumber;
    // Two dancers share the stage only in a two-player match; a solo dancer stays centred even
    // when the service is neither offline nor connected.
    if (!IsSolo()) position = position + (actor == 1 ? Vec3{-1.2f, 0, 0} : Vec3{1.2f, 0, 0});

    const int charaID = GlobalVarS::Instance ? GlobalVarS::Instance->charaID : 0;
    const auto id = ListCharacter::Instance ? ListCharacter::Instance->GetIDStrByIdx(charaID) : std::nullopt;
    if (!id) {
        Log::Error("GameM: no dancer at catalog index {}", charaID);
        return;
    }
    Node* dancer = room.Instantiate(charaTemplatePrefix + *id, position, rotation, 0);
    charaS = dancer ? dancer->GetInChildren<CharaS>() : nullptr;
    if (!charaS) {
        Log::Error("GameM: the template {}{} gives no dancer", charaTemplatePrefix, *id);
        return;
    }
    charaS->SetIDP(actor);
}

void GameM::SetTargetCam(int i, Node* trans) {
    Log::Info("{}, {}", i, trans ? trans->name : std::string("none"));
    if (!ctg || i < 0) return;
    ctg->SetTarget(static_cast<size_t>(i), trans);
    if (i == 1) {
        ctg->SetRadius(0, 0.75f);
        ctg->SetRadius(1, 0.75f);
    }
}

void GameM::SetRadCamDefault(int i) {
    if (ctg && i >= 0) ctg->SetRadius(static_cast<size_t>(i), 1.7f);
}

Node* GameM::GetUICanvas() const {
    return uiS ? uiS->node : nullptr;
}

std::string GameM::GetNameByActorID(int i) const {
    return prepareS ? prepareS->GetName(i) : std::string();
}

std::shared_ptr<Texture> GameM::GetPictByActorID(int i) const {
    return prepareS ? prepareS->GetPict(i) : nullptr;
}

void GameM::InitPrepare() {
    RoomService& room = Room();
    const GlobalVarS* g = GlobalVarS::Instance;
    for (const RoomPlayer& p : room.PlayerList()) {
        if (!p.isLocal) continue;
        room.Rpc(*netView, "SendUserData", RpcTarget::All,
                 {p.actorNumber, p.nickName, g ? g->fbID : std::string(), g ? g->charaID : 0});
        // Only the guest proposes a song; the master settles it.
        if (!room.IsMasterClient()) room.Rpc(*netView, "SendSong", RpcTarget::MasterClient, {g ? g->songID : 0});
    }
}

void GameM::SendUserData(int i, const std::string& name, const std::string& fbID, int charaID) {
    Log::Info("i: {}, n: {}, fb: {}, c: {}", i, name, fbID, charaID);
    if (!prepareS) return;
    // The other client's announcement can arrive before this scene's start has shown the
    // screen; the cards' picture downloads run only while it is shown.
    if (!isInit) ShowPrepareS(true);
    prepareS->SetName(i - 1, name);
    prepareS->SetFbPict(i - 1, fbID);
    prepareS->SetCharPict(i - 1, charaID);
}

void GameM::SendSong(int id) {
    Log::Info("get song: {}", id);
    // The guest's song six times in ten, the master's own four.
    if (GetEngine().random.Range(0, 9) >= 6 && GlobalVarS::Instance) id = GlobalVarS::Instance->songID;
    Room().Rpc(*netView, "ConfimSong", RpcTarget::AllViaServer, {id});
}

void GameM::ConfimSong(int ci) {
    Log::Info("confirmSong: {}", ci);
    // The song comes from the other client; one outside the catalog is its first track, so the
    // match, its music and what is stored all name a track that exists.
    const ListTrack* catalog = ListTrack::Instance;
    if (catalog && (ci < 0 || static_cast<size_t>(ci) >= catalog->DtTrackList.size())) ci = 0;
    if (GlobalVarS* g = GlobalVarS::Instance) {
        g->songID = ci;
        const ListTrack* tracks = ListTrack::Instance;
        if (const DataTrack* track = tracks ? tracks->TrackOrFirst(ci) : nullptr) {
            g->difficulty = ListTrack::DifficultyFromWord(track->_Difficulty);
            g->songName = ListTrack::SongDisplayName(track->_Title, track->_Singer);
        }
    }
    if (prepareS) prepareS->SetSong();
    StartRoutine(CountDownPrepare());
}

Routine GameM::CountDownPrepare() {
    for (int sec = 3; sec >= 1; --sec) {
        if (prepareS) prepareS->SetCD(sec);
        co_await WaitForSeconds(1);
    }
    ShowPrepareS(false);
    Log::Info("two-player play starts");
    if (uiS) uiS->Init();
    Init();
    if (qs) qs->InitQ();
}

void GameM::OnPlayerEnteredRoom(const RoomPlayer& player) {
    Log::Info("OnPlayerEnteredRoom() {}", player.nickName);
    if (Room().IsMasterClient()) Log::Info("OnPlayerEnteredRoom IsMasterClient {}", true);
}

void GameM::OnPlayerLeftRoom(const RoomPlayer& player) {
    Log::Info("OnPlayerLeftRoom() {}", player.nickName);
    if (!isStart) {
        if (showInfo) showInfo("Your opponent left room before start, go back to menu");
        BackToHome();
        return;
    }
    SetRadCamDefault(Room().LocalPlayer().actorNumber - 1);
    if (Room().IsMasterClient()) Log::Debug("OnPlayerLeftRoom IsMasterClient {}", true);
}

void GameM::OnMasterClientSwitched(const RoomPlayer& newMaster) {
    Log::Info("OnMasterClientSwitched {} IsMasterClient {}", newMaster.nickName, Room().IsMasterClient());
}

void GameM::OnLeftRoom() {
    Log::Info("OnLeftRoom()");
}

void GameM::OnDisconnected() {
    // A cut link leaves the player alone: during play the match goes on (its results still
    // upload); before it, there is nobody to count down with, so back to the menu, as when the
    // opponent leaves.
    if (!twoPlayer) return;
    Log::Warn("the link to the room service was cut");
    if (isStart || isFinish) return;
    if (showInfo) showInfo("The connection to your opponent was lost, go back to menu");
    BackToHome();
}

}  // namespace bs
