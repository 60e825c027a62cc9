#include <arpa/inet.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sched.h>
#include <spdlog/spdlog.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "protocol/ProtocolError.h"
#include "services/rooms/RoomServer.h"
#include "services/rooms/RoomShards.h"
#include "tests/services/support/RoomTestClient.h"
#include "tests/support/RoomPackets.h"
#include "tests/support/UdpFaultProxy.h"

namespace bs::test {
namespace {

using W = RoomWire;
using Cause = RoomLink::Disconnection::Cause;
using namespace std::chrono_literals;

class RoomService : public ::testing::Test {
protected:
    void SetUp() override { spdlog::set_level(spdlog::level::warn); }
    void Start(RoomServer::Options o = {}) {
        o.applicationId = kRoomApp;
        o.secret = kRoomSecret;
        server = std::make_unique<RoomServer>(o);
        server->Start();
        ASSERT_GT(server->Port(), 0);
    }
    RoomServer::Options Quick() {
        RoomServer::Options o;
        o.signInSeconds = 1;
        return o;
    }
    std::unique_ptr<RoomClient> SignedIn(const std::string& player, const std::string& address = "",
                                         RoomLink::Options link = {}) {
        auto c = std::make_unique<RoomClient>(address.empty() ? server->Address() : address, link);
        EXPECT_TRUE(c->SignIn(player, RoomToken(player))) << player;
        return c;
    }
    // a creates a room for two, b joins it.
    void Meet(RoomClient& a, RoomClient& b) {
        a.Send(W::CreateRoom{2, true, true});
        EXPECT_EQ(a.Expect<W::Joined>().localActor, 1);
        b.Send(W::JoinRandom{});
        EXPECT_EQ(b.Expect<W::Joined>().localActor, 2);
        EXPECT_EQ(a.Expect<W::PlayerEntered>().player.actorNumber, 2);
    }
    uint64_t Drops(W::CloseCode cause) const { return server->Metrics().Drops(cause); }

