#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "services/host/ServiceHost.h"
#include "services/rooms/RoomDirectory.h"
#include "services/rooms/RoomHall.h"
#include "services/rooms/RoomServer.h"
#include "tests/services/support/BackendFixture.h"
#include "tests/services/support/RoomTestClient.h"
#include "tests/support/RedisServer.h"
#include "tests/support/ServerProcess.h"

namespace bs::test {
namespace {

using W = RoomWire;
using namespace std::chrono_literals;

constexpr int kHeartbeatMs = 200;

// A room server of its own process, two shards, in the directory; its shards' addresses and
// its HTTP port's address are filled in.
std::unique_ptr<ServerProcess> StartRoomServer(const std::string& redis, std::set<std::string>& shards,
                                               std::string* http = nullptr) {
    auto p = std::make_unique<ServerProcess>(std::vector<std::string>{
        "rooms", "--rooms-port", "0", "--rooms-http-port", "0", "--rooms-shards", "2", "--rooms-directory",
        redis, "--rooms-directory-heartbeat-ms", std::to_string(kHeartbeatMs), "--rooms-peer-timeout-ms",
        "3000", "--realtime-token-secret", kRoomSecret, "--realtime-app-id", kRoomApp, "--log-level",
        "warn"});
    const std::string line = p->ReadListeningLine();
    const std::string list = ServerProcess::Address(line, "rooms-shards");
    if (http) *http = ServerProcess::Address(line, "rooms-http");
    EXPECT_FALSE(list.empty()) << line;
    for (size_t at = 0; at < list.size();) {
        const auto comma = list.find(',', at);
        shards.insert(list.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        at = comma == std::string::npos ? list.size() : comma + 1;
    }
    return p;
}

// One player: signed in to the backend, placed by its token, connected where it was placed.
struct Player {
    std::string id, address;
    std::unique_ptr<RoomClient> room;
};

class RoomCluster : public ::testing::Test {
protected:
    void SetUp() override {
        if (!RedisServer::Installed())
            GTEST_SKIP() << "redis-server is not installed (scripts/deps installs it)";
        spdlog::set_level(spdlog::level::err);
        redis = std::make_unique<RedisServer>();
        ServerSettings s =
            ServerSettings::LocalDev(dir.path.string(), WriteTestContent(dir.path / "content"));
        s.realtimeSecret = kRoomSecret;
        s.realtimeAppId = kRoomApp;
        s.roomsDirectory = redis->Address();
        backend = std::make_unique<ServiceHost>(s, ServiceHost::Roles{true, false, false});
        backend->Start();
        api = std::make_unique<Api>(backend->BackendUrl());
    }

    // Waits until the directory lists `count` room servers.
    void AwaitServers(size_t count) {
        RoomDirectory::Options o;
        o.address = redis->Address();
        RoomDirectory d(o);
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (d.Servers().size() != count && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(20ms);
        ASSERT_EQ(d.Servers().size(), count);
    }

    // The matchmaking road of the game: token (with its placement), connect, join a random
    // room or create one for two. Every other client is served meanwhile, so none looks silent.
    Player& Match(const std::string& name) {
        Player p;
        auto login =
            api->Post("/v1/login/custom", {{"customId", "cluster-install-" + name}, {"createAccount", true}});
        EXPECT_EQ(login.status, 200) << login.body.dump();
        p.id = login.body.value("playerId", "");
        auto token = api->Post("/v1/realtime/token", {{"applicationId", kRoomApp}},
                               login.body.value("sessionTicket", ""));
        EXPECT_EQ(token.status, 200) << token.body.dump();
        p.address = token.body.value("roomAddress", "");
        EXPECT_FALSE(p.address.empty()) << token.body.dump();
        p.room = std::make_unique<RoomClient>(
            p.address,
            RoomLink::Options{.connectTimeoutMs = 5000, .peerTimeoutMs = 2000, .localAddress = ""});
        EXPECT_TRUE(p.room->SignIn(p.id, token.body.value("token", ""))) << name << " at " << p.address;
        p.room->Send(W::JoinOrCreate{2, true, true});
        auto m = p.room->Next();
        EXPECT_TRUE(m && std::holds_alternative<W::Joined>(*m)) << name;
        players.push_back(std::move(p));
        ServeAll();
        return players.back();
    }
    void ServeAll() {
        for (auto& p : players)
            if (p.room) p.room->Idle(1ms);
    }
    // Serves every player until `done` holds: however long the machine takes, no link looks
    // silent meanwhile. The bound only catches a hang.
    template <class F>
    bool ServeUntil(F done, std::chrono::seconds bound = 60s) {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!done() && std::chrono::steady_clock::now() < until) ServeAll();
        return done();
    }

    TempDir dir;
    std::unique_ptr<RedisServer> redis;
    std::unique_ptr<ServiceHost> backend;
    std::unique_ptr<Api> api;
    std::deque<Player> players;  // references stay valid as players join
};

TEST_F(RoomCluster, FortyPlayersMeetOverTwoServersAndAKilledServerEndsOnlyItsOwnRooms) {
    std::set<std::string> shardsA, shardsB;
    auto serverA = StartRoomServer(redis->Address(), shardsA);
    auto serverB = StartRoomServer(redis->Address(), shardsB);
    AwaitServers(2);

    for (int i = 0; i < 20; ++i) {
        Player& first = Match("p" + std::to_string(i) + "-first");
        Player& second = Match("p" + std::to_string(i) + "-second");
        ASSERT_EQ(first.address, second.address) << "pair " << i << " was split";
    }
    std::map<std::string, int> perShard;
    for (auto& p : players) ++perShard[p.address];
    int onA = 0, onB = 0;
    for (auto& [address, n] : perShard) (shardsA.count(address) ? onA : onB) += n;
    EXPECT_GT(onA, 0);
    EXPECT_GT(onB, 0);
    EXPECT_EQ(perShard.size(), 4u) << "every shard of both servers takes rooms";

    // The matches run: each player streams its score, and the other one sees it.
    for (auto& p : players) {
        W::Instantiate dancer;
        dancer.objectId = 1;
        dancer.templateName = "Chara/a";
        p.room->Send(dancer);
    }
    // The state channel is unreliable, as the game's stream is: a score goes out again every
    // 100 ms, as the game's 10 Hz stream would send it, until every player has seen its
    // partner's. Every player is served all the while, so no link falls silent.
    auto playRound = [&](int32_t score, const std::vector<Player*>& who) {
        std::map<Player*, bool> seen;
        const auto until = std::chrono::steady_clock::now() + 10s;
        auto resendAt = std::chrono::steady_clock::now();
        while (seen.size() < who.size() && std::chrono::steady_clock::now() < until) {
            if (std::chrono::steady_clock::now() >= resendAt) {
                for (Player* p : who) p->room->SendState(W::State{1, score});
                resendAt = std::chrono::steady_clock::now() + 100ms;
            }
            for (Player* p : who) {
                auto m = p->room->Next(1ms);
                if (m && std::holds_alternative<W::StateUpdate>(*m) &&
                    std::get<W::StateUpdate>(*m).state.value == score)
                    seen[p] = true;
            }
        }
        return seen.size();
    };
    std::vector<Player*> all, ofA, ofB;
    for (auto& p : players) {
        all.push_back(&p);
        (shardsA.count(p.address) ? ofA : ofB).push_back(&p);
    }
    EXPECT_EQ(playRound(1000, all), all.size());

    // Mid-match, server A dies: its players lose their link, B's play on.
    serverA->Kill(SIGKILL);
    auto allGone = [&] {
        for (Player* p : ofA)
            if (!p->room->Gone(1ms)) return false;
        return true;
    };
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!allGone() && std::chrono::steady_clock::now() < until) ServeAll();  // B's players stay served
    for (Player* p : ofA) {
        auto gone = p->room->Gone(1ms);
        ASSERT_TRUE(gone) << p->address;
        EXPECT_EQ(gone->cause, RoomLink::Disconnection::Cause::TimedOut);
    }
    for (Player* p : ofB)
        EXPECT_FALSE(p->room->Gone(1ms)) << "a player on the surviving server lost its link";
    EXPECT_EQ(playRound(2000, ofB), ofB.size());
    for (Player* p : ofB) p->room->Send(W::Leave{});
    std::set<Player*> left;
    const auto leaveUntil = std::chrono::steady_clock::now() + 10s;
    while (left.size() < ofB.size() && std::chrono::steady_clock::now() < leaveUntil)
        for (Player* p : ofB) {
            auto m = p->room->Next(1ms);
            if (m && std::holds_alternative<W::LeftRoom>(*m)) left.insert(p);
        }
    EXPECT_EQ(left.size(), ofB.size()) << "a match on B could not end";

    // A's entry expires within its heartbeats; new pairs all go to B.
    std::this_thread::sleep_for(std::chrono::milliseconds(kHeartbeatMs * 4));
    for (auto& p : players) p.room.reset();
    players.clear();
    for (int i = 0; i < 3; ++i) {
        Player& first = Match("late" + std::to_string(i) + "-first");
        Player& second = Match("late" + std::to_string(i) + "-second");
        EXPECT_EQ(first.address, second.address);
        EXPECT_TRUE(shardsB.count(first.address)) << first.address << " is not on the surviving server";
    }
}

TEST_F(RoomCluster, TheDrainCommandLetsTheMatchFinishSendsNoNewPlayerThereAndTheServerExits) {
    std::set<std::string> shards;
    std::string http;
    auto server = StartRoomServer(redis->Address(), shards, &http);
    AwaitServers(1);
    Player& a = Match("drain-a");
    Player& b = Match("drain-b");
    ASSERT_EQ(a.address, b.address);
    W::Instantiate dancer;
    dancer.objectId = 1;
    dancer.templateName = "Chara/a";
    a.room->Send(dancer);
    ASSERT_TRUE(b.room->WaitFor<W::ObjectCreated>());

    const std::string port = http.substr(http.rfind(':') + 1);
    ServerProcess drain({"rooms", "drain", "--rooms-http-port", port});
    RoomDirectory::Options o;
    o.address = redis->Address();
    RoomDirectory directory(o);
    // The players are served all the while (the drain command's start may take seconds on a
    // loaded machine): it is the drain that is waited for, not a time.
    ASSERT_TRUE(ServeUntil([&] {
        const auto servers = directory.Servers();
        return servers.size() == 1 && servers[0].draining;
    })) << "the directory never said the server drains";

    // No new match goes there, and the player is told so in words.
    auto login =
        api->Post("/v1/login/custom", {{"customId", "cluster-install-drain-late"}, {"createAccount", true}});
    auto token =
        api->Post("/v1/realtime/token", {{"applicationId", kRoomApp}}, login.body.value("sessionTicket", ""));
    EXPECT_EQ(token.status, 503) << token.body.dump();
    EXPECT_EQ(token.Code(), "NoRoomServer");
    EXPECT_NE(token.Report().find("No room server can take a match right now"), std::string::npos)
        << token.Report();

    ServeAll();
    // The running match plays to its end. The stream is unreliable: it is sent until one arrives.
    std::optional<W::StateUpdate> seen;
    ASSERT_TRUE(ServeUntil([&] {
        a.room->SendState(W::State{1, 4242});
        seen = b.room->WaitFor<W::StateUpdate>(50ms);
        return seen.has_value();
    })) << "the running match's state stream stopped";
    EXPECT_EQ(seen->state.value, 4242);
    a.room->Send(W::Leave{});
    b.room->Send(W::Leave{});
    EXPECT_TRUE(a.room->WaitFor<W::LeftRoom>());
    EXPECT_TRUE(b.room->WaitFor<W::LeftRoom>());

    EXPECT_EQ(server->Wait(), 0);  // it exits on its own once the match is over
    EXPECT_EQ(drain.Wait(), 0);
    EXPECT_TRUE(directory.Servers().empty());
}

TEST_F(RoomCluster, APlayerWhoSignsInOnAnotherServerEndsTheOlderSessionThereAndOnlyThat) {
    std::set<std::string> shardsA, shardsB;
    auto serverA = StartRoomServer(redis->Address(), shardsA);
    auto serverB = StartRoomServer(redis->Address(), shardsB);
    AwaitServers(2);
    auto signedIn = [](const std::string& address, const std::string& player) {
        auto c = std::make_unique<RoomClient>(
            address, RoomLink::Options{.connectTimeoutMs = 5000, .peerTimeoutMs = 3000, .localAddress = ""});
        EXPECT_TRUE(c->SignIn(player, RoomToken(player))) << player << " at " << address;
        return c;
    };
    const std::string onA = *shardsA.begin(), onB = *shardsB.rbegin();
    // One player in a room on A, and another player beside it on each server.
    auto older = signedIn(onA, "PLAYER-X");
    older->Send(W::CreateRoom{2, true, true});
    ASSERT_TRUE(older->WaitFor<W::Joined>());
    auto otherOnA = signedIn(onA, "PLAYER-Y");
    auto otherOnB = signedIn(onB, "PLAYER-Z");

    // The same player signs in on B (a game restarted and placed elsewhere): A ends the older
    // session, told why, and its room goes with it; the newer one plays.
    auto newer = signedIn(onB, "PLAYER-X");
    std::optional<W::Refused> told;
    ASSERT_TRUE(ServeUntil(
        [&] {
            if (!told) told = older->WaitFor<W::Refused>(5ms);
            newer->Idle(1ms);
            otherOnA->Idle(1ms);
            otherOnB->Idle(1ms);
            return told.has_value();
        },
        20s))
        << "the older session on the other server was not ended";
    EXPECT_EQ(told->code, RoomServer::replaced);
    const auto gone = older->Gone();
    ASSERT_TRUE(gone);
    EXPECT_EQ(gone->code, W::CloseCode::Replaced);
    otherOnA->Send(W::JoinRandom{});
    EXPECT_EQ(otherOnA->Expect<W::JoinRandomFailed>().code, RoomHall::noMatchFound) << "its room stayed";
    newer->Send(W::CreateRoom{2, true, true});
    EXPECT_TRUE(newer->WaitFor<W::Joined>());
    EXPECT_FALSE(otherOnA->Gone(1ms));
    EXPECT_FALSE(otherOnB->Gone(1ms));

    // And back on A: now B's session is the older one.
    auto third = signedIn(onA, "PLAYER-X");
    told.reset();
    ASSERT_TRUE(ServeUntil(
        [&] {
            if (!told) told = newer->WaitFor<W::Refused>(5ms);
            third->Idle(1ms);
            return told.has_value();
        },
        20s))
        << "the session on B was not ended";
    EXPECT_EQ(told->code, RoomServer::replaced);
    EXPECT_FALSE(third->Gone(300ms));
    EXPECT_FALSE(otherOnB->Gone(1ms));
}

TEST_F(RoomCluster, ATokenThatSignedInOnOneServerIsRefusedOnAnotherAndThePlayerPlaysOn) {
    std::set<std::string> shardsA, shardsB;
    auto serverA = StartRoomServer(redis->Address(), shardsA);
    auto serverB = StartRoomServer(redis->Address(), shardsB);
    AwaitServers(2);
    const RoomLink::Options link{.connectTimeoutMs = 5000, .peerTimeoutMs = 3000, .localAddress = ""};
    const std::string token = RoomToken("PLAYER-X");
    RoomClient player(*shardsA.begin(), link);
    ASSERT_TRUE(player.SignIn("PLAYER-X", token));
    player.Send(W::CreateRoom{2, true, true});
    ASSERT_TRUE(player.WaitFor<W::Joined>());

    // Read on the way and played on the other server: refused, and it takes nobody's place.
    RoomClient replay(*shardsB.rbegin(), link);
    replay.link.SignIn(W::Hello{"1", "PLAYER-X", token});
    std::optional<W::Refused> refused;
    ASSERT_TRUE(ServeUntil(
        [&] {
            if (!refused) refused = replay.WaitFor<W::Refused>(5ms);
            player.Idle(1ms);
            return refused.has_value();
        },
        20s));
    EXPECT_EQ(refused->code, RoomServer::refusedReused);
    EXPECT_EQ(replay.Gone()->code, W::CloseCode::TokenReused);
    EXPECT_FALSE(player.Gone(500ms)) << "the replay ended the player's session";
    player.Send(W::Rpc{0, 1, "SendSong", W::Target::AllViaServer, {int32_t{2}}});
    EXPECT_EQ(player.Expect<W::RpcCall>().call.method, "SendSong");
}

}  // namespace
}  // namespace bs::test
