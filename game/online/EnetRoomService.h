#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "online/RoomService.h"
#include "protocol/RoomLink.h"
#include "protocol/RoomWire.h"

namespace bs {

// The room service over ENet: one RoomLink to a room server, serviced once a frame on the
// main thread without ever waiting (EarlyUpdate), so every notification, remote call and state
// value arrives between frames like every other callback.
//
// Objects: Instantiate builds the template here, owned by the local player, and tells the room;
// the other client builds its copy when the room says so. Scene objects (a NetworkObject with
// ownerActor 0, such as the match controller) exist on every client and are found by viewID.
// A leaving player's objects are destroyed. Remote calls: "all" runs the caller's own at once
// and the server relays it; "master only" runs here when this client is the master; "all via
// server" runs everywhere, here too, in the order the server relays it.
//
// Offline mode, or no room: it behaves as the offline service does (objects local, calls local).
class EnetRoomService : public RoomService {
public:
    struct Options {
        std::string address;        // udp://host:port
        double stateRate = 10;      // state messages a second per owned object
        double timeoutSeconds = 5;  // a silent link counts as cut after this long
        double connectSeconds = 5;  // how long a connection attempt may take
        // The templates another client may have copied here; its other objects are refused, so
        // a peer cannot make this game build whatever it names.
        std::vector<std::string> sharedTemplatePrefixes{"Chara/"};
        // The scenes a master's synchronised load may take this game to: the match, nothing else.
        std::vector<std::string> followedScenes{"GameS"};
    };

    EnetRoomService(Engine& engine, Options options);
    ~EnetRoomService() override;
    EnetRoomService(const EnetRoomService&) = delete;
    EnetRoomService& operator=(const EnetRoomService&) = delete;

    bool IsConnected() const override { return state >= State::Connected; }
    bool OfflineMode() const override { return offlineMode; }
    bool IsMasterClient() const override;
    RoomPlayer LocalPlayer() const override;
    std::vector<RoomPlayer> PlayerList() const override;
    int PlayerCount() const override { return InRoom() ? static_cast<int>(players.size()) : 0; }

    void SetAuthValues(std::string userName, std::string token) override;
    void SetGameVersion(std::string version) override { gameVersion = std::move(version); }
    void SetPlacement(std::string address) override { placement = std::move(address); }
    bool ConnectUsingSettings() override;
    void Disconnect() override;
    void JoinRandomRoom() override;
    void CreateRoom(int maxPlayers, bool isOpen, bool isVisible) override;
    void JoinOrCreateRoom(int maxPlayers, bool isOpen, bool isVisible) override;
    void SetRoomOpen(bool isOpen) override;
    void LoadLevel(const std::string& scene) override;

    // A solo match from inside a room (the PvP panel hidden with the back key, then START) leaves
    // that room, so nobody joins a player who is no longer there to play.
    void SetOfflineMode(bool value) override;
    bool AutomaticallySyncScene() const override { return syncScene; }
    void SetAutomaticallySyncScene(bool value) override { syncScene = value; }

    Node* Instantiate(std::string_view templateName, Vec3 position, Vec3 rotation, int group = 0) override;
    void Rpc(NetworkObject& object, std::string_view method, RpcTarget target, RpcArgs args = {}) override;
    void LeaveRoom() override;

    void EarlyUpdate() override;
    void OnNodeDestroyed(Node& node) override;

    // For tests: the room's name.
    const std::string& RoomName() const { return roomName; }

private:
    enum class State { Disconnected, Connecting, SigningIn, Connected, InRoom };
    bool InRoom() const { return state == State::InRoom && !offlineMode; }
    bool Live() const { return state == State::InRoom; }

    void Send(const RoomWire::Message& message, bool reliable = true);
    // False when the message must wait: it names a scene object that is not here yet.
    bool Handle(const RoomWire::Message& message);
    void Lost(const char* why);
    void ClearRoom();
    void SendState();
    NetworkObject* Find(int32_t ownerActor, uint32_t objectId) const;
    void RemoveObjectsOf(int32_t ownerActor);
    void LoadSceneHere(const std::string& scene);
    static RoomPlayer ToPlayer(const RoomWire::Player& p, int32_t localActor);

    Engine& engine;
    Options options;
    std::string placement;  // the backend's choice of room server; empty: options.address
    std::unique_ptr<RoomLink> link;
    State state = State::Disconnected;
    double nextStateAt = 0;

    std::string userName, token, gameVersion = "1";
    bool offlineMode = false;
    bool syncScene = false;

    std::string roomName;
    int32_t localActor = 0;
    std::vector<RoomWire::Player> players;  // the room's, the local one included

    // Objects of players (owner, id) made here or copied from the room, and their nodes.
    struct Held {
        NetworkObject* object = nullptr;
        Node* root = nullptr;
    };
    std::map<std::pair<int32_t, uint32_t>, Held> objects;
    uint32_t nextObjectId = 1;
    int nextOfflineViewID = 1;

    // Messages held back: those after a scene load, until the new scene is there, and calls
    // for scene objects that the loading scene has not built yet, for a while.
    std::deque<RoomWire::Message> backlog;
    bool sceneLoading = false;
    double waitingSince = 0;
    double sceneLoadedAt = -1e9;  // wall seconds of the last synchronised scene load here
    static constexpr double sceneObjectWaitSeconds = 10;
};

}  // namespace bs