    std::unique_ptr<RoomServer> server;
};

TEST_F(RoomService, TwoPlayersMeetInARoomAndTheirCallsAndStateGoAcross) {
    Start(Quick());
    auto owner = std::make_unique<RoomClient>(server->Address());
    RoomClient& a = *owner;
    RoomClient b(server->Address());
    ASSERT_TRUE(a.Connected() && b.Connected());
    ASSERT_TRUE(a.SignIn("PLAYER-A", RoomToken("PLAYER-A", "Mira")));
    ASSERT_TRUE(b.SignIn("PLAYER-B", RoomToken("PLAYER-B", "Rin")));

    a.Send(W::JoinRandom{});
    EXPECT_EQ(a.Expect<W::JoinRandomFailed>().code, RoomHall::noMatchFound);
    a.Send(W::CreateRoom{2, true, true});
    EXPECT_EQ(a.Expect<W::Joined>().localActor, 1);
    b.Send(W::JoinRandom{});
    const W::Joined joined = b.Expect<W::Joined>();
    EXPECT_EQ(joined.localActor, 2);
    // Players go by the display name their token carries, not their backend id.
    EXPECT_EQ(joined.players, (std::vector<W::Player>{{1, "Mira", true}, {2, "Rin", false}}));
    EXPECT_EQ(a.Expect<W::PlayerEntered>().player.nickName, "Rin");

    // The match controller's song confirmation: every client, the caller too, from the server.
    const W::Rpc confirm{0, 1, "ConfimSong", W::Target::AllViaServer, {int32_t{4}}};
    a.Send(confirm);
    EXPECT_EQ(a.Expect<W::RpcCall>().call, confirm);
    EXPECT_EQ(b.Expect<W::RpcCall>().senderActor, 1);

    // A dancer and its score, the score on the state channel.
    b.Send(W::Instantiate{3, "Chara/kiko", {0.6f, 0, 0}, {0, 0, 0}, 0});
    EXPECT_EQ(a.Expect<W::ObjectCreated>().ownerActor, 2);
    b.SendState(W::State{3, 420});
    EXPECT_EQ(a.Expect<W::StateUpdate>(), (W::StateUpdate{2, {3, 420}}));

    // The master's connection goes: the other player is told and becomes master.
    owner.reset();
    EXPECT_EQ(b.Expect<W::PlayerLeft>().player.actorNumber, 1);
    EXPECT_EQ(b.Expect<W::MasterSwitched>().newMaster, 2);
}

// The scheduling policy of this process's thread named `name` (SCHED_OTHER 0, SCHED_FIFO 1),
// from /proc; -1 when there is no such thread.
int PolicyOfThread(const std::string& name) {
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        std::ifstream comm(task.path() / "comm");
        std::string n;
        std::getline(comm, n);
        if (n != name) continue;
        std::ifstream statFile(task.path() / "stat");
        std::string stat((std::istreambuf_iterator<char>(statFile)), std::istreambuf_iterator<char>());
        std::istringstream rest(stat.substr(stat.rfind(')') + 2));
        std::string field;
        for (int i = 3; rest >> field; ++i)
            if (i == 41) return std::stoi(field);
    }
    return -1;
}

TEST_F(RoomService, AShardAskedForRealtimePriorityRunsAtItWhereTheSystemAllowsAndServesEitherWay) {
    // Whether this process may take realtime priority at all (root or an rtprio limit may).
    bool allowed = false;
    std::thread probe([&] {
        sched_param p{};
        p.sched_priority = 1;
        allowed = pthread_setschedparam(pthread_self(), SCHED_FIFO, &p) == 0;
    });
    probe.join();

    RoomServer::Options o = Quick();
    o.realtimePriority = 1;
    o.shard = 7;
    Start(o);
    EXPECT_EQ(server->RealtimeGranted(), allowed);
    EXPECT_EQ(PolicyOfThread("rooms-shard-7"), allowed ? SCHED_FIFO : SCHED_OTHER);
    auto a = SignedIn("PLAYER-A");
    auto b = SignedIn("PLAYER-B");
    Meet(*a, *b);
    b->Send(W::Instantiate{3, "Chara/kiko", {0, 0, 0}, {0, 0, 0}, 0});
    EXPECT_EQ(a->Expect<W::ObjectCreated>().ownerActor, 2);
    b->SendState(W::State{3, 7});
    EXPECT_EQ(a->Expect<W::StateUpdate>(), (W::StateUpdate{2, {3, 7}}));
}

TEST_F(RoomService, RefusedSignInsAndMalformedPacketsDropTheSenderNotTheServer) {
    Start(Quick());
    struct Case {
        const char* what;
        W::Hello hello;
        int32_t code;
    };
    const std::vector<Case> refused{
        {"a forged token",
         {"1", "PLAYER-A", RoomToken("PLAYER-A", "", "another-secret-0123456789abcdef")},
         RoomServer::refusedToken},
        {"another player's token", {"1", "PLAYER-A", RoomToken("PLAYER-B")}, RoomServer::refusedToken},
        {"an expired token",
         {"1", "PLAYER-A", RoomToken("PLAYER-A", "", kRoomSecret, -200)},
         RoomServer::refusedToken},
        {"another service's token",
         {"1", "PLAYER-A", RoomToken("PLAYER-A", "", kRoomSecret, 120, "lobby")},
         RoomServer::refusedToken},
        {"another game version", {"2", "PLAYER-A", RoomToken("PLAYER-A")}, RoomServer::refusedVersion},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        RoomClient x(server->Address());
        ASSERT_TRUE(x.Connected());
        x.link.SignIn(c.hello);
        EXPECT_EQ(x.Expect<W::Refused>().code, c.code);
        const auto gone = x.Gone();
        ASSERT_TRUE(gone);
        EXPECT_EQ(gone->cause, Cause::ClosedByServer);
        EXPECT_EQ(gone->code, W::CloseCode::SignInRefused);
    }
    {
        RawRoomClient garbage(server->Port());
        garbage.SendRaw({1, 250, 7, 7});  // an unknown kind
        EXPECT_TRUE(garbage.Disconnected());
    }
    {
        RoomClient early(server->Address());
        early.Send(W::JoinRandom{});  // before signing in
        EXPECT_EQ(early.Gone()->code, W::CloseCode::BadPacket);
    }
    {
        RoomClient silent(server->Address());  // never signs in: gone after the sign-in time
        const auto gone = silent.Gone();
        ASSERT_TRUE(gone);
        EXPECT_EQ(gone->code, W::CloseCode::NoSignIn);
    }
    EXPECT_EQ(Drops(W::CloseCode::SignInRefused), refused.size());
    EXPECT_EQ(Drops(W::CloseCode::BadPacket), 2u);
    EXPECT_EQ(Drops(W::CloseCode::NoSignIn), 1u);
    // Still serving.
    EXPECT_TRUE(SignedIn("PLAYER-C")->link.IsSignedIn());
}

TEST_F(RoomService, AnOversizedCallDropsOnlyItsSenderAndTheServerServesOn) {
    Start(Quick());
    // The largest call a client may send goes round, relayed with its sender, to the caller too.
    auto a = SignedIn("PLAYER-A");
    a->Send(W::CreateRoom{2, true, true});
    a->Expect<W::Joined>();
    const W::Rpc largest = RpcOfEncodedSize(W::maxClientPacketBytes);
    ASSERT_TRUE(a->Send(largest));
    EXPECT_EQ(a->Expect<W::RpcCall>().call, largest);
    // One that long plus the relay's envelope is the client's own to refuse...
    EXPECT_THROW(a->Send(RpcOfEncodedSize(W::maxClientPacketBytes + W::relayEnvelopeBytes)), ProtocolError);

    // ...and a client of its own making that sends it anyway, alone in its room, is dropped.
    RawRoomClient raw(server->Port());
    raw.SendRaw(W::Encode(W::Hello{"1", "PLAYER-B", RoomToken("PLAYER-B")}));
    raw.SendRaw(W::Encode(W::CreateRoom{2, true, true}));
    raw.SendRaw(StretchedCall(RpcOfEncodedSize(W::maxClientPacketBytes), W::relayEnvelopeBytes));
    EXPECT_TRUE(raw.Disconnected());
    EXPECT_EQ(Drops(W::CloseCode::BadPacket), 1u);
    // Only it: the first player still plays, and another one still signs in.
    a->Send(W::Rpc{0, 1, "SendSong", W::Target::AllViaServer, {int32_t{2}}});
    EXPECT_EQ(a->Expect<W::RpcCall>().call.method, "SendSong");
    EXPECT_TRUE(SignedIn("PLAYER-C")->link.IsSignedIn());
}

TEST_F(RoomService, APacketPastTheWireLimitIsNotReassembled) {
    Start(Quick());
    RawRoomClient raw(server->Port());
    raw.SendRaw(W::Encode(W::Hello{"1", "PLAYER-A", RoomToken("PLAYER-A")}));
    // Four times the limit, in fragments: ENet drops them before building the packet, so the
    // server never holds it and never gets to read it (it would drop it as a bad packet).
    raw.SendRaw(std::vector<uint8_t>(4 * W::maxPacketBytes, 1));
    const auto got = raw.Drain(1500ms);
    ASSERT_FALSE(got.empty());
    EXPECT_TRUE(std::holds_alternative<W::Welcome>(got.front()));
    for (const auto& m : got) EXPECT_FALSE(std::holds_alternative<W::Refused>(m)) << "the packet was read";
    EXPECT_EQ(Drops(W::CloseCode::BadPacket), 0u);
    EXPECT_TRUE(SignedIn("PLAYER-B")->link.IsSignedIn());
}

// What the server's ENet hosts hold of unread packets, once its count has been taken after now.
uint64_t WaitingBytesAfterATick(const RoomServer& server) {
    std::this_thread::sleep_for(300ms);  // the count is taken every 100 ms
    return server.Metrics().waitingBytes.load();
}

TEST_F(RoomService, PacketsThatAreNeverFinishedHoldOnlyAFewPacketsWorthAndNothingBeforeSigningIn) {
    auto o = Quick();
    // A thousand fragments at once is past a client's datagrams (tested on its own): here what
    // ENet itself holds is at stake.
    o.maxDatagramsPerClient = 100000;
    Start(o);
    constexpr int kPackets = 1000;  // 16 MiB unfinished, were ENet to hold them all
    const uint64_t bound = RoomServer::Options{}.maxWaitingBytes + W::maxPacketBytes;

    // A signed-in client may send a long message in fragments; never finishing them holds a
    // few packets' worth, not 16 MiB, and the client plays on.
    auto player = std::make_unique<RawRoomClient>(server->Port());
    player->SendRaw(W::Encode(W::Hello{"1", "PLAYER-A", RoomToken("PLAYER-A")}));
    player->SendRaw(W::Encode(W::CreateRoom{2, true, true}));
    ASSERT_FALSE(player->Drain(300ms).empty());  // signed in and in a room
    player->SendFirstFragments(kPackets);
    // Until the server's count stops growing: it has read all it will.
    uint64_t held = 0, last = 1;
    for (int i = 0; i < 20 && held != last; ++i) {
        last = held;
        held = WaitingBytesAfterATick(*server);
    }
    EXPECT_GT(held, 0u);
    EXPECT_LE(held, bound);
    EXPECT_TRUE(player->connected);

    // Before a sign-in nothing longer than a Hello is due: such a client is cut off at once.
    RawRoomClient stranger(server->Port());
    stranger.SendFirstFragments(kPackets);
    EXPECT_TRUE(stranger.Disconnected(3000ms));
    EXPECT_EQ(stranger.closeCode, static_cast<uint32_t>(W::CloseCode::BadPacket));
    EXPECT_EQ(Drops(W::CloseCode::BadPacket), 1u);

    // And what a client held goes with it.
    player.reset();
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (server->Metrics().clients.load() != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(WaitingBytesAfterATick(*server), 0u);
    EXPECT_TRUE(SignedIn("PLAYER-B")->link.IsSignedIn());
}

TEST_F(RoomService, SilentConnectionsOfOneAddressHoldFewPlacesAndOnlyUntilTheirHelloIsDue) {
    auto o = Quick();
    o.maxClients = 20;
    o.maxPendingPerAddress = 4;
    o.helloTimeoutMs = 1500;
    o.signInSeconds = 60;  // the Hello's deadline, not this one, ends the silent ones
    Start(o);
    // As many silent peers from one address as the server has places.
    std::vector<std::unique_ptr<RawRoomClient>> silent;
    for (size_t i = 0; i < o.maxClients; ++i)
        silent.push_back(std::make_unique<RawRoomClient>(server->Port(), "127.0.0.2", 1000ms));
    size_t refused = 0;
    for (auto& c : silent)
        if (c->Disconnected(200ms)) {
            EXPECT_EQ(c->closeCode, static_cast<uint32_t>(W::CloseCode::Busy));
            ++refused;
        }
    EXPECT_EQ(refused, o.maxClients - o.maxPendingPerAddress);
    EXPECT_EQ(Drops(W::CloseCode::Busy), refused);

    // A player from elsewhere still finds a place and signs in.
    auto a = SignedIn("PLAYER-A");
    EXPECT_TRUE(a->link.IsSignedIn());

    // The ones let in are gone once their Hello is due, long before the sign-in deadline.
    size_t late = 0;
    for (auto& c : silent)
        if (c->connected && c->Disconnected(5000ms)) {
            EXPECT_EQ(c->closeCode, static_cast<uint32_t>(W::CloseCode::NoSignIn));
            ++late;
        }
    EXPECT_EQ(late, o.maxPendingPerAddress);
    EXPECT_EQ(Drops(W::CloseCode::NoSignIn), o.maxPendingPerAddress);
    // Their address is free again.
    RawRoomClient again(server->Port(), "127.0.0.2");
    again.SendRaw(W::Encode(W::Hello{"1", "PLAYER-B", RoomToken("PLAYER-B")}));
    const auto got = again.Drain(1000ms);
    ASSERT_FALSE(got.empty());
    EXPECT_TRUE(std::holds_alternative<W::Welcome>(got.front()));
}

// Plain datagrams from `local` to the server's port, as fast as the socket takes them.
void Flood(const char* local, int port, int count) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    inet_pton(AF_INET, local, &from.sin_addr);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&from), sizeof from), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    const std::vector<uint8_t> junk(200, 0x5a);
    for (int i = 0; i < count; ++i)
        sendto(fd, junk.data(), junk.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    close(fd);
}

