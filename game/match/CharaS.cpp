/*
 * Runs a dancer on both sides of the room: the owner's side picks moves and fires reactions, and a
 * copy on another client follows what it receives. Outgoing calls pass through the room service,
 * and the handlers registered in Awake check sender and arguments before the matching Rpc method
 * acts. Camera framing slots, pause and finish state and the score come from the current GameM.
 * SendTargetCam has to be accepted before a copy can show scores, because it leads to the name
 * label that OnSerializeView writes into.
 */
#include "match/CharaS.h"

#include <algorithm>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/render/ParticleEffect.h"
#include "match/GameM.h"
#include "match/PeerRefusals.h"
#include "match/PlayerUIS.h"
#include "match/dancer/DancerFigure.h"
#include "online/NetworkObject.h"
#include "online/RoomService.h"
#include "ui/UiLook.h"

namespace bs {

// A netView assigned beforehand is kept; otherwise the one on this node is taken. Without either,
// nothing is registered, and the PlayFX and StopFX methods call their Rpc counterparts directly.
void CharaS::Awake() {
    if (!netView) netView = node->Get<NetworkObject>();
    if (!netView) {
        Log::Warn("dancer \"{}\" has no networked identity; its effects stay local", node->name);
        return;
    }
    // What arrives is checked before it acts: only the dancer's owner drives it.
    netView->RegisterRpc("SendTargetCam", [this](const RpcArgs& a) { ReceiveTargetCam(a); });
    netView->RegisterRpc("PlayFXLvlUpRpc", [this](const RpcArgs& a) {
        if (FromOwner(a, "PlayFXLvlUpRpc", "")) PlayFXLvlUpRpc();
    });
    netView->RegisterRpc("PlayFXComboRpc", [this](const RpcArgs& a) {
        if (FromOwner(a, "PlayFXComboRpc", "")) PlayFXComboRpc();
    });
    netView->RegisterRpc("StopFXComboRpc", [this](const RpcArgs& a) {
        if (FromOwner(a, "StopFXComboRpc", "")) StopFXComboRpc();
    });
    netView->RegisterRpc("SyncDanceRpc", [this](const RpcArgs& a) {
        // The shape check has to pass before Int(0) is read, since the argument comes from another
        // client.
        if (!FromOwner(a, "SyncDanceRpc", "i")) return;
        // Zero is accepted although danceMin is 1: the win and lose reactions send move 0 through
        // SetDance. So 0 to 15 pass, and 16 or -1 is refused.
        if (a.Int(0) < 0 || a.Int(0) > danceMax)
            return Refusals().Refuse(a.sender, "SyncDanceRpc", "a move out of range",
                                     std::to_string(a.Int(0)));
        SyncDanceRpc(a.Int(0));
    });
    netView->RegisterRpc("SyncTriggerRpc", [this](const RpcArgs& a) {
        if (!FromOwner(a, "SyncTriggerRpc", "s")) return;
        const std::string trigger = a.Str(0);
        if (trigger != wrongTrigger && trigger != winTrigger && trigger != loseTrigger)
            return Refusals().Refuse(a.sender, "SyncTriggerRpc", "an unknown reaction");
        SyncTriggerRpc(trigger);
    });
    netView->onSerialize = [this](NetStream& stream) { OnSerializeView(stream); };
}

// Returns the running match's record, so refusals from both dancers of a match land in the same
// place. The static fallback lives on between matches.
PeerRefusals& CharaS::Refusals() {
    // Outside a match nothing networked reaches a dancer; the refusals still go somewhere.
    static PeerRefusals outsideMatch;
    return GameM::Instance ? GameM::Instance->refusals : outsideMatch;
}

// Sender 0 stands for a call made on this client and skips the ownership test, but its arguments
// are still checked. With no netView there is no owner to compare with, so any other sender is
// refused.
bool CharaS::FromOwner(const RpcArgs& a, std::string_view call, std::string_view kinds) {
    // A call made here is the owner's own (the owner alone calls these through the room).
    if (a.sender != 0 && (!netView || a.sender != netView->ownerActor)) {
        Refusals().Refuse(a.sender, call, "not from the dancer's owner");
        return false;
    }
    if (!PeerRefusals::Shaped(a, kinds)) {
        Refusals().Refuse(a.sender, call, "arguments of the wrong kinds");
        return false;
    }
    return true;
}

// The checks run from cheap to contextual, and each one that fails leaves the dancer unchanged.
// SendTargetCam repeats the range and identity tests silently, because it is public and can be
// called without passing through here.
void CharaS::ReceiveTargetCam(const RpcArgs& a) {
    constexpr const char* call = "SendTargetCam";
    if (!FromOwner(a, call, "i")) return;
    const int id = a.Int(0);
    // The actor number of a player of the match: framing member 0 or 1.
    if (id < 1 || id > GameM::framingMembers)
        return Refusals().Refuse(a.sender, call, "an actor number out of range", std::to_string(id));
    // A player may only claim its own slot: actor 2 sending id 1 is refused, since that would take
    // the framing of actor 1.
    if (a.sender != 0 && id != a.sender)
        return Refusals().Refuse(a.sender, call, "names another player", std::to_string(id));
    if (hasIdentity) return Refusals().Refuse(a.sender, call, "a second identity call");
    // One dancer a player: a second copy of the same owner takes neither the framing nor a label.
    const GameM* game = GameM::Instance;
    // Slots count from 0 and actors from 1, so actor 2 is looked up at slot 1. A slot already
    // holding this dancer's own follow point is no conflict.
    if (Node* framed = game ? game->FramedAt(id - 1) : nullptr; framed && framed != GetTransFollow())
        return Refusals().Refuse(a.sender, call, "that player's dancer is framed already");
    SendTargetCam(id);
}

RoomService& CharaS::Room() const {
    return RoomService::Of(GetEngine());
}

// A dancer without a networked identity counts as local, so it dances by itself and never gets a
// label.
bool CharaS::IsMine() const {
    return !netView || netView->isMine;
}

void CharaS::Start() {
    // A copy of the other player's dancer: whether it is that player's one dancer, and where it
    // stands, are this match's to say, not the sender's.
    GameM* game = GameM::Instance;
    if (IsMine() || !netView || !game) return;
    const int owner = netView->ownerActor;
    std::vector<CharaS*> dancers;
    GetEngine().Root()->GetAllInChildren(dancers);
    for (const CharaS* other : dancers) {
        // Skipping destroyed nodes keeps two copies from removing each other: once the first has
        // destroyed itself, the second no longer counts it and stays.
        if (other == this || other->IsMine() || !other->netView || other->node->IsDestroyed()) continue;
        if (other->netView->ownerActor != owner) continue;
        Refusals().Refuse(owner, "dancer", "a second dancer of the same player");
        node->Destroy();
        return;
    }
    node->position = game->StagePosition(owner);
    if (game->charaPos) node->rotation = game->charaPos->rotation;
}

void CharaS::Update() {
    const GameM* game = GameM::Instance;
    // A held or paused match holds the dance too: it goes on with the music.
    if (!game || !game->isStart || game->isFinish || game->IsPaused()) return;
    // In a connected room a copy picks no moves of its own; its dance changes through
    // SyncDanceRpc.
    if (IsMine() || !Room().IsConnected()) PlayDanceAnim();
}

// Two countdowns take turns. The wait timer runs out and arms timerDance with 1 to 3 seconds; when
// that ends, a move is picked and a new wait of 1.5 to 3 seconds begins. Moves therefore come
// roughly 2.5 to 6 seconds apart. Both timers start at 0, so the first move comes after about 1 to
// 3 seconds.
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

// The local animator is set at once rather than waiting for the room. The call may come back here
// as well, which is harmless because SyncDanceRpc ignores it on the owner's side.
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

// The received text is only matched against the three known names, and the constant is what
// reaches the animator. Any other text does nothing.
void CharaS::SyncTriggerRpc(const std::string& trigger) {
    if (IsMine() || !anim) return;
    for (const char* known : {wrongTrigger, winTrigger, loseTrigger})
        if (trigger == known) anim->SetTrigger(known);
}

// Offline, the dancer goes straight into framing slot 0, and neither hasIdentity nor a label is
// touched. Otherwise the id travels to every client and each one frames the dancer in
// ReceiveTargetCam.
void CharaS::SetIDP(int id) {
    RoomService& room = Room();
    if (room.OfflineMode()) {
        if (GameM::Instance) GameM::Instance->SetTargetCam(0, GetTransFollow());
    } else if (netView) {
        room.Rpc(*netView, "SendTargetCam", RpcTarget::All, RpcArgs{static_cast<int32_t>(id)});
    }
}

// Setting the flag before the work makes the identity final: a later call changes neither the
// framing nor the label.
void CharaS::SendTargetCam(int id) {
    if (id < 1 || id > GameM::framingMembers || hasIdentity) return;
    hasIdentity = true;
    if (GameM::Instance) GameM::Instance->SetTargetCam(id - 1, GetTransFollow());
    SetDataPlayerUI(id - 1);
}

// Here id is the slot counted from 0, not the actor number: SendTargetCam passes 1 for actor 2.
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
    // Two players may dance the same dancer: the opponent's stands in a ring of its own colour.
    if (auto* figure = node->Get<DancerFigure>()) figure->mark = UiLook::cyan;
}

