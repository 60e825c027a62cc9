/*
 * Runs one match from set-up to result. Start decides between solo, which sets up at once, and
 * two-player, which hands over to MatchStart; from then on Update reads the track's position as
 * the clock while CheckBeat turns presses into hits, misses and fails. Three flags gate this:
 * isInit lets the clock run, isStart lets input count, and isFinish shuts both off for good. Lost
 * misses meet in UpdateMissCount, which either holds the match for the continue offer or ends it
 * through EndMatch. The HUD, arrows, dancer and sound are optional and are checked before use.
 */
#include "match/GameM.h"

#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/CameraTargetGroup.h"
#include "match/CharaS.h"
#include "match/ContinueS.h"
#include "match/PauseS.h"
#include "match/QuestionS.h"
#include "match/ResultS.h"
#include "match/UIS.h"
#include "online/NetworkObject.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "pvp/PrepareS.h"
#include "sound/SongS.h"
#include "sound/SoundS.h"

namespace bs {

namespace {

void PlaySfx(int id) {
    if (SoundS::Instance) SoundS::Instance->PlaySfx(id);
}

}  // namespace

int GameM::SongID() {
    return GlobalVarS::Instance ? GlobalVarS::Instance->songID : 0;
}

RoomService& GameM::Room() const {
    return RoomService::Of(GetEngine());
}

// Asks the room service afresh on each call, so the answer can change when the connection drops.
// Code that needs the kind of match as it was at the start uses twoPlayer instead.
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
    // A fixed id gives the controller the same identity on both clients, which lets a remote call
    // find its counterpart.
    netView->viewID = sceneViewID;
    // What arrives is checked before it acts.
    netView->RegisterRpc("SendUserData", [this](const RpcArgs& a) { matchStart.ReceiveUserData(a); });
    netView->RegisterRpc("SendSong", [this](const RpcArgs& a) { matchStart.ReceiveSong(a); });
    netView->RegisterRpc("ConfimSong", [this](const RpcArgs& a) { matchStart.ReceiveConfirmSong(a); });
}

void GameM::Start() {
    RoomService& room = Room();
    room.SetAutomaticallySyncScene(false);
    if (GlobalVarS::Instance) GlobalVarS::Instance->isProgress = false;
    if (stopLoading) stopLoading();
    Instance = this;
    if (pauseS) pauseS->Init();
    room.AddCallbackTarget(this);
    // Remembered so that OnDestroy removes the callback target only if Start got as far as adding
    // it.
    roomCallbacks = true;
    Log::Info("isOffline: {}, isconnect: {}", room.OfflineMode(), room.IsConnected());

    // Taken once here: a connection lost later does not turn a two-player match into a solo one
    // that could get the continue offer.
    twoPlayer = !IsSolo();
    if (twoPlayer) {
        matchStart.Begin();
    } else {
        SetUpMatch();
    }
}

void GameM::OnDestroy() {
    if (roomCallbacks) Room().RemoveCallbackTarget(this);
    // Cleared only while it still points here, so a controller that has already taken over keeps
    // its place.
    if (Instance == this) Instance = nullptr;
}

void GameM::SetUpMatch() {
    // The HUD is initialised before Init, because Init writes the level and the misses to it.
    if (uiS) uiS->Init();
    Init();
    if (qs) qs->InitQ();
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
    // Set only after the track and the limits are in place. The refusal above returns before this,
    // so Update never starts the clock for a track that did not play.
    isInit = true;
    if (uiS) {
        uiS->DisplayLevelTrack(lvl);
        uiS->PlayAnimTrackT();
        uiS->DisplayMisses(miss, missAllowed);
    }
}

void GameM::initLimit() {
    SetLimits(GlobalVarS::Instance ? GlobalVarS::Instance->difficulty : 0);
}

void GameM::Update() {
    matchPause.Update();
    if (isInit && !isFinish) CountDownBGM();
}

void GameM::CountDownBGM() {
    playTimeCurr = SongS::Instance ? SongS::Instance->GetBGMPlayTime(SongID()) : 0;
    if (playTimeCurr >= playTimeMax) {
        // The position can overshoot between frames. With a length of 120 and a reading of 120.02,
        // the clock is set back to 120, the match is won and the timer shows exactly full.
        playTimeCurr = playTimeMax;
        EndMatch(true);
    }
    if (uiS) uiS->DisplayTimer(playTimeCurr, playTimeMax);
}

void GameM::EndMatch(bool won) {
    if (isFinish) return;
    // Set before the other steps so that a second ending, such as a late miss after the track has
    // run out, returns at the guard and cannot change the outcome or schedule the result twice.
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
    if (isInit && isStart && !isFinish && !IsPaused() && qs) qs->AddNote(val);
}