TEST_F(RoomService, AFloodFromOneAddressIsBannedUnreadWhileAPairPlaysOn) {
    auto o = Quick();
    o.maxDatagramsPerAddress = 300;
    o.banMs = 1500;
    Start(o);
    auto a = SignedIn("PLAYER-A");
    auto b = SignedIn("PLAYER-B");
    Meet(*a, *b);
    // A thousand datagrams at once: past the allowance the address is banned.
    Flood("127.0.0.3", server->Port(), 1000);
    const auto until = std::chrono::steady_clock::now() + 2s;
    while (server->Metrics().bannedAddresses.load() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(5ms);
    EXPECT_EQ(server->Metrics().bannedAddresses.load(), 1u);
    a->Idle(100ms);
    const uint64_t dropped = server->Metrics().datagramsDropped.load();
    EXPECT_GT(dropped, 0u);  // the one past the allowance; the kernel took the rest
    // While banned the kernel takes nothing of it: the host does not even see it.
    Flood("127.0.0.3", server->Port(), 1000);
    a->Send(W::Rpc{0, 1, "SendSong", W::Target::AllViaServer, {int32_t{2}}});
    EXPECT_EQ(b->Expect<W::RpcCall>().call.method, "SendSong");
    EXPECT_EQ(server->Metrics().datagramsDropped.load(), dropped);
    EXPECT_FALSE(a->Gone(1ms));
    EXPECT_FALSE(b->Gone(1ms));
    // The ban ends, and a player from that address signs in.
    while (server->Metrics().bannedAddresses.load() != 0 && std::chrono::steady_clock::now() < until + 3s)
        std::this_thread::sleep_for(20ms);
    EXPECT_EQ(server->Metrics().bannedAddresses.load(), 0u);
    RoomLink::Options there;
    there.localAddress = "127.0.0.3";
    EXPECT_TRUE(SignedIn("PLAYER-C", "", there)->link.IsSignedIn());
}

TEST_F(RoomService, AnAddressRefusedOverAndOverIsNotAnsweredForAWhileAndOthersAre) {
    auto o = Quick();
    o.maxRefusalsPerAddress = 3;
    Start(o);
    // Three refused sign-ins use up its refusals (a token of another service).
    for (int i = 0; i < 3; ++i) {
        RawRoomClient c(server->Port(), "127.0.0.4");
        ASSERT_TRUE(c.connected) << i;
        c.SendRaw(
            W::Encode(W::Hello{"1", "PLAYER-A", RoomToken("PLAYER-A", "", kRoomSecret, 120, "another-app")}));
        EXPECT_TRUE(c.Disconnected(2000ms)) << i;
    }
    EXPECT_EQ(Drops(W::CloseCode::SignInRefused), 3u);
    // The next connection of that address is not answered at all...
    RawRoomClient unanswered(server->Port(), "127.0.0.4", 300ms);
    EXPECT_FALSE(unanswered.connected);
    EXPECT_GT(server->Metrics().connectsIgnored.load(), 0u);
    EXPECT_EQ(server->Metrics().clients.load(), 0u);
    // ...while another address signs in...
    EXPECT_TRUE(SignedIn("PLAYER-B")->link.IsSignedIn());
    // ...and once its refusals are back (one a third of a second), so does a player of it.
    std::this_thread::sleep_for(500ms);
    RoomLink::Options there;
    there.localAddress = "127.0.0.4";
    EXPECT_TRUE(SignedIn("PLAYER-C", "", there)->link.IsSignedIn());
}

TEST_F(RoomService, ASignedInClientPastItsDatagramsIsDroppedAndItsRoomPlaysOn) {
    auto o = Quick();
    o.maxDatagramsPerClient = 100;
    Start(o);
    auto a = SignedIn("PLAYER-A");
    auto b = SignedIn("PLAYER-B");
    Meet(*a, *b);
    // A signed-in client that sends first fragments faster than any message needs.
    RawRoomClient flooder(server->Port());
    flooder.SendRaw(W::Encode(W::Hello{"1", "PLAYER-C", RoomToken("PLAYER-C")}));
    ASSERT_FALSE(flooder.Drain(300ms).empty());
    flooder.SendFirstFragments(50);  // within its allowance: it stays
    EXPECT_FALSE(flooder.Disconnected(300ms));
    flooder.SendFirstFragments(300);
    EXPECT_TRUE(flooder.Disconnected(3000ms));
    EXPECT_EQ(flooder.closeCode, static_cast<uint32_t>(W::CloseCode::RateLimit));
    EXPECT_EQ(Drops(W::CloseCode::RateLimit), 1u);
    a->Send(W::Rpc{0, 1, "SendSong", W::Target::AllViaServer, {int32_t{2}}});
    EXPECT_EQ(b->Expect<W::RpcCall>().call.method, "SendSong");
}

TEST_F(RoomService, AClientPastTheMessageRateIsDropped) {
    auto o = Quick();
    o.maxMessagesPerSecond = 20;
    Start(o);
    auto a = SignedIn("PLAYER-A");
    auto b = SignedIn("PLAYER-B");
    Meet(*a, *b);
    // Within the rate, in bursts a second apart: served (the master re-closing its room is
    // answered with nothing, so only a drop would show).
    for (int burst = 0; burst < 2; ++burst) {
        for (int i = 0; i < 15; ++i) ASSERT_TRUE(a->Send(W::SetRoomOpen{false}));
        a->Idle(1000ms);
    }
    EXPECT_FALSE(a->Gone(1ms));
    EXPECT_EQ(Drops(W::CloseCode::RateLimit), 0u);
    // Past it: dropped, told why; the other player sees it leave.
    for (int i = 0; i < 40; ++i) a->Send(W::SetRoomOpen{false});
    EXPECT_EQ(a->WaitFor<W::Refused>()->code, RoomServer::refusedRate);
    const auto gone = a->Gone();
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->code, W::CloseCode::RateLimit);
    EXPECT_EQ(b->Expect<W::PlayerLeft>().player.actorNumber, 1);
    EXPECT_EQ(Drops(W::CloseCode::RateLimit), 1u);
}

