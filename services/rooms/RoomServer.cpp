#include "services/rooms/RoomServer.h"

#include <arpa/inet.h>
#include <enet/enet.h>
#include <enet/protocol.h>
#include <enet/time.h>
#include <fmt/format.h>
#include <pthread.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

#include "protocol/EnetLibrary.h"
#include "protocol/ProtocolError.h"
#include "protocol/RealtimeToken.h"
#include "protocol/StandInName.h"
#include "services/rooms/BlockPool.h"

// glibc's own arenas; under a sanitizer its allocator stands in and they are not in use.
#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define BS_MALLOC_TRIM 1
#include <malloc.h>
#endif

namespace bs {

namespace {

constexpr uint8_t kReliableChannel = 0;
constexpr uint8_t kStateChannel = 1;
constexpr int32_t kRefusedLate = 408;
constexpr size_t kMostBans = 1024;  // the socket filter's comparisons stay a few thousand instructions
template <class M>
constexpr uint8_t KindOf() {
    return static_cast<uint8_t>(RoomWire::Message(M{}).index());
}
constexpr uint8_t kStateKind = KindOf<RoomWire::State>();
constexpr uint8_t kCallKind = KindOf<RoomWire::Rpc>();

int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

RoomHall::PeerId IdOf(ENetPeer* peer) {
    return static_cast<RoomHall::PeerId>(reinterpret_cast<uintptr_t>(peer->data));
}

// The server whose host the running thread turns; ENet's hook has no place for it.
thread_local RoomServer* turning = nullptr;

}  // namespace

RoomServer::RoomServer(Options o)
    : options(std::move(o)),
      hall(RoomHall::Limits{options.maxObjectsPerClient}),
      sessions(options.sessions ? options.sessions : std::make_shared<PlayerSessions>()),
      gate(DatagramGate::Limits{options.maxDatagramsPerAddress, options.maxRefusalsPerAddress}) {}

RoomServer::~RoomServer() {
    Stop();
}

std::string RoomServer::Address() const {
    return fmt::format("udp://{}:{}", options.host, port);
}

bool RoomServer::Healthy() const {
    return running && SteadyMs() - metrics.lastLoopMs.load() < 2000;
}

void RoomServer::Start() {
    library = std::make_unique<EnetLibrary>();
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, options.host.c_str()) != 0) {
        library.reset();
        throw std::runtime_error(
            fmt::format("the room service's address {} is not an IP address", options.host));
    }
    address.port = static_cast<enet_uint16>(options.port);
    host = enet_host_create(&address, options.maxClients, 2, 0, 0);
    if (!host) {
        library.reset();
        throw std::runtime_error(fmt::format("cannot listen on udp://{}:{}", options.host, options.port));
    }
    // ENet's default (32 MiB) would reassemble a fragmented packet of any size before our own
    // length check saw it; nothing on the wire is longer than this.
    host->maximumPacketSize = RoomWire::maxPacketBytes;
    // ENet's default (32 MiB a peer) lets a peer that sends the first fragments of many packets
    // and never the rest hold that much; past this it drops the peer's packets until it reads.
    host->maximumWaitingData = options.maxWaitingBytes;
    host->intercept = &RoomServer::Intercept;
    ban = std::make_unique<AddressBan>(host->socket, kMostBans);
    // ENet's 256 KiB fills in one burst of a few thousand rooms' states, and the kernel drops the rest.
    enet_socket_set_option(host->socket, ENET_SOCKOPT_RCVBUF, options.socketBufferBytes);
    enet_socket_set_option(host->socket, ENET_SOCKOPT_SNDBUF, options.socketBufferBytes);
    ENetAddress bound{};
    port = enet_socket_get_address(host->socket, &bound) == 0 ? bound.port : options.port;
    stopping = false;
    metrics.lastLoopMs = SteadyMs();
    scheduled = false;
    realtimeGranted = false;
    thread = std::thread([this] {
        // Named, so top and the load benchmark can tell the shards apart.
        pthread_setname_np(pthread_self(),
                           fmt::format("rooms-shard-{}", options.shard).substr(0, 15).c_str());
        if (options.realtimePriority > 0) {
            sched_param param{};
            param.sched_priority = options.realtimePriority;
            const int err = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param);
            realtimeGranted = err == 0;
            if (err != 0)
                spdlog::warn(
                    "rooms: shard {} runs at normal priority: realtime priority {} was refused ({}; it needs "
                    "CAP_SYS_NICE or an rtprio limit)",
                    options.shard, options.realtimePriority, std::strerror(err));
        }
        scheduled = true;
        scheduled.notify_all();
        turning = this;
        Run();
        turning = nullptr;
    });
    scheduled.wait(false);
    running = true;
}

