#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "services/common/Clock.h"
#include "services/rooms/AddressBan.h"
#include "services/rooms/DatagramGate.h"
#include "services/rooms/PlayerSessions.h"
#include "services/rooms/RoomHall.h"
#include "services/rooms/RoomMetrics.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetPacket ENetPacket;
struct _ENetEvent;

namespace bs {

class EnetLibrary;

// The room service on UDP (ENet): peers connect, sign in with a Hello carrying the backend's
// realtime token (checked against the shared secret, this service's application id and the
// player id it names; the nickname is the token's display name), then play in the RoomHall's
// rooms. Channel 0 carries everything reliably and in order; channel 1 the state stream,
// unreliable and sequenced.
//
// Nothing a client sends can stop the server: a packet that does not read, a first message
// that is not a Hello, no Hello in time, more than a Hello's bytes held before it, more messages
// a second than allowed, or a message the server cannot answer drops that client (told why with a Refused,
// then disconnected with a RoomWire::CloseCode); a player who signs in again replaces the older connection.
// One thread runs the host; RoomHall is touched only there.
class RoomServer {
public:
    struct Options {
        std::string host = "127.0.0.1";
        int port = 0;              // 0: a free port
        size_t maxClients = 4095;  // ENet's most
        std::string gameVersion = "1";
        std::string applicationId;
        std::string secret;
        double signInSeconds = 10;       // a connection must sign in within this
        uint32_t helloTimeoutMs = 3000;  // and send its Hello, the first message, within this
        // Connections from one address that have not signed in; one more is refused at once, so
        // silent peers cannot hold the host's places. Players behind one address sign in within a
        // round trip, so a handful is plenty.
        size_t maxPendingPerAddress = 8;
        // Before ENet reads them: datagrams one address may send a second (past it they are
        // dropped unread), and its connections refused or cut before signing in a second (past
        // it its new connections go unanswered). A player sends a few dozen datagrams a second.
        uint32_t maxDatagramsPerAddress = 4000;
        uint32_t maxRefusalsPerAddress = 32;
        // An address past its datagrams is banned this long: the socket's filter drops all of it
        // in the kernel, so a flood neither costs a read nor waits in the queue before players.
        uint32_t banMs = 10000;
        // Datagrams one signed-in client may send a second (a long message is a few dozen
        // fragments); past it, it is dropped for its rate.
        uint32_t maxDatagramsPerClient = 300;
        // What ENet holds per peer of packets not read yet (unfinished fragments count whole).
        size_t maxWaitingBytes = RoomWire::maxWaitingBytes;
        uint32_t peerTimeoutMs = 5000;  // a client silent this long is dropped
        uint32_t maxMessagesPerSecond = 60;
        size_t maxObjectsPerClient = 16;
        Clock clock = SystemNowMs;        // the tokens' times
        int shard = 0;                    // its index among the process's hosts (logs, thread name)
        int socketBufferBytes = 4 << 20;  // receive and send buffers: a burst of 10,000 rooms' states fits
        // 0: the system's normal scheduling; 1 to 99: the host's thread runs SCHED_FIFO at that
        // priority, so on a busy machine it is woken at once instead of after another task's slice.
        int realtimePriority = 0;
        // The sign-ins shared with the process's other shards; empty: this server's own.
        std::shared_ptr<PlayerSessions> sessions;
        // With it, a sign-in that passed this process's own checks is welcomed only once it is
        // answered through Confirm: the directory of sessions over servers checks there that the
        // token has not signed in on another server, and ends the player's session on another.
        // Called on the host's thread; it must return at once.
        std::function<void(const std::string& playerId, const std::string& nonce, int64_t expiresAt,
                           uint32_t connection)>
            confirmSignIn;
    };
    static constexpr int32_t refusedToken = 401;
    static constexpr int32_t refusedVersion = 426;
    static constexpr int32_t refusedRate = 429;
    static constexpr int32_t refusedPacket = 400;
    static constexpr int32_t replaced = 409;
    static constexpr int32_t failedReply = 500;
    static constexpr int32_t refusedDraining = 32766;  // a draining server takes no new room
    static constexpr int32_t refusedReused = 403;      // the token has signed in already
    // What a connection may send before it signs in, in datagrams' bytes: the longest Hello
    // twice over (its fragments, resent once) and the handshake's and pings' few hundred.
    static constexpr size_t maxBytesBeforeSignIn = 2 * RoomWire::maxHelloBytes + 1024;

    explicit RoomServer(Options options);
    ~RoomServer();
    RoomServer(const RoomServer&) = delete;
    RoomServer& operator=(const RoomServer&) = delete;

    // Binds and starts the host's thread; throws std::runtime_error naming the address.
    void Start();
    // Tells every client the service is stopping, then ends the host's thread.
    void Stop();
    int Port() const { return port; }
    std::string Address() const;  // "udp://host:port"

