#pragma once
#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <thread>

#include "services/common/Clock.h"
#include "services/rooms/RoomHall.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace bs {

// The room service on UDP (ENet): peers connect, sign in with a Hello carrying the backend's
// realtime token (checked against the shared secret, this service's application id and the
// player id it names), then play in the RoomHall's rooms. Channel 0 carries everything
// reliably and in order; channel 1 the state stream, unreliable and sequenced. A packet that
// does not decode, a first message that is not a Hello, or no Hello in time drops the peer; the
// server goes on. One thread runs the host; RoomHall is touched only there.
class RoomServer {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 0;  // 0: a free port
        size_t maxPeers = 4095;  // ENet's most
        std::string gameVersion = "1";
        std::string applicationId;
        std::string secret;
        double helloSeconds = 10;  // a connection must sign in within this
        Clock clock = SystemNowMs;
    };
    static constexpr int32_t refusedToken = 401;
    static constexpr int32_t refusedVersion = 426;

    explicit RoomServer(Options options);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Binds and starts the host's thread; throws std::runtime_error naming the address.
    void Start();
    void Stop();
    int Port() const { return port; }
    std::string Address() const;  // "udp://host:port"

private:
    void Run();
    void Receive(ENetPeer* peer, const uint8_t* data, size_t size);
    void Drop(ENetPeer* peer, const char* why);
    void Gone(ENetPeer* peer);
    void Send(const RoomHall::Out& out);
    void SendTo(ENetPeer* peer, const RoomWire::Message& message, bool reliable);

    Options options;
    int port = 0;
    ENetHost* host = nullptr;
    std::thread thread;
    std::atomic<bool> stopping{false};

    // Host thread only.
    struct Connection {
        RoomHall::PeerId id = 0;
        bool signedIn = false;
        int64_t helloDeadlineMs = 0;
    };
    RoomHall hall;
    std::map<ENetPeer*, Connection> connections;
    std::map<RoomHall::PeerId, ENetPeer*> byId;
    RoomHall::PeerId nextId = 1;
};

}  // namespace bs
