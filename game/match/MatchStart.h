#pragma once
#include <string>

#include "engine/core/Routine.h"

namespace bs {

class GameM;
struct RoomPlayer;

// The networked start of a two-player match: the pre-match screen, each client announcing its
// player, the master settling the guest's song through the server, the three seconds both
// clients count down together before each sets up its own match, and the way home when the
// opponent or the link goes before play. The remote calls arrive on the match controller (the
// room's scene object on both clients), which hands them here.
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

    // Before play, the opponent's leaving or a cut link sends the player home; after it, the
    // match goes on alone.
    void OnPlayerLeftRoom(const RoomPlayer& player);
    void OnDisconnected();

private:
    GameM& game;
};

}  // namespace bs
