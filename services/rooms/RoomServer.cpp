#include "services/rooms/RoomServer.h"

#include <enet/enet.h>

#include <mutex>
#include <stdexcept>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "protocol/ProtocolError.h"
#include "protocol/RealtimeToken.h"

namespace bs {

namespace {

constexpr uint8_t kReliableChannel = 0;
constexpr uint8_t kStateChannel = 1;

// ENet's global set-up, once for however many servers and clients a process runs.
std::mutex enetMutex;
int enetUsers = 0;
void EnetAcquire() {
    std::lock_guard lock(enetMutex);
    if (enetUsers++ == 0 && enet_initialize() != 0) {
        --enetUsers;
        throw std::runtime_error("cannot initialise ENet");
    }
}
void EnetRelease() {
    std::lock_guard lock(enetMutex);
    if (--enetUsers == 0) enet_deinitialize();
}

}  // namespace

RoomServer::RoomServer(Options o) : options(std::move(o)) {}

RoomServer::~RoomServer() {
    Stop();
}

std::string RoomServer::Address() const {
    return fmt::format("udp://{}:{}", options.host, port);
}

void RoomServer::Start() {
    EnetAcquire();
    ENetAddress address{};
    if (enet_address_set_host_ip(&address, options.host.c_str()) != 0) {
        EnetRelease();
        throw std::runtime_error(fmt::format("the room service's address {} is not an IP address", options.host));
    }
    address.port = static_cast<enet_uint16>(options.port);
    host = enet_host_create(&address, options.maxPeers, 2, 0, 0);
    if (!host) {
        EnetRelease();
        throw std::runtime_error(fmt::format("cannot listen on udp://{}:{}", options.host, options.port));
    }
    ENetAddress bound{};
    port = enet_socket_get_address(host->socket, &bound) == 0 ? bound.port : options.port;
    stopping = false;
    thread = std::thread([this] { Run(); });
}

void RoomServer::Stop() {
    if (!host) return;
    stopping = true;
    if (thread.joinable()) thread.join();
    enet_host_destroy(host);
    host = nullptr;
    EnetRelease();
}

void RoomServer::Run() {
    while (!stopping) {
        ENetEvent event;
        int got = enet_host_service(host, &event, 10);
        while (got > 0) {
            switch (event.type) {
                case ENET_EVENT_TYPE_CONNECT: {
                    Connection c;
                    c.id = nextId++;
                    c.helloDeadlineMs = options.clock() + static_cast<int64_t>(options.helloSeconds * 1000);
                    connections[event.peer] = c;
                    byId[c.id] = event.peer;
                    break;
                }
                case ENET_EVENT_TYPE_RECEIVE:
                    Receive(event.peer, event.packet->data, event.packet->dataLength);
                    enet_packet_destroy(event.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    Gone(event.peer);
                    break;
                case ENET_EVENT_TYPE_NONE:
                    break;
            }
            got = enet_host_check_events(host, &event);
        }
        // Connections that never signed in do not hold a place for long.
        const int64_t now = options.clock();
        for (auto it = connections.begin(); it != connections.end();) {
            auto next = std::next(it);
            if (!it->second.signedIn && now > it->second.helloDeadlineMs) Drop(it->first, "no sign-in in time");
            it = next;
        }
    }
}

void RoomServer::Receive(ENetPeer* peer, const uint8_t* data, size_t size) {
    auto it = connections.find(peer);
    if (it == connections.end()) return;
    RoomWire::Message message;
    try {
        message = RoomWire::Decode({data, size});
    } catch (const ProtocolError& e) {
        Drop(peer, e.what());
        return;
    }
    Connection& c = it->second;
    if (!c.signedIn) {
        const auto* hello = std::get_if<RoomWire::Hello>(&message);
        if (!hello) {
            Drop(peer, "the first message is not a sign-in");
            return;
        }
        if (hello->gameVersion != options.gameVersion) {
            SendTo(peer, RoomWire::Refused{refusedVersion, fmt::format("this service plays game version {}",
                                                                       options.gameVersion)},
                   true);
            enet_peer_disconnect_later(peer, 0);
            return;
        }
        const auto check = RealtimeToken::Verify(hello->token, options.secret, options.applicationId,
                                                 hello->userName, options.clock() / 1000);
        if (check != RealtimeToken::Check::Valid) {
            SendTo(peer, RoomWire::Refused{refusedToken, RealtimeToken::Describe(check)}, true);
            enet_peer_disconnect_later(peer, 0);
            return;
        }
        c.signedIn = true;
        hall.AddPeer(c.id, hello->userName);
        SendTo(peer, RoomWire::Welcome{}, true);
        return;
    }
    Send(hall.Handle(c.id, message));
}

void RoomServer::Drop(ENetPeer* peer, const char* why) {
    spdlog::info("rooms: dropped a peer: {}", why);
    enet_peer_disconnect_now(peer, 0);  // the peer is told; no disconnect event comes back
    Gone(peer);
}

void RoomServer::Gone(ENetPeer* peer) {
    auto it = connections.find(peer);
    if (it == connections.end()) return;
    const RoomHall::PeerId id = it->second.id;
    connections.erase(it);
    byId.erase(id);
    if (hall.HasPeer(id)) Send(hall.RemovePeer(id));
}

void RoomServer::Send(const RoomHall::Out& out) {
    for (const auto& o : out) {
        auto it = byId.find(o.peer);
        if (it != byId.end()) SendTo(it->second, o.message, o.reliable);
    }
}

void RoomServer::SendTo(ENetPeer* peer, const RoomWire::Message& message, bool reliable) {
    const auto bytes = RoomWire::Encode(message);
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (packet && enet_peer_send(peer, reliable ? kReliableChannel : kStateChannel, packet) != 0)
        enet_packet_destroy(packet);
}

}  // namespace bs