    const RoomMetrics& Metrics() const { return metrics; }
    int Shard() const { return options.shard; }
    // The host thread's scheduling as it runs: false when a realtime priority was asked for and
    // the system refused it (the thread then runs at normal priority; the log says why).
    bool RealtimeGranted() const { return realtimeGranted; }
    size_t Capacity() const { return options.maxClients; }
    // Stops taking new rooms (a create is refused, a join-random finds none); running rooms go on.
    void Drain() { draining = true; }
    bool Draining() const { return draining; }
    // Draining and no match left (rooms that never held two players do not count).
    bool Drained() const { return drainSeen && metrics.matches.load() == 0; }
    // The host's thread is turning (it turns at least every 10 ms).
    bool Healthy() const;
    // Ends a connection whose player signed in on another shard or server (any thread; done on
    // the next turn); with a player id, only while the connection is that player's.
    void Evict(uint32_t connection, std::string playerId = {});
    // The answer to confirmSignIn (any thread; done on the next turn): welcomed, or refused as
    // a token that has signed in already.
    void Confirm(uint32_t connection, bool tokenSpent);

private:
    using Steady = std::chrono::steady_clock;
    struct Connection {
        RoomHall::PeerId id = 0;
        ENetPeer* peer = nullptr;
        bool signedIn = false;
        bool closing = false;  // dropped: told why, its packets are ignored until it is gone
        std::string playerId;
        double tokens = 0;  // the message allowance, refilled at maxMessagesPerSecond
        Steady::time_point refilled;
        uint32_t heard = 0;            // ENet time of its last packet or its connect
        uint32_t address = 0;          // the peer's IPv4 address, for the count of those not signed in
        bool pending = false;          // counted in pendingByAddress (until it signs in or is gone)
        size_t bytesBeforeSignIn = 0;  // the datagrams' bytes it sent while not signed in
        double datagrams = 0;          // its datagram allowance once signed in
        uint32_t datagramsAt = 0;      // ENet time of its last refill
        bool overflowing = false;      // past either: its datagrams are dropped unread, it is cut
        bool awaiting = false;         // its sign-in waits for confirmSignIn's answer
        std::string awaitedPlayer, awaitedName;
    };

    void Run();
    // ENet's hook on each datagram before it parses it (the host's thread): 1 drops it.
    static int Intercept(ENetHost* host, _ENetEvent* event);
    int Screen();
    void CutOverflowing();  // those past a Hello's bytes before signing in or their datagrams after
    bool TakeDatagram(Connection& c, uint32_t now);
    void Connected(ENetPeer* peer);
    void Received(ENetPeer* peer, const uint8_t* data, size_t size);
    void Handle(Connection& c, const uint8_t* data, size_t size);
    void SignIn(Connection& c, const RoomWire::Hello& hello);
    void Welcome(Connection& c, const std::string& playerId, std::string nickName);
    void Disconnected(ENetPeer* peer, uint32_t data);
    void ExpireSignIns(Steady::time_point now);
    // Past the peer timeout (closing ones included), and those that hold more than a Hello
    // before signing in; counts what ENet holds of every peer's packets.
    void DropSilent();
    // Ends a connection at once, freeing its place and ENet's buffers (it is told only by the
    // disconnect's word: it sent nothing worth an answer, or floods past hearing one).
    void DropNow(Connection& c, RoomWire::CloseCode cause, const std::string& why);
    void Settle(Connection& c);  // no longer counted among its address's pending connections
    void Forget(Connection& c);  // erases it; memory is given back at the next trim
    void GiveBackMemory();
    bool TakeAllowance(Connection& c, Steady::time_point now);
    void Drop(Connection& c, RoomWire::CloseCode cause, int32_t code, const std::string& why);
    void LeaveHall(Connection& c);
    void TakeEvictions();
    // Sends what the hall answered; a message that cannot be built drops `cause` (when given).
    // A message to several targets is encoded once and its one packet sent to each.
    void Send(std::span<const RoomHall::Outgoing> out, Connection* cause);
    bool SendTo(ENetPeer* peer, const RoomWire::Message& message, bool reliable);
    // The message's packet (nullptr when it cannot be built), and its sending to one peer.
    ENetPacket* Packet(const RoomWire::Message& message, bool reliable);
    void Deliver(ENetPeer* peer, ENetPacket* packet, bool reliable);
    Connection* Find(ENetPeer* peer);

    Options options;
    int port = 0;
    std::unique_ptr<EnetLibrary> library;
    ENetHost* host = nullptr;
    std::thread thread;
    std::atomic<bool> stopping{false};
    std::atomic<bool> running{false};
    std::atomic<bool> draining{false};
    std::atomic<bool> drainSeen{false};
    std::atomic<bool> realtimeGranted{false};
    std::atomic<bool> scheduled{false};  // the thread has set its scheduling; Start waits for it  // the
                                         // host's thread has counted the matches since the drain began
    RoomMetrics metrics;

    // Host thread only.
    RoomHall hall;
    std::unordered_map<RoomHall::PeerId, Connection> connections;
    std::shared_ptr<PlayerSessions> sessions;  // player id -> its one connection, over the shards
    std::mutex evictMutex;
    std::vector<std::pair<RoomHall::PeerId, std::string>> evictions;  // under evictMutex
    std::vector<std::pair<RoomHall::PeerId, bool>> confirmations;     // under evictMutex
    std::atomic<bool> evictionsWaiting{false};
    // Sign-in deadlines in arrival order (all last the same), so the due ones are at the front.
    std::deque<std::pair<Steady::time_point, RoomHall::PeerId>> signInDeadlines, helloDeadlines;
    std::unordered_map<uint32_t, size_t> pendingByAddress;  // address -> connections not signed in
    DatagramGate gate;
    std::unique_ptr<AddressBan> ban;
    std::vector<RoomHall::PeerId> overflowing;  // to cut after the host's turn
    bool departed = false;                      // a connection ended since the last trim
    Steady::time_point nextTrim;
    Steady::time_point nextSilenceCheck;
    RoomHall::PeerId nextId = 1;
    // Reused for every message, so the relay allocates nothing of its own per message.
    RoomWire::Message incoming, incomingState, incomingCall;
    std::vector<uint8_t> wire;
};

}  // namespace bs
