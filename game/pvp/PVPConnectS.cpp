#include "pvp/PVPConnectS.h"

#include <fmt/format.h>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/ui/Text.h"
#include "online/BackendClient.h"
#include "profile/GlobalVarS.h"
#include "startup/ErrorWords.h"
#include "startup/InfoS.h"
#include "startup/SceneS.h"

namespace bs {

namespace {
GlobalVarS* Global() {
    return GlobalVarS::Instance;
}
void SetProgress(bool value) {
    if (GlobalVarS* g = Global()) g->isProgress = value;
}
}  // namespace

RoomService& PVPConnectS::Room() const {
    return RoomService::Of(GetEngine());
}

void PVPConnectS::Awake() {
    Room().SetAutomaticallySyncScene(true);
}

// Notifications are wanted only while the panel is up; the room outlives it.
void PVPConnectS::OnEnable() {
    // The flag pairs each registration with one removal, so a repeated OnEnable does not register
    // the panel twice.
    if (!listening) Room().AddCallbackTarget(this);
    listening = true;
}

void PVPConnectS::OnDisable() {
    if (listening) Room().RemoveCallbackTarget(this);
    listening = false;
}

void PVPConnectS::OnDestroy() {
    // May follow an OnDisable that has already run; listening is false by then and nothing is
    // removed again.
    OnDisable();
}

void PVPConnectS::SetInfo(const std::string& text) {
    if (infoT) infoT->text = text;
}

void PVPConnectS::ConnectAuth() {
    isConnecting = false;
    isInRoom = false;
    isChangeScene = false;
    leaving = false;
    refused = false;
    if (const std::string why = Room().AbsenceReason(); !why.empty()) {
        SetInfo(why);
        return;
    }
    SetInfo("Connecting..");
    if (ShowRoom()) return;
    if (Room().IsConnected()) {
        ConnectRoomService();
        return;
    }
    CallAPIAuthRoomService();
}

void PVPConnectS::CallAPIAuthRoomService() {
    SetProgress(true);
    BackendClient::Of(GetEngine())
        .GetRealtimeToken(
            applicationId,
            [this](const GetRealtimeToken::Answer& a) {
                // Past one room server the backend names the one holding this player's room.
                Room().SetPlacement(a.roomAddress);
                OnAuthRoomServiceSuccess(a.token);
            },
            [this](const ErrorReport& e) { OnAuthRoomServiceFailure(ErrorWords::Logged(e)); }, this);
}

void PVPConnectS::OnAuthRoomServiceFailure(const std::string& report) {
    SetProgress(false);
    if (InfoS::Instance) InfoS::Instance->DisplayInfo(report);
}

void PVPConnectS::OnAuthRoomServiceSuccess(const std::string& token) {
    Log::Info("success get realtime token");
    Room().SetAuthValues(Global() ? Global()->backendID : std::string(), token);
    ConnectRoomService();
}

void PVPConnectS::ConnectRoomService() {
    isConnecting = true;
    RoomService& room = Room();
    if (room.IsConnected()) {
        Log::Info("Joining Room...");
        room.JoinOrCreateRoom(2, true, true);
        return;
    }
    Log::Info("Connecting...");
    room.SetGameVersion(gameVersion);
    if (!room.ConnectUsingSettings()) {
        // Nowhere to connect to: matchmaking ends here, as a disconnection would end it.
        OnDisconnected();
        SetInfo("The room service cannot be reached.\nTry again later.");
    }
}

void PVPConnectS::LeftRoom() {
    // Set before the call so that a disconnection arriving during or after it is not reported as
    // lost.
    leaving = true;
    Room().LeaveRoom();
}

void PVPConnectS::StopSearching() {
    if (isInRoom) return LeftRoom();
    if (!isConnecting) return;
    // A connection or a join whose answer is still to come: the link goes, and the answer with it.
    leaving = true;
    Room().Disconnect();
    isConnecting = false;
}

void PVPConnectS::SetOfflineMode() {
    Room().SetOfflineMode(true);
}

void PVPConnectS::OnConnectedToMaster() {
    Log::Info("OnConnectedToMaster()");
    if (isConnecting) Room().JoinOrCreateRoom(2, true, true);
}

void PVPConnectS::OnJoinRandomFailed() {
    // The join-or-create makes the room itself; this comes only when the service takes none.
    Log::Info("OnJoinRandomFailed()");
}

bool PVPConnectS::ShowRoom() {
    RoomService& room = Room();
    if (!room.IsConnected() || room.OfflineMode() || room.PlayerCount() == 0) return false;
    // Shown again while still in the room it was hidden in (the back key keeps the room): what
    // happened meanwhile was not heard, so the panel takes the room as it is now.
    isConnecting = true;
    TakeRoom();
    if (room.IsMasterClient()) StartMatchIfFull();
    return true;
}

void PVPConnectS::OnJoinedRoom() {
    Log::Info("OnJoinedRoom()");
    TakeRoom();
}

void PVPConnectS::TakeRoom() {
    RoomService& room = Room();
    isInRoom = true;
    totPlayerInRoom = room.PlayerCount();
    SetProgress(false);
    room.SetOfflineMode(false);
    if (totPlayerInRoom == 2) {
        Log::Info("Get Ready To Dance!");
        SetProgress(true);
    }
}

void PVPConnectS::OnPlayerEnteredRoom(const RoomPlayer& player) {
    RoomService& room = Room();
    Log::Info("OnPlayerEnteredRoom() {}, imc: {}", player.nickName, room.IsMasterClient() ? "True" : "False");
    totPlayerInRoom = room.PlayerCount();
    if (!room.IsMasterClient()) return;
    Log::Info("OnPlayerEnteredRoom IsMasterClient {}", room.IsMasterClient() ? "True" : "False");
    StartMatchIfFull();
}

void PVPConnectS::StartMatchIfFull() {
    RoomService& room = Room();
    if (totPlayerInRoom != 2 || isChangeScene) return;
    Log::Info("Get Ready To Dance!");
    room.SetRoomOpen(false);
    isChangeScene = true;
    SetProgress(true);
    if (SceneS::Instance) SceneS::Instance->StartLoading();
    room.LoadLevel("GameS");
}

void PVPConnectS::OnPlayerLeftRoom(const RoomPlayer& player) {
    Log::Info("OnPlayerLeftRoom() {}", player.nickName);
    totPlayerInRoom = Room().PlayerCount();
    SetProgress(false);
}

void PVPConnectS::OnLeftRoom() {
    Log::Info("OnLeftRoom()");
    isInRoom = false;
    Room().Disconnect();
    SetProgress(false);
}

void PVPConnectS::OnDisconnected() {
    Log::Error("PVPConnectS: the matchmaking launcher was disconnected");
    // After a refusal the panel keeps the refusal's own message.
    const bool lost = (isConnecting || isInRoom) && !leaving && !refused;
    isConnecting = false;
    isInRoom = false;
    // Nothing is under way any more, so the player can close the panel again, and is told why
    // the search stopped when it was not their own doing.
    SetProgress(false);
    if (lost) SetInfo("The connection to the room service was lost.\nClose this panel and try again.");
}

void PVPConnectS::OnRefused(int code, const std::string& message) {
    Log::Warn("room service refused the sign-in ({}): {}", code, message);
    refused = true;
    SetInfo(message.empty() ? std::string("The room service refused the sign-in.\nTry again later.")
                            : fmt::format("The room service refused the sign-in:\n{}\nTry again later.",
                                          message.substr(0, maxReasonBytes)));
}

void PVPConnectS::Update() {
    // Joining does not clear isConnecting, so both flags are true while the player waits in a room
    // for an opponent.
    if (isChangeScene || !isConnecting || !isInRoom) return;
    delay -= GetEngine().time.deltaTime;
    // The frame that falls below zero only restarts the three-second cycle and leaves the previous
    // text up.
    if (delay < 0) {
        delay = 3;
        return;
    }
    // The dots grow as delay runs down: 2.5 shows one, 1.5 two and 0.5 three. With one player
    // present the last line then reads "1/2".
    const char* text = delay < 1   ? "Please wait,\nFinding an opponent...\n"
                       : delay < 2 ? "Please wait,\nFinding an opponent..\n"
                                   : "Please wait,\nFinding an opponent.\n";
    SetInfo(fmt::format("{}{}/2", text, totPlayerInRoom));
}

}  // namespace bs