void RoomServer::Stop() {
    if (!host) return;
    running = false;
    stopping = true;
    if (thread.joinable()) thread.join();
    // The host's thread is done: tell every client, so none waits for its timeout.
    for (auto& [id, c] : connections) {
        enet_peer_disconnect_now(c.peer, static_cast<enet_uint32>(RoomWire::CloseCode::ServerStopping));
        if (c.signedIn) sessions->Release(c.playerId, {this, c.id});
    }
    enet_host_flush(host);
    connections.clear();
    signInDeadlines.clear();
    helloDeadlines.clear();
    pendingByAddress.clear();
    overflowing.clear();
    {
        std::lock_guard lock(evictMutex);
        evictions.clear();
        confirmations.clear();
        evictionsWaiting = false;
    }
    ban.reset();
    metrics.bannedAddresses = 0;
    gate = DatagramGate(DatagramGate::Limits{options.maxDatagramsPerAddress, options.maxRefusalsPerAddress});
    hall = RoomHall(RoomHall::Limits{options.maxObjectsPerClient});
    metrics.rooms = 0;
    metrics.openRooms = 0;
    metrics.matches = 0;
    metrics.clients = 0;
    metrics.players = 0;
    metrics.pending = 0;
    metrics.waitingBytes = 0;
    enet_host_destroy(host);
    host = nullptr;
    library.reset();
}

