#include "match/CharaS.h"

#include <algorithm>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/ParticleEffect.h"
#include "match/GameM.h"
#include "match/PlayerUIS.h"
#include "online/NetworkObject.h"
#include "online/RoomService.h"

namespace bs {

void CharaS::Awake() {
    if (!netView) netView = node->Get<NetworkObject>();
    if (!netView) {
        Log::Warn("dancer \"{}\" has no networked identity; its effects stay local", node->name);
        return;
    }
    netView->RegisterRpc("SendTargetCam", [this](const RpcArgs& a) { SendTargetCam(a.Int(0)); });
    netView->RegisterRpc("PlayFXLvlUpRpc", [this](const RpcArgs&) { PlayFXLvlUpRpc(); });
    netView->RegisterRpc("PlayFXComboRpc", [this](const RpcArgs&) { PlayFXComboRpc(); });
    netView->RegisterRpc("StopFXComboRpc", [this](const RpcArgs&) { StopFXComboRpc(); });
    netView->RegisterRpc("SyncDanceRpc", [this](const RpcArgs& a) { SyncDanceRpc(a.Int(0)); });
    netView->RegisterRpc("SyncTriggerRpc", [this](const RpcArgs& a) { SyncTriggerRpc(a.Str(0)); });
    netView->onSerialize = [this](NetStream& stream) { OnSerializeView(stream); };
}

RoomService& CharaS::Room() const {
    return RoomService::Of(GetEngine());
}

bool CharaS::IsMine() const {
    return !netView || netView->isMine;
}

void CharaS::Update() {
    const GameM* game = GameM::Instance;
    // A held or paused match holds the dance too: it goes on with the music.
    if (!game || !game->isStart || game->isFinish || game->IsPaused()) return;
    if (IsMine() || !Room().IsConnected()) PlayDanceAnim();
}

void CharaS::PlayDanceAnim() {
    const float dt = GetEngine().time.deltaTime;
    auto& random = GetEngine().random;
    if (isStartDance) {
        if (timerDance > 0) {
            timerDance -= dt;
        } else {
            SetDance(random.Range(danceMin, danceMax));
            isStartDance = false;
            startDanceWaitTimer = random.Range(1.5f, 3.0f);
        }
    } else {
        startDanceWaitTimer -= dt;
        if (startDanceWaitTimer <= 0) {
            isStartDance = true;
            timerDance = random.Range(1.0f, 3.0f);
        }
    }
}

bool CharaS::Shares() const {
    return netView && netView->isMine && Room().IsConnected() && !Room().OfflineMode();
}

void CharaS::SetDance(int id) {
    if (anim) anim->SetInteger(danceParam, id);
    if (Shares()) Room().Rpc(*netView, "SyncDanceRpc", RpcTarget::All, {static_cast<int32_t>(id)});
}

void CharaS::FireTrigger(const char* trigger) {
    if (anim) anim->SetTrigger(trigger);
    if (Shares()) Room().Rpc(*netView, "SyncTriggerRpc", RpcTarget::All, {std::string(trigger)});
}

void CharaS::SyncDanceRpc(int id) {
    // The owner has set it already; only the copy follows.
    if (!IsMine() && anim) anim->SetInteger(danceParam, std::clamp(id, 0, danceMax));
}

void CharaS::SyncTriggerRpc(const std::string& trigger) {
    if (IsMine() || !anim) return;
    for (const char* known : {wrongTrigger, winTrigger, loseTrigger})
        if (trigger == known) anim->SetTrigger(known);
}

void CharaS::SetIDP(int id) {
    RoomService& room = Room();
    if (room.OfflineMode()) {
        if (GameM::Instance) GameM::Instance->SetTargetCam(0, GetTransFollow());
    } else if (netView) {
        room.Rpc(*netView, "SendTargetCam", RpcTarget::All, RpcArgs{static_cast<int32_t>(id)});
    }
}

void CharaS::SendTargetCam(int id) {
    if (GameM::Instance) GameM::Instance->SetTargetCam(id - 1, GetTransFollow());
    SetDataPlayerUI(id - 1);
}

void CharaS::SetDataPlayerUI(int id) {
    // No label over one's own dancer, and none without a connection.
    if (IsMine() || !Room().IsConnected()) return;
    GameM* game = GameM::Instance;
    if (!game || uiPref.empty()) return;
    Node* label = GetEngine().Instantiate(uiPref, game->GetUICanvas());
    pUI = label ? label->GetInChildren<PlayerUIS>() : nullptr;
    if (!pUI) {
        Log::Error("the name label template \"{}\" has no PlayerUIS", uiPref);
        return;
    }
    pUI->SetTargetFollow(GetTransFollow());
    pUI->SetPlayerName(game->GetNameByActorID(id));
    pUI->SetPlayerPict(game->GetPictByActorID(id));
}

Node* CharaS::GetTransFollow() const {
    return partCombo ? partCombo->node : nullptr;
}

void CharaS::PlayFXLvlUp() {
    if (netView)
        Room().Rpc(*netView, "PlayFXLvlUpRpc", RpcTarget::All);
    else
        PlayFXLvlUpRpc();
}

void CharaS::PlayFXLvlUpRpc() {
    if (!partLvlUp) return;
    partLvlUp->Rewind();
    partLvlUp->Play();
}

void CharaS::PlayFXCombo() {
    if (netView)
        Room().Rpc(*netView, "PlayFXComboRpc", RpcTarget::All);
    else
        PlayFXComboRpc();
}

void CharaS::PlayFXComboRpc() {
    if (!partCombo) return;
    partCombo->Rewind();
    partCombo->Play();
}

void CharaS::StopFXCombo() {
    if (netView)
        Room().Rpc(*netView, "StopFXComboRpc", RpcTarget::All);
    else
        StopFXComboRpc();
}

void CharaS::StopFXComboRpc() {
    if (!partCombo) return;
    partCombo->Rewind();
    partCombo->Stop();
}

void CharaS::PlayAnimFail() {
    if (GameM::Instance && GameM::Instance->isFinish) return;
    FireTrigger(wrongTrigger);
}

void CharaS::PlayAnimWin() {
    Log::Info("play anim win");
    SetDance(0);
    FireTrigger(winTrigger);
}

void CharaS::PlayAnimLose() {
    Log::Info("play anim lose");
    SetDance(0);
    FireTrigger(loseTrigger);
}

void CharaS::OnSerializeView(NetStream& stream) {
    if (stream.IsWriting()) {
        stream.SendNext(GameM::Instance ? GameM::Instance->GetScore() : 0);
    } else {
        const int value = stream.ReceiveNext();
        // A score that arrives before the label exists is dropped.
        if (pUI) pUI->SetPlayerScore(value);
    }
}

}  // namespace bs