TEST_F(RoomService, ASecondSignInOfAPlayerReplacesTheFirst) {
    Start(Quick());
    auto ghost = SignedIn("PLAYER-A");
    ghost->Send(W::CreateRoom{2, true, true});
    ghost->Expect<W::Joined>();
    // The same player again (a restarted game): the old connection goes, and with it its room,
    // so the player can never be matched with its own ghost.
    auto again = SignedIn("PLAYER-A");
    EXPECT_EQ(ghost->WaitFor<W::Refused>()->code, RoomServer::replaced);
    EXPECT_EQ(ghost->Gone()->code, W::CloseCode::Replaced);
    again->Send(W::JoinRandom{});
    EXPECT_EQ(again->Expect<W::JoinRandomFailed>().code, RoomHall::noMatchFound);
    EXPECT_EQ(Drops(W::CloseCode::Replaced), 1u);
}

TEST_F(RoomService, ASignInWaitsForItsConfirmationAndAnEndFromAnotherServerNamesItsPlayer) {
    auto o = Quick();
    std::mutex mutex;
    std::map<std::string, uint32_t> connectionOf;
    // What the directory of sessions answers: here, that one player's token was spent elsewhere.
    o.confirmSignIn = [&](const std::string& player, const std::string& nonce, int64_t expiresAt,
                          uint32_t connection) {
        EXPECT_FALSE(nonce.empty());
        EXPECT_GT(expiresAt, 0);
        {
            std::lock_guard lock(mutex);
            connectionOf[player] = connection;
        }
        server->Confirm(connection, player == "PLAYER-SPENT");
    };
    Start(o);
    auto a = SignedIn("PLAYER-A");
    uint32_t connection = 0;
    {
        std::lock_guard lock(mutex);
        ASSERT_EQ(connectionOf.count("PLAYER-A"), 1u);
        connection = connectionOf["PLAYER-A"];
    }
    RoomClient spent(server->Address());
    spent.link.SignIn(W::Hello{"1", "PLAYER-SPENT", RoomToken("PLAYER-SPENT")});
    EXPECT_EQ(spent.Expect<W::Refused>().code, RoomServer::refusedReused);
    EXPECT_EQ(spent.Gone()->code, W::CloseCode::TokenReused);

    // A record from before this server started again names this number for another player.
    server->Evict(connection, "PLAYER-B");
    EXPECT_FALSE(a->Gone(300ms));
    server->Evict(connection, "PLAYER-A");
    EXPECT_EQ(a->WaitFor<W::Refused>()->code, RoomServer::replaced);
    EXPECT_EQ(a->Gone()->code, W::CloseCode::Replaced);
}

