#include "match/MatchStart.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "match/GameM.h"
#include "match/UIS.h"
#include "online/NetworkObject.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "profile/ListTrack.h"
#include "protocol/StandInName.h"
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

int MatchStart::SenderOf(const RpcArgs& args) const {
    return args.sender != 0 ? args.sender : game.Room().LocalPlayer().actorNumber;
}

int MatchStart::MasterActor() const {
    RoomService& room = game.Room();
    if (room.IsMasterClient()) return room.LocalPlayer().actorNumber;
    for (const RoomPlayer& p : room.PlayerList())
        if (p.isMasterClient) return p.actorNumber;
    return 0;
}

bool MatchStart::InRoom(int actor) const {
    for (const RoomPlayer& p : game.Room().PlayerList())
        if (p.actorNumber == actor) return true;
    return false;
}

bool MatchStart::InTrackCatalog(int id) {
    const ListTrack* tracks = ListTrack::Instance;
    return tracks && id >= 0 && static_cast<size_t>(id) < tracks->DtTrackList.size();
}

bool MatchStart::InCharacterCatalog(int id) {
    const ListCharacter* chars = ListCharacter::Instance;
    return chars && id >= 0 && static_cast<size_t>(id) < chars->DtCharacterList.size();
}

void MatchStart::ReceiveUserData(const RpcArgs& a) {
    PeerRefusals& refusals = game.refusals;
    const int sender = SenderOf(a);
    constexpr const char* call = "SendUserData";
    if (!PeerRefusals::Shaped(a, "issi"))
        return refusals.Refuse(sender, call, "arguments of the wrong kinds");
    const int i = a.Int(0);
    // Each client announces its own player, once, before play.
    if (i != sender) return refusals.Refuse(sender, call, "announces another player", std::to_string(i));
    if (i < 1 || i > 2 || !InRoom(i))
        return refusals.Refuse(sender, call, "no such player", std::to_string(i));
    if (announced[static_cast<size_t>(i - 1)]) return refusals.Refuse(sender, call, "a second announcement");
    if (game.isStart) return refusals.Refuse(sender, call, "sent after play began");
    if (a.Str(2).size() > maxFbIdBytes) return refusals.Refuse(sender, call, "a social-network id too long");
    if (!InCharacterCatalog(a.Int(3)))
        return refusals.Refuse(sender, call, "a dancer outside the catalog", std::to_string(a.Int(3)));
    // The card shows the name the room service reports for that player, not one the sender makes
    // up; a player the room knows by the account id may announce its stand-in instead.
    std::string name = a.Str(1);
    for (const RoomPlayer& p : game.Room().PlayerList())
        if (p.actorNumber == i && a.Str(1) != StandInName::For(p.nickName)) name = p.nickName;
    SendUserData(i, name, a.Str(2), a.Int(3));
}

void MatchStart::ReceiveSong(const RpcArgs& a) {
    PeerRefusals& refusals = game.refusals;
    const int sender = SenderOf(a);
    constexpr const char* call = "SendSong";
    if (!PeerRefusals::Shaped(a, "i")) return refusals.Refuse(sender, call, "arguments of the wrong kinds");
    // Only the master settles, and only the guest proposes, once, before the song is settled.
    if (!game.Room().IsMasterClient()) return refusals.Refuse(sender, call, "this client is not the master");
    if (sender == game.Room().LocalPlayer().actorNumber || !InRoom(sender))
        return refusals.Refuse(sender, call, "not from the guest");
    if (songSettled || songConfirmed) return refusals.Refuse(sender, call, "the song is settled already");
    if (!InTrackCatalog(a.Int(0)))
        return refusals.Refuse(sender, call, "a song outside the catalog", std::to_string(a.Int(0)));
    SendSong(a.Int(0));
}

void MatchStart::ReceiveConfirmSong(const RpcArgs& a) {
    PeerRefusals& refusals = game.refusals;
    const int sender = SenderOf(a);
    constexpr const char* call = "ConfimSong";
    if (!PeerRefusals::Shaped(a, "i")) return refusals.Refuse(sender, call, "arguments of the wrong kinds");
    // The master's one settlement starts the countdown; nothing restarts it.
    if (sender != MasterActor()) return refusals.Refuse(sender, call, "not from the master");
    if (songConfirmed) return refusals.Refuse(sender, call, "the song is confirmed already");
    if (!InTrackCatalog(a.Int(0)))
        return refusals.Refuse(sender, call, "a song outside the catalog", std::to_string(a.Int(0)));
    ConfimSong(a.Int(0));
}

void MatchStart::SendUserData(int i, const std::string& name, const std::string& fbID, int charaID) {
    Log::Info("i: {}, n: {}, fb: {}, c: {}", i, name, fbID, charaID);
    if (i >= 1 && i <= 2) announced[static_cast<size_t>(i - 1)] = true;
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
    songSettled = true;
    // The guest's song six times in ten, the master's own four.
    if (game.GetEngine().random.Range(0, 9) >= 6 && GlobalVarS::Instance) id = GlobalVarS::Instance->songID;
    game.Room().Rpc(*game.netView, "ConfimSong", RpcTarget::AllViaServer, {id});
}

void MatchStart::ConfimSong(int ci) {
    Log::Info("confirmSong: {}", ci);
    // The countdown, and with it the match's set-up, runs once.
    if (songConfirmed) {
        Log::Warn("the song is confirmed already; the match goes on");
        return;
    }
    songConfirmed = true;
    // Every track the two clients name is in the catalog (what arrives is checked); one that is
    // not is the first track, so the match, its music and what is stored name a track that exists.
    const ListTrack* catalog = ListTrack::Instance;
    if (catalog && !InTrackCatalog(ci)) ci = 0;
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
