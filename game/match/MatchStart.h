#pragma once
#include <array>
#include <string>

#include "engine/core/Routine.h"

namespace bs {

class GameM;
struct RoomPlayer;
struct RpcArgs;

// The networked start of a two-player match: the pre-match screen, each client announcing its
// player, the master settling the guest's song through the server, the three seconds both
// clients count down together before each sets up its own match, and the way home when the
// opponent or the link goes before play. The remote calls arrive on the match controller (the
// room's scene object on both clients), which hands them here.
//
// What the other client sends is checked before it acts (Receive*): each call only from the
// player it belongs to, only in the state of the start that expects it and only as often as it
// expects it, with its values in range. A refused call is ignored and the start goes on.
class MatchStart {
public:
    explicit MatchStart(GameM& game) : game(game) {}

    // The two-player scene start: the HUD hidden, the pre-match screen shown, InitPrepare.
    void Begin();
    void InitPrepare();
    void SendUserData(int i, const std::string& name, const std::string& fbID, int charaID);
    void SendSong(int id);
    void ConfimSong(int ci);
    Routine CountDownPrepare();

    // The remote calls as they arrive, checked, then run.
    void ReceiveUserData(const RpcArgs& args);
    void ReceiveSong(const RpcArgs& args);
    void ReceiveConfirmSong(const RpcArgs& args);

    // Before play, the opponent's leaving or a cut link sends the player home; after it, the
    // match goes on alone.
    void OnPlayerLeftRoom(const RoomPlayer& player);
    void OnDisconnected();

    // The longest social-network user id a card takes (they are a few dozen digits at most).
    static constexpr size_t maxFbIdBytes = 64;

private:
    // The actor number of the call's sender; a call made here is the local player's.
    int SenderOf(const RpcArgs& args) const;
    int MasterActor() const;
    bool InRoom(int actor) const;
    static bool InTrackCatalog(int id);
    static bool InCharacterCatalog(int id);

    GameM& game;
    std::array<bool, 2> announced{};  // SendUserData taken, per actor number - 1
    bool songSettled = false;         // the master has sent its ConfimSong
    bool songConfirmed = false;       // ConfimSong taken: the countdown runs or has run
};

}  // namespace bs