TEST_F(RoomService, ATokenSignsInOnceAndItsReplayNeitherSignsInNorTakesThePlayersPlace) {
    Start(Quick());
    const std::string token = RoomToken("PLAYER-A");
    auto a = std::make_unique<RoomClient>(server->Address());
    ASSERT_TRUE(a->SignIn("PLAYER-A", token));
    a->Send(W::CreateRoom{2, true, true});
    a->Expect<W::Joined>();

    // Replayed while its player plays (read on the way): refused, and the player plays on.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "while the player is signed in" : "after the player left");
        RoomClient replay(server->Address());
        replay.link.SignIn(W::Hello{"1", "PLAYER-A", token});
        EXPECT_EQ(replay.Expect<W::Refused>().code, RoomServer::refusedReused);
        const auto gone = replay.Gone();
        ASSERT_TRUE(gone);
        EXPECT_EQ(gone->code, W::CloseCode::TokenReused);
        EXPECT_NE(gone->reason.find("signed in already"), std::string::npos) << gone->reason;
        if (round == 0) {
            EXPECT_FALSE(a->Gone(1ms));
            a->Send(W::Rpc{0, 1, "SendSong", W::Target::AllViaServer, {int32_t{2}}});
            EXPECT_EQ(a->Expect<W::RpcCall>().call.method, "SendSong");
            a.reset();  // the player leaves; the token stays spent
        }
    }
    EXPECT_EQ(Drops(W::CloseCode::TokenReused), 2u);
    EXPECT_EQ(Drops(W::CloseCode::Replaced), 0u);
    // A new token of the same player signs in.
    EXPECT_TRUE(SignedIn("PLAYER-A")->link.IsSignedIn());
}

