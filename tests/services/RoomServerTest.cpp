/*
 * Runs a real RoomServer and talks to it over loopback UDP with small ENet clients. A client makes
 * progress only while one of its waiting methods pumps its host; arriving messages are decoded
 * into an inbox, which Next and Expect empty in order. Nothing is skipped, so a test must expect
 * each message a client receives, in the order it arrives. The fixture starts a fresh server for
 * each test, and clients have to be gone before it shuts ENet down.
 */
#include <gtest/gtest.h>

#include <enet/enet.h>

#include <chrono>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/RealtimeToken.h"
#include "protocol/RoomWire.h"
#include "services/rooms/RoomServer.h"

namespace bs::test {
namespace {

using W = RoomWire;
constexpr const char* kSecret = "rooms-test-secret-0123456789abcdef";
constexpr const char* kApp = "beatstage-rooms";

int64_t NowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Issues a token as the backend would, valid from the current second. A negative lifetime puts the
// expiry in the past, and another secret gives a forged signature.
std::string Token(const std::string& player, const char* secret = kSecret, int64_t lifetime = 120) {
    RealtimeToken::Claims c;
    c.playerId = player;
    c.applicationId = kApp;
    c.issuedAt = NowMs() / 1000;
    c.expiresAt = c.issuedAt + lifetime;
    c.nonce = "n";
    return RealtimeToken::Issue(c, secret);
}

// A bare ENet client speaking the room packets, as the game's client will.
class Client {
public:
    explicit Client(int port) {
        // No address, so the host only makes outgoing connections: one peer, two channels, no
        // bandwidth limits.
        host = enet_host_create(nullptr, 1, 2, 0, 0);
        ENetAddress a{};
        enet_address_set_host_ip(&a, "127.0.0.1");
        a.port = static_cast<enet_uint16>(port);
        peer = enet_host_connect(host, &a, 2, 0);
        // enet_host_connect only starts the handshake, which completes while the host is being
        // serviced. After five seconds without an answer this stays false, and the tests check it
        // where they depend on it.
        connected = Pump([&] { return connected; });
    }
    ~Client() {
        // Tells the server at once that the client is leaving, without waiting for a reply.
        // Otherwise the server would notice only after a timeout, too late for the tests that wait
        // for PlayerLeft. A connection the server has closed needs no goodbye.
        if (peer && connected) enet_peer_disconnect_now(peer, 0);
        enet_host_destroy(host);
    }
    void SendRaw(const std::vector<uint8_t>& bytes, bool reliable = true) {
        // ENet copies the bytes, so the caller's vector may go away after the call.
        ENetPacket* p = enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
        // Reliable packets use channel 0 and unreliable ones channel 1. ENet keeps order within a
        // channel only, so nothing may rely on the order between the two.
        enet_peer_send(peer, reliable ? 0 : 1, p);
        // Sends the queued packet now; without this it would wait until the client is next pumped.
        enet_host_flush(host);
    }
    void Send(const W::Message& m, bool reliable = true) { SendRaw(W::Encode(m), reliable); }
    // The next message, waiting up to a few seconds of wall-clock time; nullopt when none came.
    std::optional<W::Message> Next() {
        // A closed connection ends the wait early. Messages that came before the close are still
        // handed out, which is how a refusal can be read although the server hangs up after it.
        Pump([&] { return !inbox.empty() || !connected; });
        if (inbox.empty()) return std::nullopt;
        W::Message m = std::move(inbox.front());
        inbox.pop_front();
        return m;
    }
    // Takes the next message whatever its kind is. On a mismatch it records a failure and returns
    // a default M, so the test runs on instead of throwing from std::get.
    template <class M>
    M Expect() {
        auto m = Next();
        EXPECT_TRUE(m && std::holds_alternative<M>(*m)) << (m ? "got kind " + std::to_string(m->index()) : "got nothing");
        return m && std::holds_alternative<M>(*m) ? std::get<M>(*m) : M{};
    }
    // Waits for the server to close the connection, up to Pump's time limit. Messages arriving
    // meanwhile stay in the inbox.
    bool Disconnected() {
        Pump([&] { return !connected; });
        return !connected;
    }
    bool SignIn(const std::string& player, const std::string& token) {
        Send(W::Hello{"1", player, token});
        auto m = Next();
        return m && std::holds_alternative<W::Welcome>(*m);
    }
    bool connected = false;

private:
    // Services the host until done() holds or five seconds have passed, and returns what done()
    // says at the end. The condition is tested before each event, so a wait that is already
    // satisfied returns without touching the network, and events after the awaited one stay for
    // the next call.
    template <class F>
    bool Pump(F done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!done() && std::chrono::steady_clock::now() < until) {
            ENetEvent e;
            // Waits up to 5 ms for an event. No event and an error are treated alike: try again
            // until the deadline.
            if (enet_host_service(host, &e, 5) <= 0) continue;
            if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
            if (e.type == ENET_EVENT_TYPE_DISCONNECT) connected = false;
            if (e.type == ENET_EVENT_TYPE_RECEIVE) {
                inbox.push_back(W::Decode({e.packet->data, e.packet->dataLength}));
                // A received packet belongs to the receiver, who has to free it.
                enet_packet_destroy(e.packet);
            }
        }
        return done();
    }
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    std::deque<W::Message> inbox;
};

class RoomService : public ::testing::Test {
protected:
    void SetUp() override {
        RoomServer::Options o;
        o.applicationId = kApp;
        o.secret = kSecret;
        // Keeps the test of the silent client short. It must stay well below Pump's five seconds,
        // or that client would give up waiting before the server drops it.
        o.helloSeconds = 1;
        server = std::make_unique<RoomServer>(o);
        server->Start();
        ASSERT_GT(server->Port(), 0);
        ASSERT_EQ(enet_initialize(), 0);  // the clients' share; counted by ENet itself
    }
    void TearDown() override {
        // The server goes before ENet is shut down. The clients are locals of the test body, so
        // they are already destroyed at this point.
        server.reset();
        enet_deinitialize();
    }
    std::unique_ptr<RoomServer> server;
};

TEST_F(RoomService, TwoPlayersMeetInARoomAndTheirCallsAndStateGoAcross) {
    // Held by pointer so that this client can be destroyed in mid-test. The reference a must not
    // be used after the reset below.
    auto owner = std::make_unique<Client>(server->Port());
    Client& a = *owner;
    Client b(server->Port());
    ASSERT_TRUE(a.connected && b.connected);
    ASSERT_TRUE(a.SignIn("PLAYER-A", Token("PLAYER-A")));
    ASSERT_TRUE(b.SignIn("PLAYER-B", Token("PLAYER-B")));

    a.Send(W::JoinRandom{});
    // No room exists yet, so a random join has to fail before one is created.
    EXPECT_EQ(a.Expect<W::JoinRandomFailed>().code, RoomHall::noMatchFound);
    a.Send(W::CreateRoom{2, true, true});
    EXPECT_EQ(a.Expect<W::Joined>().localActor, 1);
    b.Send(W::JoinRandom{});
    const W::Joined joined = b.Expect<W::Joined>();
    EXPECT_EQ(joined.localActor, 2);
    // The newcomer's list includes the newcomer, while the player already there hears of the
    // arrival through PlayerEntered.
    EXPECT_EQ(joined.players.size(), 2u);
    EXPECT_EQ(a.Expect<W::PlayerEntered>().player.nickName, "PLAYER-B");

    // The match controller's song confirmation: every client, the caller too, from the server.
    const W::Rpc confirm{0, 1, "ConfimSong", W::Target::AllViaServer, {int32_t{4}}};
    a.Send(confirm);
    EXPECT_EQ(a.Expect<W::RpcCall>().call, confirm);
    EXPECT_EQ(b.Expect<W::RpcCall>().senderActor, 1);

    // A dancer and its score, the score on the unreliable channel.
    b.Send(W::Instantiate{3, "Chara/kiko", {0.6f, 0, 0}, {0, 0, 0}, 0});
    // Waiting here makes sure the server knows the object before its state is sent, since the
    // state travels on the other channel and could otherwise overtake it.
    EXPECT_EQ(a.Expect<W::ObjectCreated>().ownerActor, 2);
    b.Send(W::State{3, 420}, false);
    EXPECT_EQ(a.Expect<W::StateUpdate>(), (W::StateUpdate{2, {3, 420}}));

    // The master's connection goes: the other player is told and becomes master.
    owner.reset();
    // Inbox order makes this a check on the messages before it as well: b's last one was the
    // RpcCall, so b got no echo of its own object or state.
    EXPECT_EQ(b.Expect<W::PlayerLeft>().player.actorNumber, 1);
    EXPECT_EQ(b.Expect<W::MasterSwitched>().newMaster, 2);
}

TEST_F(RoomService, BadSignInsAndMalformedPacketsDropTheSenderNotTheServer) {
    struct Case {
        const char* what;
        W::Hello hello;
        int32_t code;
    };
    // Each row has one fault, and the last uses a good token so that only the version can be the
    // reason. The three token faults share one code, so the client is not told which of them it
    // was.
    const std::vector<Case> refused{
        {"a forged token", {"1", "PLAYER-A", Token("PLAYER-A", "another-secret-0123456789abcdef")}, RoomServer::refusedToken},
        {"another player's token", {"1", "PLAYER-A", Token("PLAYER-B")}, RoomServer::refusedToken},
        {"an expired token", {"1", "PLAYER-A", Token("PLAYER-A", kSecret, -200)}, RoomServer::refusedToken},
        {"another game version", {"2", "PLAYER-A", Token("PLAYER-A")}, RoomServer::refusedVersion},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        Client x(server->Port());
        ASSERT_TRUE(x.connected);
        x.Send(c.hello);
        EXPECT_EQ(x.Expect<W::Refused>().code, c.code);
        EXPECT_TRUE(x.Disconnected());
    }
    {
        Client garbage(server->Port());
        garbage.SendRaw({1, 250, 7, 7});  // an unknown kind
        EXPECT_TRUE(garbage.Disconnected());
    }
    {
        Client early(server->Port());
        // The packet itself is well formed, so its coming before Hello is the only reason for the
        // drop.
        early.Send(W::JoinRandom{});  // before signing in
        EXPECT_TRUE(early.Disconnected());
    }
    {
        Client silent(server->Port());  // never signs in: gone after the sign-in time
        EXPECT_TRUE(silent.Disconnected());
    }
    // Still serving.
    Client fine(server->Port());
    // By now the same server has dropped seven clients, four with a refusal and three without
    // signing in.
    EXPECT_TRUE(fine.SignIn("PLAYER-C", Token("PLAYER-C")));
}

}  // namespace
}  // namespace bs::test