// Judges one press. Arrows still missing make it a Fail whatever the distance, and GetFail does
// its own display and new arrows; otherwise the distance decides, and the steps after the
// judgement are shared by hits and misses.
void GameM::CheckBeat(float xTarget, float xPointer) {
    if (!isInit || !isStart || isFinish || IsPaused() || !qs) return;
    if (!qs->IsCompleteNote()) {
        GetFail();
        return;
    }
    // Early and late count alike: with the target at 10, a pointer at 8 or at 12 gives a distance
    // of 2.
    const float d = std::fabs(xPointer - xTarget);
    Log::Debug("dist: {}", d);
    const Judgement j = Judge(d, qs->IsPerfectNote());
    if (j == Judgement::Miss) {
        GetMiss();
    } else {
        Hit(j);
    }
    ResetSweeps();
    if (uiS) {
        uiS->DisplayScore(score);
        uiS->DisplayValue(valID);
        uiS->DisplayCombo(combo);
    }
    // Compared for equality, so the effect starts when the run reaches the mark and is not started
    // again by the hits that follow. ZeroCombo stops it.
    if (combo == comboEffectAt && charaS) charaS->PlayFXCombo();
    qs->StarQNote();
}

void GameM::Hit(Judgement j) {
    Log::Debug("{}", JudgementName(j));
    PlaySfx(SoundS::sfxHit);
    // ignoreCount is still the factor of this beat: the reset follows the judgement.
    ScoreHit(j, qs ? qs->GetCorrectNote() : 0);
    IncreaseExp();
}

// This and the next three give a fixed judgement without looking at the pointer. They score as Hit
// does, but resetting the sweeps, showing the score and dealing new arrows stay with the caller.
void GameM::GetPerfect() {
    Hit(Judgement::Perfect);
}
void GameM::GetGreat() {
    Hit(Judgement::Great);
}
void GameM::GetGood() {
    Hit(Judgement::Good);
}
void GameM::GetCool() {
    Hit(Judgement::Cool);
}

void GameM::GetMiss() {
    Log::Debug("{}", JudgementName(Judgement::Miss));
    PlaySfx(SoundS::sfxMiss);
    ScoreMiss();
    UpdateMissCount();
    DecreaseExp();
}

void GameM::GetFail() {
    Log::Debug("{}", JudgementName(Judgement::Fail));
    PlaySfx(SoundS::sfxMiss);
    ScoreFail();
    UpdateMissCount();
    // CheckBeat returns right after a Fail, before its own score display, so the score is shown
    // here.
    if (uiS) uiS->DisplayScore(score);
    if (qs) qs->StarQNote();
    DecreaseExp();
}

void GameM::UpdateCountScore(int val) {
    AddScore(val);
}

// Sound, effect and a longer arrow limit follow only when GainExp reports a change; otherwise the
// experience is tallied silently.
void GameM::IncreaseExp() {
    if (!GainExp()) return;
    PlaySfx(SoundS::sfxLevelUp);
    if (uiS) uiS->DisplayLevelTrack(lvl);
    if (qs) qs->IncreaseMaxIq();
    if (charaS) charaS->PlayFXLvlUp();
}

void GameM::DecreaseExp() {
    if (!LoseExp()) return;
    if (uiS) uiS->DisplayLevelTrack(lvl);
    if (qs) qs->DecreaseMaxIq();
}

void GameM::ZeroCombo() {
    combo = 0;
    if (uiS) uiS->HideCombo();
    if (charaS) charaS->StopFXCombo();
}

// The common path for a missed beat, a failed one and a pointer sweep let go by. It takes one from
// the allowance, then deals new arrows and drops the combo.
void GameM::UpdateMissCount() {
    // Nothing is left to lose once the match is over.
    if (isFinish) return;
    const bool lost = UseMiss();
    if (uiS) uiS->DisplayMisses(miss, missAllowed);
    if (lost) {
        // The offer is tried first, and the match ends here only if none can be made. Both ways
        // play the losing animation themselves, which is why the fail animation is kept for misses
        // that leave some allowance.
        if (!OfferContinue()) EndMatch(false);
    } else if (charaS) {
        charaS->PlayAnimFail();
    }
    if (qs) qs->StarQNote();
    ZeroCombo();
    DecreaseExp();
}

bool GameM::OfferContinue() {
    if (!continueS || continueOffered || twoPlayer || !isStart || isFinish || IsPaused()) return false;
    // Never cleared in this class, so when the allowance runs out again after a continue, the
    // match ends.
    continueOffered = true;
    offeringContinue = true;
    // The match is held before the panel appears, so the track does not play on behind it.
    // Activating the panel then runs ContinueS::OnEnable, which restarts its countdown.
    matchPause.Hold();
    if (charaS) charaS->PlayAnimLose();
    Log::Info("the last miss is counted: the continue offer shows");
    continueS->node->SetActive(true);
    return true;
}

