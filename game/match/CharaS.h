#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"

namespace bs {

class Animator;
class NetStream;
class NetworkObject;
class Node;
class ParticleEffect;
class PeerRefusals;
class PlayerUIS;
class RoomService;
struct RpcArgs;

// A player's dancer on the stage. It puts its follow point into the camera's framing group,
// dances random moves while play is on, reacts to the match (a wrong move, the win, the loss),
// plays the level-up and combo effects on every client through remote calls, and carries its
// owner's score to the other client's name label.
//
// The dancer is a networked object: the NetworkObject on its node says who owns it and runs the
// remote calls registered here. In a solo match the room service is offline, so the local client
// owns the only dancer and the remote calls run at once. The menu shows the same templates with
// this behaviour switched off.
class CharaS : public Behaviour {
public:
    // Animator parameter and trigger names.
    static constexpr const char* danceParam = "DanceID";
    static constexpr const char* wrongTrigger = "Wrong";
    static constexpr const char* winTrigger = "Win";
    static constexpr const char* loseTrigger = "Lose";
    static constexpr int danceMin = 1, danceMax = 15;

    Animator* anim = nullptr;
    ParticleEffect* partLvlUp = nullptr;
    ParticleEffect* partCombo = nullptr;  // its node is also the follow point
    std::string uiPref;                   // template name of the name label
    PlayerUIS* pUI = nullptr;             // only on the client that does not own the dancer
    float timerDance = 0;
    bool isStartDance = false;
    float startDanceWaitTimer = 0;

    // The networked identity (null: the one on this node).
    NetworkObject* netView = nullptr;

    void SetIDP(int id);
    // Once: the dancer's owner is one player of the match, actor 1 or 2.
    void SendTargetCam(int id);
    void SetDataPlayerUI(int id);
    Node* GetTransFollow() const;
    void PlayFXLvlUp();
    void PlayFXLvlUpRpc();
    void PlayFXCombo();
    void PlayFXComboRpc();
    void StopFXCombo();
    void StopFXComboRpc();
    void PlayAnimFail();
    void PlayAnimWin();
    void PlayAnimLose();
    void PlayDanceAnim();
    // The template's own synchronisation of its animation: the owner's move and reactions are
    // shown on the other client's copy too, so each player sees the other dance.
    void SyncDanceRpc(int id);
    void SyncTriggerRpc(const std::string& trigger);

    // The observed state: the owner's match score out, the opponent's label's score in.
    void OnSerializeView(NetStream& stream);

protected:
    void Awake() override;
    void Start() override;
    void Update() override;

private:
    RoomService& Room() const;
    static PeerRefusals& Refusals();
    // Whether a remote call on this dancer comes from its owner (or from here) with arguments of
    // these kinds; refused and logged otherwise.
    bool FromOwner(const RpcArgs& args, std::string_view call, std::string_view kinds);
    void ReceiveTargetCam(const RpcArgs& args);
    bool hasIdentity = false;  // SendTargetCam taken
    bool IsMine() const;
    // Whether what the owner's dancer does is sent to the copy: a live two-player room.
    bool Shares() const;
    void SetDance(int id);
    void FireTrigger(const char* trigger);
};

}  // namespace bs
