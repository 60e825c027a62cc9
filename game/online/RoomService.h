#pragma once
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Math.h"
#include "online/NetworkObject.h"

namespace bs {

class Node;

// Who a remote call reaches: every client in the room (the caller's copy at once), the master
// client only, or every client the caller included in the order the server relays them.
enum class RpcTarget { All, MasterClient, AllViaServer };

// A player of the current room as the service reports it.
struct RoomPlayer {
    int actorNumber = 0;  // 1 for the room's creator, 2 for the joiner
    std::string nickName;
    bool isLocal = false;
    bool isMasterClient = false;
};

// Notifications of the room service; every one arrives on the main thread between frames.
// A receiver overrides the ones it cares for and registers with AddCallbackTarget.
class RoomCallbacks {
public:
    virtual ~RoomCallbacks() = default;
    virtual void OnConnectedToMaster() {}
    virtual void OnJoinRandomFailed() {}
    virtual void OnJoinedRoom() {}
    virtual void OnPlayerEnteredRoom(const RoomPlayer& /*player*/) {}
    virtual void OnPlayerLeftRoom(const RoomPlayer& /*player*/) {}
    virtual void OnLeftRoom() {}
    virtual void OnDisconnected() {}
    virtual void OnMasterClientSwitched(const RoomPlayer& /*newMaster*/) {}
    // The service refused the sign-in (a bad token, another game version): says why.
    virtual void OnRefused(int /*code*/, const std::string& /*message*/) {}
};

// The realtime room service as the game sees it. One per engine, reached with Of(engine); a
// real client is added as an engine system before anything asks, otherwise the offline one
// is made on first use.
class RoomService : public EngineSystem {
public:
    // The engine's room service; the offline implementation when none was added.
    static RoomService& Of(Engine& engine);

    // ---- queries ----
    // A live connection; offline mode does not count.
    virtual bool IsConnected() const = 0;
    virtual bool OfflineMode() const = 0;
    virtual bool IsMasterClient() const = 0;
    virtual RoomPlayer LocalPlayer() const = 0;
    virtual std::vector<RoomPlayer> PlayerList() const = 0;
    // Players in the current room; 0 outside a room.
    virtual int PlayerCount() const = 0;

    // ---- connection and rooms ----
    // The custom authentication: the backend player id and the backend's realtime token.
    virtual void SetAuthValues(std::string userName, std::string token) = 0;
    virtual void SetGameVersion(std::string version) = 0;
    // The room server the backend placed the player on ("udp://host:port", with its token);
    // empty: the service's stored address. Taken by the next connect.
    virtual void SetPlacement(std::string /*address*/) {}
    // Why this game has no room service at all, in the player's words (the browser's); empty
    // when there is one to try.
    virtual std::string AbsenceReason() const { return ""; }
    // Connects with the service's stored settings (its address); the answer is
    // OnConnectedToMaster or OnDisconnected. False when there is nothing to connect to.
    virtual bool ConnectUsingSettings() = 0;
    virtual void Disconnect() = 0;
    // Joins the oldest open room; OnJoinedRoom or OnJoinRandomFailed.
    virtual void JoinRandomRoom() = 0;
    // An unnamed room (the service names it); OnJoinedRoom.
    virtual void CreateRoom(int maxPlayers, bool isOpen, bool isVisible) = 0;
    // The oldest open room or, when there is none, a new one, in one step at the service (two
    // players who ask at once meet); OnJoinedRoom either way, alone in the room and its master
    // when it was made. OnJoinRandomFailed only when the service takes no new room.
    virtual void JoinOrCreateRoom(int maxPlayers, bool isOpen, bool isVisible) = 0;
    // The master closes its room to newcomers.
    virtual void SetRoomOpen(bool isOpen) = 0;
    // The master's synchronised scene load: the scene loads here, and every other client that
    // follows the master's loads loads it too.
    virtual void LoadLevel(const std::string& scene) = 0;

    // ---- switches ----
    // Offline mode: set before a solo match, also when connected; joining a room clears it.
    virtual void SetOfflineMode(bool value) = 0;
    // Whether the master's scene loads are followed by the other client.
    virtual bool AutomaticallySyncScene() const = 0;
    virtual void SetAutomaticallySyncScene(bool value) = 0;

    // ---- objects and calls ----
    // Creates the template at a position and rotation, owned by the local player; the other
    // client gets a copy. Null when the template is unknown.
    virtual Node* Instantiate(std::string_view templateName, Vec3 position, Vec3 rotation, int group = 0) = 0;
    // Runs `method` on `object`'s copy on each targeted client.
    virtual void Rpc(NetworkObject& object, std::string_view method, RpcTarget target, RpcArgs args = {}) = 0;
    virtual void LeaveRoom() = 0;

    // ---- notifications ----
    void AddCallbackTarget(RoomCallbacks* target);
    void RemoveCallbackTarget(RoomCallbacks* target);

protected:
    // Calls `notify` on every registered target; a target may unregister while it runs.
    template <class F>
    void Notify(F notify) {
        std::vector<RoomCallbacks*> calling = callbackTargets;
        for (RoomCallbacks* t : calling)
            if (IsCallbackTarget(t)) notify(*t);
    }
    bool IsCallbackTarget(const RoomCallbacks* target) const;

private:
    std::vector<RoomCallbacks*> callbackTargets;
};

}  // namespace bs