TEST(PlayerSessions, ANonceIsRememberedUntilItsTokenExpiresAndOnlyForItsPlayer) {
    PlayerSessions sessions;
    EXPECT_TRUE(sessions.UseToken("A", "n1", 200, 100));
    EXPECT_FALSE(sessions.UseToken("A", "n1", 200, 150));
    EXPECT_TRUE(sessions.UseToken("B", "n1", 200, 150));  // another player's token
    EXPECT_TRUE(sessions.UseToken("A", "n2", 300, 150));
    EXPECT_EQ(sessions.RememberedTokens(), 3u);
    // Past its expiry the token no longer signs in anyway; its nonce is let go.
    EXPECT_TRUE(sessions.UseToken("C", "n3", 400, 250));
    EXPECT_EQ(sessions.RememberedTokens(), 2u);
}

TEST(RoomShards, OnePlayerHasOneSessionOverEveryShardOfTheProcessAndATokenSignsInOnceOnAny) {
    spdlog::set_level(spdlog::level::warn);
    RoomShards::Options o;
    o.server.applicationId = kRoomApp;
    o.server.secret = kRoomSecret;
    o.server.signInSeconds = 1;
    o.shards = 2;
    RoomShards shards(o);
    shards.Start();
    // The player on shard 0, in a room.
    RoomClient ghost(shards.Address(0));
    const std::string token = RoomToken("PLAYER-A");
    ASSERT_TRUE(ghost.SignIn("PLAYER-A", token));
    ghost.Send(W::CreateRoom{2, true, true});
    ghost.Expect<W::Joined>();
    // Its token again, on shard 1: spent there too.
    RoomClient replay(shards.Address(1));
    replay.link.SignIn(W::Hello{"1", "PLAYER-A", token});
    EXPECT_EQ(replay.Expect<W::Refused>().code, RoomServer::refusedReused);
    EXPECT_FALSE(ghost.Gone(1ms));
    // The same player signs in on shard 1 with a new token: the older session ends, with its room.
    RoomClient again(shards.Address(1));
    ASSERT_TRUE(again.SignIn("PLAYER-A", RoomToken("PLAYER-A")));
    EXPECT_EQ(ghost.WaitFor<W::Refused>()->code, RoomServer::replaced);
    const auto gone = ghost.Gone();
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->code, W::CloseCode::Replaced);
    EXPECT_EQ(shards.Shard(0).Metrics().Drops(W::CloseCode::Replaced), 1u);
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (shards.Shard(0).Metrics().rooms.load() != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(shards.Shard(0).Metrics().rooms.load(), 0u);
    // The newer session is the one that stays.
    again.Send(W::CreateRoom{2, true, true});
    EXPECT_EQ(again.Expect<W::Joined>().localActor, 1);
    EXPECT_FALSE(again.Gone(200ms));
}

