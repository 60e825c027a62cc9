#pragma once
#include <enet/enet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "protocol/EnetLibrary.h"
#include "protocol/RealtimeToken.h"
#include "protocol/RoomLink.h"
#include "protocol/RoomWire.h"
#include "tests/support/EnetFragments.h"

namespace bs::test {

inline constexpr const char* kRoomSecret = "rooms-test-secret-0123456789abcdef";
inline constexpr const char* kRoomApp = "beatstage-rooms";

inline int64_t WallMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// The value of one sample line of Prometheus text ("name{labels} value"); -1 when absent.
inline double Sample(const std::string& text, const std::string& series) {
    const std::string head = "\n" + series + " ";
    const auto at = ("\n" + text).find(head);
    if (at == std::string::npos) return -1;
    return std::stod(text.substr(at + head.size() - 1));
}

// A realtime token as the backend issues it: each with its own nonce, as each signs in once.
inline std::string RoomToken(const std::string& player, const std::string& name = "",
                             const char* secret = kRoomSecret, int64_t lifetime = 120,
                             const char* app = kRoomApp) {
    RealtimeToken::Claims c;
    c.playerId = player;
    c.applicationId = app;
    c.issuedAt = WallMs() / 1000;
    c.expiresAt = c.issuedAt + lifetime;
    static std::atomic<uint64_t> issued{0};
    c.nonce = std::to_string(WallMs()) + "-" + std::to_string(++issued);
    c.name = name;
    return RealtimeToken::Issue(c, secret);
}

// A player's side of the room service over a RoomLink: what arrived waits in an inbox, and
// every wait is bounded (a generous bound that only catches a hang unless a test says less).
class RoomClient {
public:
    using W = RoomWire;
    using Disconnection = RoomLink::Disconnection;

    explicit RoomClient(const std::string& address, RoomLink::Options options = {}) : link(options) {
        link.Connect(address);
        Pump([&] { return link.GetState() != RoomLink::State::Connecting; });
    }
    bool Connected() const { return link.GetState() == RoomLink::State::Connected; }

    bool SignIn(const std::string& player, const std::string& token, const std::string& version = "1") {
        link.SignIn(W::Hello{version, player, token});
        auto m = Next();
        return m && std::holds_alternative<W::Welcome>(*m);
    }
    bool Send(const W::Message& m) { return link.Send(m); }
    bool SendState(const W::State& s) { return link.SendState(s); }

    // The next message; nullopt when none came within the wait or the link ended.
    std::optional<W::Message> Next(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        Pump([&] { return !inbox.empty() || gone; }, wait);
        if (inbox.empty()) return std::nullopt;
        W::Message m = std::move(inbox.front());
        inbox.pop_front();
        return m;
    }
    template <class M>
    M Expect(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        auto m = Next(wait);
        EXPECT_TRUE(m && std::holds_alternative<M>(*m))
            << (m ? "got kind " + std::to_string(m->index()) : "got nothing");
        return m && std::holds_alternative<M>(*m) ? std::get<M>(*m) : M{};
    }
    // The first message of kind M, skipping others; nullopt when none came within the wait.
    template <class M>
    std::optional<M> WaitFor(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < until) {
            auto m = Next(std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now()));
            if (!m) break;
            if (std::holds_alternative<M>(*m)) return std::get<M>(*m);
        }
        return std::nullopt;
    }
    // How the link ended, once it has (within the wait).
    std::optional<Disconnection> Gone(std::chrono::milliseconds wait = std::chrono::seconds(10)) {
        Pump([&] { return gone.has_value(); }, wait);
        return gone;
    }
    // Serves the link once, keeping what arrives (for a test that turns many links in one loop).
    void Poll() {
        auto events = link.Service();
        for (auto& m : events.messages) inbox.push_back(std::move(m));
        if (events.disconnection) gone = events.disconnection;
    }
    // Serves the link for a while, keeping what arrives.
    void Idle(std::chrono::milliseconds span) {
        Pump([] { return false; }, span);
    }
    RoomLink link;

private:
    template <class F>
    bool Pump(F done, std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!done() && std::chrono::steady_clock::now() < until) {
            auto events = link.Service();
            for (auto& m : events.messages) inbox.push_back(std::move(m));
            if (events.disconnection) gone = events.disconnection;
            if (events.messages.empty() && !events.disconnection)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    std::deque<W::Message> inbox;
    std::optional<Disconnection> gone;
};

// A bare ENet client, only for what a RoomLink refuses to send: bytes that do not read, packets
// past the wire's limits, packets never finished. `local` binds it to another loopback address
// (127.0.0.2, …), so a test has clients of several addresses.
class RawRoomClient {
public:
    explicit RawRoomClient(int port, const char* local = nullptr,
                           std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        ENetAddress bind{};
        if (local) enet_address_set_host_ip(&bind, local);
        host = enet_host_create(local ? &bind : nullptr, 1, 2, 0, 0);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = static_cast<enet_uint16>(port);
        peer = enet_host_connect(host, &a, 2, 0);
        Pump([&] { return connected; }, wait);
    }
    ~RawRoomClient() {
        if (peer && connected) enet_peer_disconnect_now(peer, 0);
        enet_host_destroy(host);
    }
    void SendRaw(const std::vector<uint8_t>& bytes, bool reliable = true) {
        ENetPacket* p =
            enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        enet_peer_send(peer, reliable ? 0 : 1, p);
        enet_host_flush(host);
    }
    // Messages that read, until the wait is over or the link is gone.
    std::vector<RoomWire::Message> Drain(std::chrono::milliseconds wait) {
        Pump([] { return false; }, wait, true);
        return std::move(inbox);
    }
    bool Disconnected(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
        Pump([&] { return !connected; }, wait);
        return !connected;
    }
    // The first fragments of `count` long packets, never finished (tests/support/EnetFragments.h).
    void SendFirstFragments(int count, uint32_t totalLength = RoomWire::maxPacketBytes, uint8_t channel = 1) {
        bs::test::SendFirstFragments(host, peer, count, totalLength, channel);
    }
    bool connected = false;
    uint32_t closeCode = 0;  // the word of the other side's disconnect

private:
    template <class F>
    void Pump(F done, std::chrono::milliseconds wait = std::chrono::seconds(5), bool untilGone = false) {
        const auto until = std::chrono::steady_clock::now() + wait;
        while (!done() && std::chrono::steady_clock::now() < until &&
               !(untilGone && !connected && peerWasUp)) {
            ENetEvent e;
            if (enet_host_service(host, &e, 5) <= 0) continue;
            if (e.type == ENET_EVENT_TYPE_CONNECT) connected = peerWasUp = true;
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) {
                connected = false;
                closeCode = e.data;
            }
            if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                try {
                    inbox.push_back(RoomWire::Decode({e.packet->data, e.packet->dataLength}));
                } catch (const std::exception&) {
                }
                enet_packet_destroy(e.packet);
            }
        }
    }
    EnetLibrary library;
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    bool peerWasUp = false;
    std::vector<RoomWire::Message> inbox;
};

}  // namespace bs::test