// Null when the dancer has no combo effect, so callers must cope with having no follow point.
Node* CharaS::GetTransFollow() const {
    return partCombo ? partCombo->node : nullptr;
}

// This is the entry point for game code; PlayFXLvlUpRpc plays the effect on this client only. The
// combo pair below is split the same way.
void CharaS::PlayFXLvlUp() {
    if (netView)
        Room().Rpc(*netView, "PlayFXLvlUpRpc", RpcTarget::All);
    else
        PlayFXLvlUpRpc();
}

void CharaS::PlayFXLvlUpRpc() {
    if (!partLvlUp) return;
    // Rewinding first makes a second level-up restart an effect that is still playing.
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

// Once the match is finished a late mistake is ignored, so it cannot disturb the win or lose
// reaction.
void CharaS::PlayAnimFail() {
    if (GameM::Instance && GameM::Instance->isFinish) return;
    FireTrigger(wrongTrigger);
}

void CharaS::PlayAnimWin() {
    Log::Info("play anim win");
    // Move 0 lies below danceMin, the lower bound of the random pick. Update picks no moves after
    // the finish, so 0 then stays set under the reaction.
    SetDance(0);
    FireTrigger(winTrigger);
}

void CharaS::PlayAnimLose() {
    Log::Info("play anim lose");
    SetDance(0);
    FireTrigger(loseTrigger);
}

// One method serves both directions, so the reading side must take exactly the one integer that
// the writing side sends.
void CharaS::OnSerializeView(NetStream& stream) {
    if (stream.IsWriting()) {
        stream.SendNext(GameM::Instance ? GameM::Instance->GetScore() : 0);
    } else {
        // The value is taken from the stream before any check, so a refused or dropped score is
        // still consumed.
        const int value = stream.ReceiveNext();
        if (value < 0) {
            Refusals().Refuse(netView ? netView->ownerActor : 0, "score", "a negative score",
                              std::to_string(value));
            return;
        }
        // A score that arrives before the label exists is dropped.
        if (pUI) pUI->SetPlayerScore(value);
    }
}

}  // namespace bs
