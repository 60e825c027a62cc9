#pragma once
#include <functional>
#include <memory>
#include <string>

#include "services/common/Clock.h"
#include "services/common/ServerSettings.h"

namespace bs {

class BackendService;
class RoomHttp;
class RoomServer;
class RoomShards;
class SocialDevService;
class Store;

// Runs the services of one process: the backend, social-dev, the room service, or all three
// ("all"). The game embeds it for local play; tests start one per test on free loopback ports.
// In development mode the backend and the room service share the token secret made for the run.
class ServiceHost {
public:
    struct Roles {
        bool backend = true;
        bool social = true;
        bool rooms = false;
    };
    ServiceHost(ServerSettings settings, Roles roles, Clock clock = SystemNowMs);
    ~ServiceHost();

    // Opens the store, starts the listeners. Throws std::runtime_error (or StoreError).
    void Start();
    void Stop();

    std::string BackendUrl() const;
    std::string SocialUrl() const;
    // "udp://host:port" of the room service's first shard, what a client without a placement
    // connects to; empty when not run.
    std::string RoomsAddress() const;
    // The room service's /healthz and /metrics; empty when not run.
    std::string RoomsHttpUrl() const;
    // "beatstage-server listening: backend=URL play=URL/play/ social=URL rooms=udp://… rooms-http=URL"
    // (play= only with a web root)
    std::string ListeningLine() const;

    const ServerSettings& Settings() const { return settings; }
    Store* GetStore() { return store.get(); }
    BackendService* Backend() { return backend.get(); }
    SocialDevService* Social() { return social.get(); }
    RoomServer* Rooms();  // the first shard
    RoomShards* RoomShardSet() { return rooms.get(); }
    // Called (on another thread) once a drained room service has no match left.
    void OnRoomsDrained(std::function<void()> call) { roomsDrained = std::move(call); }

private:
    ServerSettings settings;
    Roles roles;
    Clock clock;
    std::unique_ptr<Store> store;
    std::unique_ptr<SocialDevService> social;
    std::unique_ptr<BackendService> backend;
    std::unique_ptr<RoomShards> rooms;
    std::function<void()> roomsDrained;
    std::unique_ptr<RoomHttp> roomsHttp;
};

}  // namespace bs