void RoomServer::Run() {
    while (!stopping) {
        ENetEvent event;
        int got = enet_host_service(host, &event, 10);
        while (got > 0) {
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT:
                    Connected(event.peer);
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    Received(event.peer, event.packet->data, event.packet->dataLength);
                    enet_packet_destroy(event.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    Disconnected(event.peer, event.data);
                    break;
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
            got = enet_host_check_events(host, &event);
        }
        if (!overflowing.empty()) CutOverflowing();
        if (evictionsWaiting.load(std::memory_order_acquire)) TakeEvictions();
        const auto now = Steady::now();
        ExpireSignIns(now);
        if (now >= nextSilenceCheck) {
            DropSilent();
            // Both walk every room: ten times a second is enough for the directory and a drain.
            metrics.openRooms = hall.OpenRoomCount();
            metrics.matches = hall.MatchCount();
            gate.ForgetIdle(enet_time_get());
            for (uint32_t address : ban->Lift(enet_time_get())) gate.Lifted(address, enet_time_get());
            metrics.bannedAddresses = ban->Count();
            nextSilenceCheck = now + std::chrono::milliseconds(100);
        }
        if (draining && !drainSeen) {
            // Drained() must never read a count from before the drain began.
            metrics.openRooms = hall.OpenRoomCount();
            metrics.matches = hall.MatchCount();
            drainSeen = true;
        }
        if (departed && now >= nextTrim) {
            GiveBackMemory();
            nextTrim = now + std::chrono::seconds(1);
        }
        metrics.rooms = hall.RoomCount();
        metrics.clients = connections.size();
        metrics.players = hall.PeerCount();
        metrics.lastLoopMs = SteadyMs();
    }
}

int RoomServer::Intercept(ENetHost*, _ENetEvent*) {
    return turning ? turning->Screen() : 0;
}

int RoomServer::Screen() {
    // Each datagram costs ENet a parse, often an acknowledgement, and for a connect a walk of
    // every place and a handshake; what an address is not owed goes before any of it.
    const uint32_t address = host->receivedAddress.host;
    const uint32_t now = host->serviceTime;
    if (ban->Banned(address)) {
        metrics.datagramsDropped.fetch_add(1, std::memory_order_relaxed);
        return 1;
    }
    if (!gate.Admit(address, now)) {
        metrics.datagramsDropped.fetch_add(1, std::memory_order_relaxed);
        if (ban->Ban(address, now + options.banMs)) {
            char text[INET_ADDRSTRLEN] = "?";
            inet_ntop(AF_INET, &address, text, sizeof text);
            spdlog::warn("rooms: {} sent more than {} datagrams in a second; nothing of it is read for {} ms",
                         text, options.maxDatagramsPerAddress, options.banMs);
        }
        return 1;
    }
    enet_uint16 field = 0;
    if (host->receivedDataLength < sizeof field) return 0;  // ENet ignores it itself
    std::memcpy(&field, host->receivedData, sizeof field);
    const auto peerId = static_cast<enet_uint16>(
        ENET_NET_TO_HOST_16(field) & ~(ENET_PROTOCOL_HEADER_FLAG_MASK | ENET_PROTOCOL_HEADER_SESSION_MASK));
    if (peerId == ENET_PROTOCOL_MAXIMUM_PEER_ID) {
        // A connect. An address refused over and over gets no answer until its allowance is back.
        if (!gate.MayConnect(address, now)) {
            metrics.connectsIgnored.fetch_add(1, std::memory_order_relaxed);
            return 1;
        }
        return 0;
    }
    if (peerId >= host->peerCount) return 0;
    ENetPeer* peer = &host->peers[peerId];
    if (peer->address.host != address || peer->address.port != host->receivedAddress.port) return 0;
    Connection* c = Find(peer);
    if (!c) return 0;
    if (c->overflowing) {
        metrics.datagramsDropped.fetch_add(1, std::memory_order_relaxed);
        return 1;
    }
    if (c->signedIn) {
        if (TakeDatagram(*c, now)) return 0;
        c->overflowing = true;
        overflowing.push_back(c->id);
        metrics.datagramsDropped.fetch_add(1, std::memory_order_relaxed);
        return 1;
    }
    c->bytesBeforeSignIn += host->receivedDataLength;
    if (c->bytesBeforeSignIn <= maxBytesBeforeSignIn) return 0;
    // Not even read: ENet would hold a whole packet's buffer for each first fragment.
    c->overflowing = true;
    overflowing.push_back(c->id);
    metrics.datagramsDropped.fetch_add(1, std::memory_order_relaxed);
    return 1;
}

bool RoomServer::TakeDatagram(Connection& c, uint32_t now) {
    const double rate = options.maxDatagramsPerClient;
    const uint32_t elapsed = now - c.datagramsAt;
    if (elapsed < 0x80000000u) {
        c.datagrams = std::min(rate, c.datagrams + rate * std::min(1.0, elapsed / 1000.0));
        c.datagramsAt = now;
    }
    if (c.datagrams < 1) return false;
    c.datagrams -= 1;
    return true;
}

void RoomServer::CutOverflowing() {
    std::vector<RoomHall::PeerId> ids;
    ids.swap(overflowing);
    for (RoomHall::PeerId id : ids) {
        auto it = connections.find(id);
        if (it == connections.end()) continue;
        Connection& c = it->second;
        if (c.closing) {
            // Told why already and still sending: it goes now, not when its goodbye is taken.
            c.peer->data = nullptr;
            enet_peer_disconnect_now(c.peer, static_cast<enet_uint32>(RoomWire::CloseCode::BadPacket));
            Forget(c);
            continue;
        }
        if (c.signedIn) {
            // Its address is charged as for a refusal: a client that floods and comes straight
            // back with a new token is turned away with the rest.
            gate.Refused(c.address, enet_time_get());
            // At once: its acknowledgements are dropped with the rest, so a goodbye that waits
            // for them would wait for its timeout.
            DropNow(c, RoomWire::CloseCode::RateLimit,
                    fmt::format("more than {} datagrams a second", options.maxDatagramsPerClient));
            continue;
        }
        DropNow(c, RoomWire::CloseCode::BadPacket,
                fmt::format("more than {} bytes sent before signing in", maxBytesBeforeSignIn));
    }
}

RoomServer::Connection* RoomServer::Find(ENetPeer* peer) {
    auto it = connections.find(IdOf(peer));
    return it == connections.end() || it->second.peer != peer ? nullptr : &it->second;
}

void RoomServer::Connected(ENetPeer* peer) {
    // Connections that have not signed in yet are few from any one address; past the cap a
    // new one is refused before it takes a place for its sign-in time.
    size_t& waiting = pendingByAddress[peer->address.host];
    if (waiting >= options.maxPendingPerAddress) {
        metrics.CountDrop(RoomWire::CloseCode::Busy);
        spdlog::debug("rooms: refused a connection: {} from its address wait to sign in", waiting);
        gate.Refused(peer->address.host, enet_time_get());
        peer->data = nullptr;
        enet_peer_disconnect_now(peer, static_cast<enet_uint32>(RoomWire::CloseCode::Busy));
        return;
    }
    ++waiting;
    Connection c;
    c.address = peer->address.host;
    c.pending = true;
    c.id = nextId++;
    if (c.id == 0) c.id = nextId++;  // 0 marks a peer that is none of ours
    c.peer = peer;
    c.tokens = options.maxMessagesPerSecond;
    c.datagrams = options.maxDatagramsPerClient;
    c.datagramsAt = enet_time_get();
    c.refilled = Steady::now();
    c.heard = enet_time_get();
    peer->data = reinterpret_cast<void*>(static_cast<uintptr_t>(c.id));
    // ENet's own timeouts let a silent peer hold its place (and its room) for up to 30 s, and
    // even with ours it only notices at its doubling resend times; the silence check in Run
    // notices within its period. Pings keep a quiet but live link from looking silent.
    enet_peer_timeout(peer, 0, options.peerTimeoutMs, options.peerTimeoutMs);
    enet_peer_ping_interval(
        peer, std::max<uint32_t>(1, std::min<uint32_t>(ENET_PEER_PING_INTERVAL, options.peerTimeoutMs / 4)));
    const auto deadline = c.refilled + std::chrono::duration_cast<Steady::duration>(
                                           std::chrono::duration<double>(options.signInSeconds));
    signInDeadlines.emplace_back(deadline, c.id);
    helloDeadlines.emplace_back(c.refilled + std::chrono::milliseconds(options.helloTimeoutMs), c.id);
    connections.emplace(c.id, std::move(c));
}

bool RoomServer::TakeAllowance(Connection& c, Steady::time_point now) {
    const double rate = options.maxMessagesPerSecond;
    c.tokens = std::min(rate, c.tokens + rate * std::chrono::duration<double>(now - c.refilled).count());
    c.refilled = now;
    if (c.tokens < 1) return false;
    c.tokens -= 1;
    return true;
}

void RoomServer::Received(ENetPeer* peer, const uint8_t* data, size_t size) {
    Connection* c = Find(peer);
    if (!c || c->closing) return;
    c->heard = enet_time_get();
    metrics.received.fetch_add(1, std::memory_order_relaxed);
    if (!TakeAllowance(*c, Steady::now())) {
        Drop(*c, RoomWire::CloseCode::RateLimit, refusedRate,
             fmt::format("more than {} messages a second", options.maxMessagesPerSecond));
        return;
    }
    try {
        Handle(*c, data, size);
    } catch (const std::exception& e) {
        // A fault of ours that a client's message brought out: that client goes, the rest stay.
        spdlog::error("rooms: a message from client {} could not be handled: {}", c->id, e.what());
        Drop(*c, RoomWire::CloseCode::ReplyFailed, failedReply,
             "the room service could not handle that message");
    }
}

void RoomServer::Handle(Connection& c, const uint8_t* data, size_t size) {
    // The stream's two kinds each read into their own buffer, which then keeps its shape (a
    // call's argument list) from one message of its kind to the next.
    const uint8_t kind = size >= 2 ? data[1] : 0;
    RoomWire::Message& message = kind == kStateKind  ? incomingState
                                 : kind == kCallKind ? incomingCall
                                                     : incoming;
    try {
        RoomWire::DecodeInto({data, size}, message);
    } catch (const ProtocolError& e) {
        Drop(c, RoomWire::CloseCode::BadPacket, refusedPacket, e.what());
        return;
    }
    if (c.awaiting) {
        Drop(c, RoomWire::CloseCode::BadPacket, refusedPacket, "a message before the sign-in was answered");
        return;
    }
    if (!c.signedIn) {
        const auto* hello = std::get_if<RoomWire::Hello>(&message);
        if (!hello) {
            Drop(c, RoomWire::CloseCode::BadPacket, refusedPacket, "the first message is not a sign-in");
            return;
        }
        SignIn(c, *hello);
        return;
    }
    if (draining) {
        if (std::holds_alternative<RoomWire::CreateRoom>(message)) {
            SendTo(
                c.peer,
                RoomWire::Refused{refusedDraining, "this room server is shutting down and takes no new room"},
                true);
            return;
        }
        if (std::holds_alternative<RoomWire::JoinRandom>(message) ||
            std::holds_alternative<RoomWire::JoinOrCreate>(message)) {
            SendTo(c.peer,
                   RoomWire::JoinRandomFailed{RoomHall::noMatchFound, "this room server takes no new room"},
                   true);
            return;
        }
    }
    Send(hall.HandleInPlace(c.id, message), &c);
}

void RoomServer::SignIn(Connection& c, const RoomWire::Hello& hello) {
    if (hello.gameVersion != options.gameVersion) {
        Drop(c, RoomWire::CloseCode::SignInRefused, refusedVersion,
             fmt::format("this service plays game version {}", options.gameVersion));
        return;
    }
    RealtimeToken::Claims claims;
    const auto check = RealtimeToken::Verify(hello.token, options.secret, options.applicationId,
                                             hello.userName, options.clock() / 1000, &claims);
    if (check != RealtimeToken::Check::Valid) {
        Drop(c, RoomWire::CloseCode::SignInRefused, refusedToken, RealtimeToken::Describe(check));
        return;
    }
    // A player without a display name (or a token from before tokens carried it) is shown by
    // the stand-in, never by the account id.
    std::string nickName = StandInName::Shown(claims.name, hello.userName);
    if (nickName.size() > RoomWire::maxNickNameBytes) {
        Drop(c, RoomWire::CloseCode::SignInRefused, refusedToken,
             fmt::format("the token's name is longer than {} bytes", RoomWire::maxNickNameBytes));
        return;
    }
    // A token travels in the clear: once it has signed in, the same one is worth nothing more
    // (whoever read it on the way cannot take the player's place with it).
    if (claims.nonce.empty()) {
        Drop(c, RoomWire::CloseCode::SignInRefused, refusedToken, "the token carries no nonce");
        return;
    }
    if (!sessions->UseToken(hello.userName, claims.nonce, claims.expiresAt, options.clock() / 1000)) {
        Drop(c, RoomWire::CloseCode::TokenReused, refusedReused,
             "this token has signed in already; signing in again needs a new one");
        return;
    }
    if (options.confirmSignIn) {
        c.awaiting = true;
        c.awaitedPlayer = hello.userName;
        c.awaitedName = std::move(nickName);
        options.confirmSignIn(hello.userName, claims.nonce, claims.expiresAt, c.id);
        return;
    }
    Welcome(c, hello.userName, std::move(nickName));
}

void RoomServer::Welcome(Connection& c, const std::string& playerId, std::string nickName) {
    // One session per player over every shard: a ghost connection must never be matched with
    // its own player. The newer wins; the older's shard ends it.
    if (auto older = sessions->Claim(playerId, {this, c.id})) {
        if (older->shard == this) {
            auto old = connections.find(older->connection);
            if (old != connections.end())
                Drop(old->second, RoomWire::CloseCode::Replaced, replaced,
                     "signed in again on another connection");
        } else if (older->shard) {
            older->shard->Evict(older->connection);
        }
    }
    c.signedIn = true;
    Settle(c);
    c.playerId = playerId;
    hall.AddPeer(c.id, std::move(nickName));
    SendTo(c.peer, RoomWire::Welcome{}, true);
}

void RoomServer::Disconnected(ENetPeer* peer, uint32_t data) {
    Connection* c = Find(peer);
    peer->data = nullptr;
    if (!c) return;
    if (!c->closing) {
        // A client that says goodbye gives a word; one that went silent was timed out by ENet.
        if (data == 0) metrics.CountDrop(RoomWire::CloseCode::None);
        LeaveHall(*c);
    }
    Forget(*c);
}

void RoomServer::ExpireSignIns(Steady::time_point now) {
    // No Hello yet (it is the first message, and it signs in or drops at once): a silent peer.
    while (!helloDeadlines.empty() && helloDeadlines.front().first <= now) {
        const RoomHall::PeerId id = helloDeadlines.front().second;
        helloDeadlines.pop_front();
        auto it = connections.find(id);
        if (it != connections.end() && !it->second.signedIn && !it->second.closing && !it->second.awaiting)
            DropNow(it->second, RoomWire::CloseCode::NoSignIn,
                    fmt::format("no sign-in within {} ms", options.helloTimeoutMs));
    }
    while (!signInDeadlines.empty() && signInDeadlines.front().first <= now) {
        const RoomHall::PeerId id = signInDeadlines.front().second;
        signInDeadlines.pop_front();
        auto it = connections.find(id);
        if (it != connections.end() && !it->second.signedIn && !it->second.closing)
            Drop(it->second, RoomWire::CloseCode::NoSignIn, kRefusedLate,
                 fmt::format("no sign-in within {} s", options.signInSeconds));
    }
}

void RoomServer::DropSilent() {
    const enet_uint32 now = enet_time_get();
    std::vector<RoomHall::PeerId> silent, overfull;
    uint64_t waiting = 0, pending = 0;
    for (auto& [id, c] : connections) {
        waiting += c.peer->totalWaitingData;
        pending += c.signedIn ? 0 : 1;
        // Before its Hello a client has nothing longer to send; more held is an attack on memory.
        if (!c.signedIn && !c.closing && c.peer->totalWaitingData > RoomWire::maxHelloBytes)
            overfull.push_back(id);
        // ENet marks a peer's acknowledgements; our own mark covers its packets and its connect.
        const enet_uint32 acked = c.peer->lastReceiveTime;  // 0 until the first acknowledgement
        const enet_uint32 heard = acked != 0 && ENET_TIME_LESS(c.heard, acked) ? acked : c.heard;
        if (ENET_TIME_DIFFERENCE(now, heard) > options.peerTimeoutMs) silent.push_back(id);
    }
    for (RoomHall::PeerId id : silent) {
        Connection& c = connections.at(id);
        if (!c.closing) {
            metrics.CountDrop(RoomWire::CloseCode::None);
            spdlog::info("rooms: client {} was silent for {} ms", id, options.peerTimeoutMs);
            LeaveHall(c);
        }
        c.peer->data = nullptr;
        enet_peer_disconnect_now(c.peer, static_cast<enet_uint32>(RoomWire::CloseCode::None));
        Forget(c);
    }
    for (RoomHall::PeerId id : overfull) {
        auto it = connections.find(id);
        if (it != connections.end())
            DropNow(it->second, RoomWire::CloseCode::BadPacket,
                    fmt::format("more than {} bytes sent before signing in", RoomWire::maxHelloBytes));
    }
    metrics.waitingBytes = waiting;
    metrics.pending = pending;
}

void RoomServer::DropNow(Connection& c, RoomWire::CloseCode cause, const std::string& why) {
    metrics.CountDrop(cause);
    if (!c.signedIn) gate.Refused(c.address, enet_time_get());
    spdlog::info("rooms: dropped client {}: {}", c.id, why);
    LeaveHall(c);
    c.peer->data = nullptr;
    enet_peer_disconnect_now(c.peer, static_cast<enet_uint32>(cause));
    Forget(c);
}

void RoomServer::Settle(Connection& c) {
    if (!c.pending) return;
    c.pending = false;
    auto it = pendingByAddress.find(c.address);
    if (it != pendingByAddress.end() && --it->second == 0) pendingByAddress.erase(it);
}

void RoomServer::Forget(Connection& c) {
    Settle(c);
    departed = true;
    connections.erase(c.id);
}

void RoomServer::GiveBackMemory() {
    departed = false;
    // A peer's buffers went back to this thread's pool; the large ones are rare in play, so
    // they go back to the system, and the system's allocator returns whole free pages.
    BlockPool::Trim();
#if defined(BS_MALLOC_TRIM)
    malloc_trim(0);
#endif
}

void RoomServer::Drop(Connection& c, RoomWire::CloseCode cause, int32_t code, const std::string& why) {
    if (c.closing) return;
    c.closing = true;
    metrics.CountDrop(cause);
    if (!c.signedIn) gate.Refused(c.address, enet_time_get());
    spdlog::info("rooms: dropped client {}: {}", c.id, why);
    SendTo(c.peer, RoomWire::Refused{code, why.substr(0, RoomWire::maxTextBytes)}, true);
    // After the reason has gone out; ENet gives up at the peer timeout if it is never taken.
    enet_peer_disconnect_later(c.peer, static_cast<enet_uint32>(cause));
    LeaveHall(c);
}

void RoomServer::Evict(uint32_t connection, std::string playerId) {
    std::lock_guard lock(evictMutex);
    evictions.emplace_back(connection, std::move(playerId));
    evictionsWaiting.store(true, std::memory_order_release);
}

void RoomServer::Confirm(uint32_t connection, bool tokenSpent) {
    std::lock_guard lock(evictMutex);
    confirmations.emplace_back(connection, tokenSpent);
    evictionsWaiting.store(true, std::memory_order_release);
}

void RoomServer::TakeEvictions() {
    std::vector<std::pair<RoomHall::PeerId, std::string>> ids;
    std::vector<std::pair<RoomHall::PeerId, bool>> answers;
    {
        std::lock_guard lock(evictMutex);
        ids.swap(evictions);
        answers.swap(confirmations);
        evictionsWaiting.store(false, std::memory_order_relaxed);
    }
    for (const auto& [id, spent] : answers) {
        auto it = connections.find(id);
        if (it == connections.end() || !it->second.awaiting || it->second.closing) continue;
        Connection& c = it->second;
        c.awaiting = false;
        if (spent)
            Drop(c, RoomWire::CloseCode::TokenReused, refusedReused,
                 "this token has signed in already; signing in again needs a new one");
        else
            Welcome(c, c.awaitedPlayer, std::move(c.awaitedName));
    }
    for (const auto& [id, player] : ids) {
        auto it = connections.find(id);
        // A server's connection numbers start again when it does: a record from before names
        // a number that may be another player's now.
        if (it != connections.end() && it->second.signedIn &&
            (player.empty() || player == it->second.playerId))
            Drop(it->second, RoomWire::CloseCode::Replaced, replaced,
                 "signed in again on another connection");
    }
}

void RoomServer::LeaveHall(Connection& c) {
    if (!c.playerId.empty()) sessions->Release(c.playerId, {this, c.id});
    if (hall.HasPeer(c.id)) Send(hall.RemovePeer(c.id), nullptr);
}

void RoomServer::Send(std::span<const RoomHall::Outgoing> out, Connection* cause) {
    bool failed = false;
    // The packet of the last message built; the hall lists a message to several players as
    // equal messages one after the other, and those all share it.
    ENetPacket* packet = nullptr;
    const RoomHall::Outgoing* built = nullptr;
    auto release = [&] {
        // ENet counts the sends that hold a packet and frees it after the last; one that no
        // send took (every target gone) is still ours.
        if (packet && packet->referenceCount == 0) enet_packet_destroy(packet);
        packet = nullptr;
    };
    for (const auto& o : out) {
        auto it = connections.find(o.peer);
        if (it == connections.end() || it->second.closing) continue;
        if (!built || o.reliable != built->reliable || !(o.message == built->message)) {
            release();
            built = &o;
            packet = Packet(o.message, o.reliable);
        }
        if (!packet) {
            failed = true;
            continue;
        }
        Deliver(it->second.peer, packet, o.reliable);
    }
    release();
    if (failed && cause)
        Drop(*cause, RoomWire::CloseCode::ReplyFailed, failedReply,
             "the room service could not answer that message");
}

ENetPacket* RoomServer::Packet(const RoomWire::Message& message, bool reliable) {
    try {
        RoomWire::EncodeInto(message, wire);
    } catch (const ProtocolError& e) {
        spdlog::error("rooms: an answer of kind {} could not be built: {}", message.index(), e.what());
        return nullptr;
    }
    return enet_packet_create(wire.data(), wire.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
}

void RoomServer::Deliver(ENetPeer* peer, ENetPacket* packet, bool reliable) {
    // A refused send (the peer is going) leaves the packet's count as it was: not the message's fault.
    if (enet_peer_send(peer, reliable ? kReliableChannel : kStateChannel, packet) == 0)
        metrics.relayed.fetch_add(1, std::memory_order_relaxed);
}

bool RoomServer::SendTo(ENetPeer* peer, const RoomWire::Message& message, bool reliable) {
    ENetPacket* packet = Packet(message, reliable);
    if (!packet) return false;
    Deliver(peer, packet, reliable);
    if (packet->referenceCount == 0) enet_packet_destroy(packet);
    return true;
}

}  // namespace bs
