#include "match/MatchStart.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "match/GameM.h"
#include "match/UIS.h"
#include "online/NetworkObject.h"
#include "profile/GlobalVarS.h"
#include "profile/ListTrack.h"
#include "pvp/PrepareS.h"
#include "startup/PlayerIdentity.h"

namespace bs {

void MatchStart::Begin() {
    if (UIS* ui = game.uiS) {
        ui->ShowTopPanel(false);
        ui->ShowGamePanel(false);
        ui->ShowReadyCont(false);
    }
    game.ShowPrepareS(true);
    InitPrepare();
}

void MatchStart::InitPrepare() {
    RoomService& room = game.Room();
    const GlobalVarS* g = GlobalVarS::Instance;
    for (const RoomPlayer& p : room.PlayerList()) {
        if (!p.isLocal) continue;
        room.Rpc(*game.netView, "SendUserData", RpcTarget::All,
                 {p.actorNumber, g ? PlayerIdentity::AnnouncedName(*g, p.nickName) : p.nickName,
                  g ? PlayerIdentity::PictureId(*g) : "", g ? g->charaID : 0});
        // Only the guest proposes a song; the master settles it.
        if (!room.IsMasterClient())
            room.Rpc(*game.netView, "SendSong", RpcTarget::MasterClient, {g ? g->songID : 0});
    }
}

void MatchStart::SendUserData(int i, const std::string& name, const std::string& fbID, int charaID) {
    Log::Info("i: {}, n: {}, fb: {}, c: {}", i, name, fbID, charaID);
    PrepareS* prepare = game.prepareS;
    if (!prepare) return;
    // The other client's announcement can arrive before this scene's start has shown the
    // screen; the cards' picture downloads run only while it is shown.
    if (!game.isInit) game.ShowPrepareS(true);
    prepare->SetName(i - 1, name);
    prepare->SetFbPict(i - 1, fbID);
    prepare->SetCharPict(i - 1, charaID);
}

void MatchStart::SendSong(int id) {
    Log::Info("get song: {}", id);
    // The guest's song six times in ten, the master's own four.
    if (game.GetEngine().random.Range(0, 9) >= 6 && GlobalVarS::Instance) id = GlobalVarS::Instance->songID;
    game.Room().Rpc(*game.netView, "ConfimSong", RpcTarget::AllViaServer, {id});
}

void MatchStart::ConfimSong(int ci) {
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
    if (game.prepareS) game.prepareS->SetSong();
    game.StartRoutine(CountDownPrepare());
}

Routine MatchStart::CountDownPrepare() {
    for (int sec = 3; sec >= 1; --sec) {
        if (game.prepareS) game.prepareS->SetCD(sec);
        co_await WaitForSeconds(1);
    }
    game.ShowPrepareS(false);
    Log::Info("two-player play starts");
    game.SetUpMatch();
}

void MatchStart::OnPlayerLeftRoom(const RoomPlayer& player) {
    Log::Info("OnPlayerLeftRoom() {}", player.nickName);
    if (!game.isStart) {
        if (GameM::showInfo) GameM::showInfo("Your opponent left room before start, go back to menu");
        game.BackToHome();
        return;
    }
    RoomService& room = game.Room();
    game.SetRadCamDefault(room.LocalPlayer().actorNumber - 1);
    if (room.IsMasterClient()) Log::Debug("OnPlayerLeftRoom IsMasterClient {}", true);
}

void MatchStart::OnDisconnected() {
    // A cut link leaves the player alone: during play the match goes on (its results still
    // upload); before it, there is nobody to count down with, so back to the menu, as when the
    // opponent leaves.
    if (!game.IsTwoPlayer()) return;
    Log::Warn("the link to the room service was cut");
    if (game.isStart || game.isFinish) return;
    if (GameM::showInfo) GameM::showInfo("The connection to your opponent was lost, go back to menu");
    game.BackToHome();
}

}  // namespace bs