void GameM::ContinueMatch() {
    // Ignores an answer that comes when no offer is open, so a stray call cannot refill the
    // allowance.
    if (!offeringContinue) return;
    offeringContinue = false;
    miss = 1;
    ResetSweeps();
    if (uiS) uiS->DisplayMisses(miss, missAllowed);
    Log::Info("continue: the match plays on with one miss allowed");
    matchPause.Resume();
}

void GameM::DeclineContinue() {
    if (!offeringContinue) return;
    offeringContinue = false;
    // The hold is released before the ending, which stops the track and schedules the result.
    // After a failed video, ContinueS also shows the result at once; the delayed call then finds
    // it already showing.
    matchPause.Release();
    EndMatch(false);
}

void GameM::CheckIgnorePointer() {
    if (!isStart || isFinish) return;
    if (MissedSweep()) UpdateMissCount();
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
    // The room is left before the scene changes, while this controller is still there to ask for
    // it.
    if (GlobalVarS::Instance && GlobalVarS::Instance->modeGame != 0) Room().LeaveRoom();
    // Until the menu exists, home starts a new match as well.
    ChangeScene(GetEngine().HasScene("MenuS") ? "MenuS" : "GameS");
}

void GameM::ChangeScene(const std::string& sceneName) {
    if (changeScene && changeScene(sceneName)) return;
    GetEngine().LoadScene(sceneName);
}

Vec3 GameM::StagePosition(int actor) const {
    const Vec3 spot = charaPos ? charaPos->position : Vec3{};
    // Actor 1 stands 1.2 to the left and any other number 1.2 to the right. With the spawn point
    // at x = 0 that is -1.2 and 1.2, so the dancers are 2.4 apart.
    return spot + (actor == 1 ? Vec3{-1.2f, 0, 0} : Vec3{1.2f, 0, 0});
}

// On failure this logs and leaves charaS null, and the match still runs without a dancer; users of
// charaS have to check it.
void GameM::CreateChara() {
    Vec3 position = charaPos ? charaPos->position : Vec3{};
    const Vec3 rotation = charaPos ? charaPos->rotation : Vec3{};
    RoomService& room = Room();
    const int actor = room.LocalPlayer().actorNumber;
    // Two dancers share the stage only in a two-player match; a solo dancer stays centred even
    // when the service is neither offline nor connected.
    if (!IsSolo()) position = StagePosition(actor);

    const int charaID = GlobalVarS::Instance ? GlobalVarS::Instance->charaID : 0;
    const auto id = ListCharacter::Instance ? ListCharacter::Instance->GetIDStrByIdx(charaID) : std::nullopt;
    if (!id) {
        Log::Error("GameM: no dancer at catalog index {}", charaID);
        return;
    }
    // The name must match what DancerTemplates registers, the same prefix followed by the catalog
    // id.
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
    if (!ctg || i < 0 || i >= framingMembers) return;
    ctg->SetTarget(static_cast<size_t>(i), trans);
    // Setting the second member gives both a radius of 0.75, in place of the 1.7 that
    // SetRadCamDefault sets.
    if (i == 1) {
        ctg->SetRadius(0, 0.75f);
        ctg->SetRadius(1, 0.75f);
    }
}

Node* GameM::FramedAt(int i) const {
    // The group may hold fewer members than a match can frame, so its size is checked too before
    // indexing. A target whose node has been destroyed counts as none.
    if (!ctg || i < 0 || i >= framingMembers || static_cast<size_t>(i) >= ctg->members.size()) return nullptr;
    Node* target = ctg->members[static_cast<size_t>(i)].target;
    return target && !target->IsDestroyed() ? target : nullptr;
}

void GameM::SetRadCamDefault(int i) {
    if (ctg && i >= 0 && i < framingMembers) ctg->SetRadius(static_cast<size_t>(i), 1.7f);
}

Node* GameM::GetUICanvas() const {
    return uiS ? uiS->node : nullptr;
}

// The name comes from the pre-match screen, so without one it is empty, and the picture below is
// null.
std::string GameM::GetNameByActorID(int i) const {
    return prepareS ? prepareS->GetName(i) : std::string();
}

std::shared_ptr<Texture> GameM::GetPictByActorID(int i) const {
    return prepareS ? prepareS->GetPict(i) : nullptr;
}

void GameM::OnPlayerEnteredRoom(const RoomPlayer& player) {
    Log::Info("OnPlayerEnteredRoom() {}", player.nickName);
    if (Room().IsMasterClient()) Log::Info("OnPlayerEnteredRoom IsMasterClient {}", true);
}

void GameM::OnMasterClientSwitched(const RoomPlayer& newMaster) {
    Log::Info("OnMasterClientSwitched {} IsMasterClient {}", newMaster.nickName, Room().IsMasterClient());
}

void GameM::OnLeftRoom() {
    Log::Info("OnLeftRoom()");
}

}  // namespace bs