TEST_F(RoomService, TwoHundredPairsWhoAskToJoinOrCreateAtTheSameInstantAllMeet) {
    Start(Quick());
    constexpr size_t kPairs = 200;
    std::vector<std::unique_ptr<RoomClient>> players;
    for (size_t i = 0; i < 2 * kPairs; ++i) players.push_back(SignedIn(fmt::format("PLAYER-{}", i)));
    // Both halves of every pair at once: one after the other with nothing between, as fast as
    // the links send.
    for (auto& p : players) ASSERT_TRUE(p->Send(W::JoinOrCreate{2, true, true}));

    // Each is in a room of two: joined one with a player there, or made one and saw the other arrive.
    std::vector<std::string> roomOf(players.size());
    std::vector<bool> met(players.size(), false);
    size_t meetings = 0;
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (meetings < players.size() && std::chrono::steady_clock::now() < until) {
        for (size_t i = 0; i < players.size(); ++i) {
            players[i]->Poll();
            while (auto m = players[i]->Next(0ms)) {
                if (const auto* joined = std::get_if<W::Joined>(&*m)) {
                    roomOf[i] = joined->roomName;
                    if (joined->players.size() == 2 && !met[i]) met[i] = true, ++meetings;
                } else if (std::holds_alternative<W::PlayerEntered>(*m) && !met[i]) {
                    met[i] = true, ++meetings;
                }
            }
        }
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(meetings, players.size()) << "players left waiting alone in a room of their own";
    std::map<std::string, int> sizes;
    for (const auto& room : roomOf) ++sizes[room];
    EXPECT_EQ(sizes.size(), kPairs);
    for (const auto& [room, n] : sizes) EXPECT_EQ(n, 2) << room;
}

// A server and a player through a fault proxy, both sides with a peer timeout of 2 s.
class RoomServiceBehindAProxy : public RoomService {
protected:
    void SetUp() override {
        RoomService::SetUp();
        auto o = Quick();
        o.peerTimeoutMs = 2000;
        Start(o);
        proxy = std::make_unique<UdpFaultProxy>("127.0.0.1", server->Port());
        RoomLink::Options link;
        link.peerTimeoutMs = 2000;
        a = SignedIn("PLAYER-A", proxy->Address(), link);
    }
    std::unique_ptr<UdpFaultProxy> proxy;
    std::unique_ptr<RoomClient> a;
};

TEST_F(RoomServiceBehindAProxy, ASilentPlayerLeavesTheRoomAtThePeerTimeout) {
    auto b = SignedIn("PLAYER-B");
    Meet(*a, *b);
    proxy->Cut();
    // The other player is told within the timeout and a little; ENet alone takes up to 30 s.
    const auto left = b->WaitFor<W::PlayerLeft>(3000ms);
    ASSERT_TRUE(left) << "no \"player left\" within 3 s";
    EXPECT_EQ(left->player.actorNumber, 1);
    // The silent side finds out too, by its own timeout.
    const auto gone = a->Gone(3000ms);
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->cause, Cause::TimedOut);
    EXPECT_EQ(Drops(W::CloseCode::None), 1u);
}

