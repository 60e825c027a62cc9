#pragma once
#include <string>

#include "engine/core/Behaviour.h"
#include "online/RoomService.h"

namespace bs {

class Text;

// Matchmaking in the menu scene: a realtime token from the backend, the room service's custom
// authentication and connection, a random room or a new one for two, and the waiting text with
// the room's player count. When the second player arrives the master closes the room, shows the
// loading screen and loads the match for both through the service's synchronised scene load.
class PVPConnectS : public Behaviour, public RoomCallbacks {
public:
    Text* infoT = nullptr;
    float delay = 6;
    int totPlayerInRoom = 0;
    bool isConnecting = false;
    std::string gameVersion = "1";
    bool isInRoom = false;
    bool isChangeScene = false;
    // The room service's application id, which the backend's token names.
    std::string applicationId = "beatstage-rooms";

    void ConnectAuth();
    void CallAPIAuthRoomService();
    void ConnectRoomService();
    bool isUserInRoom() const { return isInRoom; }
    void LeftRoom();
    // The player leaves the panel: out of the room, or the search under way given up.
    void StopSearching();
    // How much of the service's reason for a refusal the panel shows.
    static constexpr size_t maxReasonBytes = 200;
    void SetOfflineMode();

    void OnConnectedToMaster() override;
    void OnJoinRandomFailed() override;
    void OnJoinedRoom() override;
    void OnPlayerEnteredRoom(const RoomPlayer& player) override;
    void OnPlayerLeftRoom(const RoomPlayer& player) override;
    void OnLeftRoom() override;
    void OnDisconnected() override;
    void OnRefused(int code, const std::string& message) override;

protected:
    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    RoomService& Room() const;
    void SetInfo(const std::string& text);
    void OnAuthRoomServiceSuccess(const std::string& token);
    void OnAuthRoomServiceFailure(const std::string& report);
    // Shown while already in a room: takes that room's state; false when not in one.
    bool ShowRoom();
    // In a room: its player count, and a full room's joiner waits for the master's load.
    void TakeRoom();
    // The master loads the match once its room holds two.
    void StartMatchIfFull();
    bool listening = false;
    bool refused = false;  // the sign-in was refused: the disconnection that follows says nothing new
    bool leaving = false;  // the player asked to leave: the disconnection that follows is expected
};

}  // namespace bs