TEST_F(RoomServiceBehindAProxy, ACutWhileWaitingForAnOpponentTakesTheRoomAway) {
    a->Send(W::CreateRoom{2, true, true});
    a->Expect<W::Joined>();
    proxy->Cut();
    const auto gone = a->Gone(3000ms);
    ASSERT_TRUE(gone) << "the cut was not noticed within the timeout";
    EXPECT_EQ(gone->cause, Cause::TimedOut);
    // The server has let the room go with its player: nobody is matched with a player who is gone.
    auto b = SignedIn("PLAYER-B");
    b->Idle(1000ms);
    b->Send(W::JoinRandom{});
    EXPECT_EQ(b->Expect<W::JoinRandomFailed>().code, RoomHall::noMatchFound);
}

TEST_F(RoomService, CallsArriveWholeAndInOrderThroughALossyLink) {
    Start(Quick());
    UdpFaultProxy proxy("127.0.0.1", server->Port(), 7);
    auto a = SignedIn("PLAYER-A", proxy.Address());
    auto b = SignedIn("PLAYER-B");
    Meet(*a, *b);
    proxy.SetLoss(0.05, 0.05);
    for (int32_t i = 0; i < 40; ++i) ASSERT_TRUE(a->Send(W::Rpc{0, 1, "SendUserData", W::Target::All, {i}}));
    // Both sides keep serving (the sender resends what was lost) until everything is across.
    std::vector<int32_t> got;
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (got.size() < 40 && std::chrono::steady_clock::now() < until) {
        a->Idle(2ms);
        if (auto m = b->Next(2ms); m && std::holds_alternative<W::RpcCall>(*m))
            got.push_back(std::get<int32_t>(std::get<W::RpcCall>(*m).call.args.at(0)));
    }
    std::vector<int32_t> sent(40);
    for (int32_t i = 0; i < 40; ++i) sent[i] = i;
    EXPECT_EQ(got, sent);
    EXPECT_GT(proxy.Dropped(), 0u);
    EXPECT_FALSE(a->Gone(1ms));
}

}  // namespace
}  // namespace bs::test
