/*
 * Checks how room servers announce themselves in a Redis directory and how matchmaking picks a
 * shard from it. The directory tests play both sides with two RoomDirectory objects that share
 * nothing but Redis: one registers servers, the other places players. The RoomShards tests start a
 * whole sharded server in the test process, play on it with real clients, and read the directory
 * to see what it published. Timings are short, so waits poll up to a bound, while checks that
 * something does not happen sleep a fixed time.
 */
#include <gtest/gtest.h>
#include <httplib.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "services/rooms/RoomDirectory.h"
#include "services/rooms/RoomHttp.h"
#include "services/rooms/RoomShards.h"
#include "tests/services/support/RoomTestClient.h"
#include "tests/support/RedisServer.h"

namespace bs::test {
namespace {

using W = RoomWire;
using namespace std::chrono_literals;

constexpr const char* kNoRedis = "redis-server is not installed (scripts/deps installs it)";
// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would end the helper and the test would run on without Redis.
#define REQUIRE_REDIS() \
    if (!RedisServer::Installed()) GTEST_SKIP() << kNoRedis

// Each shard's address is built from the server id and the shard number, so a test can work out
// the address a placement should carry. The player count applies to each shard: two shards with 4
// players make 8 on the server.
RoomDirectory::Server ServerOf(const std::string& id, int shards, int64_t players = 0,
                               bool draining = false) {
    RoomDirectory::Server s{id, draining, {}};
    for (int i = 0; i < shards; ++i)
        s.shards.push_back({i, "udp://" + id + "/" + std::to_string(i), players, 4000, 0});
    return s;
}

RoomDirectory::Options Redis(const std::string& address, std::chrono::milliseconds timeout = 500ms,
                             int64_t staleSeconds = 30) {
    RoomDirectory::Options o;
    o.address = address;
    o.timeout = timeout;
    o.staleSeconds = staleSeconds;
    return o;
}

// Joins server and shard, as in "a#0", so one comparison covers both halves of a placement.
std::string Where(const RoomDirectory::Placement& p) {
    return p.serverId + "#" + std::to_string(p.shard);
}

TEST(RoomDirectory, PairsMeetOnOneShardPairsSpreadByHeadroomAndDrainingOrDeadServersGetNone) {
    REQUIRE_REDIS();
    RedisServer redis;
    RoomDirectory servers(Redis(redis.Address()));
    RoomDirectory matchmaking(Redis(redis.Address()));
    servers.Register(ServerOf("a", 2), 10s);
    servers.Register(ServerOf("b", 2, 4), 10s);        // busier: two pairs' worth
    servers.Register(ServerOf("c", 2, 0, true), 10s);  // draining

    std::set<std::string> used;
    // No server registers again during the loop, so the spread has to come from matchmaking
    // counting its own placements. At two players a pair, four pairs bring a's shards from 0 to
    // b's 4 each, and the other four can then spread over all four shards.
    for (int pair = 0; pair < 8; ++pair) {
        const auto first = matchmaking.Place(), second = matchmaking.Place();
        EXPECT_EQ(Where(first), Where(second)) << "pair " << pair;  // the two halves meet
        EXPECT_EQ(second.address, "udp://" + second.serverId + "/" + std::to_string(second.shard));
        EXPECT_NE(first.serverId, "c");
        used.insert(Where(first));
    }
    // The idle server's shards fill first, then every live shard takes pairs.
    EXPECT_EQ(used, (std::set<std::string>{"a#0", "a#1", "b#0", "b#1"}));

    // A server whose heartbeat stops drops out within its expiry; one that leaves, at once.
    servers.Register(ServerOf("a", 2), 300ms);
    servers.Unregister("b");
    // Registering a again replaced its 10 s expiry with 300 ms, and this sleep is twice that. b
    // was removed outright, so neither is listed when d arrives.
    std::this_thread::sleep_for(600ms);
    servers.Register(ServerOf("d", 1), 10s);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Where(matchmaking.Place()), "d#0");
    servers.Unregister("d");
    EXPECT_THROW(matchmaking.Place(), RoomDirectory::Unavailable);  // only the draining one is left
}

TEST(RoomDirectory, WithRedisGoneMatchmakingPlacesByItsLastReadForTheStaleTimeThenSaysSo) {
    REQUIRE_REDIS();
    spdlog::set_level(spdlog::level::err);
    RedisServer redis;
    RoomDirectory servers(Redis(redis.Address()));
    // A short timeout keeps calls to the stopped Redis brief, and a stale time of 1 s lets the
    // test outlast it with a 1.2 s sleep.
    RoomDirectory matchmaking(Redis(redis.Address(), 200ms, 1));
    servers.Register(ServerOf("a", 2), 10s);
    const auto before = matchmaking.Place();
    // Completes the pair begun above, so the placements after the stop start a new pair and don't
    // finish this one.
    EXPECT_EQ(Where(matchmaking.Place()), Where(before));

    redis.Stop();
    // Pairs still meet, from the directory read a moment ago.
    const auto first = matchmaking.Place(), second = matchmaking.Place();
    EXPECT_EQ(first.serverId, "a");
    EXPECT_EQ(Where(first), Where(second));
    std::this_thread::sleep_for(1200ms);
    try {
        matchmaking.Place();
        ADD_FAILURE() << "placed with no directory for longer than the stale time";
    } catch (const RoomDirectory::Unavailable& e) {
        EXPECT_NE(std::string(e.what()).find("no room server is known"), std::string::npos) << e.what();
        // The error has to name the directory's address, so whoever reads it knows which Redis to
        // look at.
        EXPECT_NE(std::string(e.what()).find(redis.Address()), std::string::npos) << e.what();
    }

    redis.Start();  // back, empty: a server's next beat puts it in again
    EXPECT_THROW(matchmaking.Place(), RoomDirectory::Unavailable);
    // Both RoomDirectory objects date from before the stop, so this also needs them to reach the
    // restarted Redis again.
    servers.Register(ServerOf("a", 2), 10s);
    EXPECT_EQ(matchmaking.Place().serverId, "a");
}

RoomShards::Options ShardsOptions(int shards, const std::string& directory) {
    RoomShards::Options o;
    o.server.applicationId = kRoomApp;
    o.server.secret = kRoomSecret;
    o.server.peerTimeoutMs = 30000;  // the test serves one client at a time
    o.shards = shards;
    if (!directory.empty()) o.directory = Redis(directory);
    // A beat every 100 ms lets the short sleeps and polls of these tests span several heartbeats.
    o.heartbeat = 100ms;
    return o;
}

// Two clients in one room of `address`, the second joined.
struct Pair {
    RoomClient a, b;
    Pair(const std::string& address, const std::string& name) : a(address), b(address) {
        EXPECT_TRUE(a.SignIn(name + "-A", RoomToken(name + "-A")));
        EXPECT_TRUE(b.SignIn(name + "-B", RoomToken(name + "-B")));
        a.Send(W::CreateRoom{2, true, true});
        // The room must exist before b asks for a random one; without this wait b could be told
        // that there is no match.
        a.Expect<W::Joined>();
        // JoinRandom names no room, so the shard may hold no other open room at this point. The
        // drain test makes its pairs before the lone player's waiting room for that reason to
        // hold.
        b.Send(W::JoinRandom{});
        EXPECT_EQ(b.Expect<W::Joined>().players.size(), 2u);
        a.Expect<W::PlayerEntered>();
        // Each holds its dancer, whose state it streams.
        W::Instantiate dancer;
        dancer.objectId = 1;
        dancer.templateName = "Chara/a";
        a.Send(dancer);
        b.Send(dancer);
        // Each side waits until it knows the other's dancer, so Plays never streams the state of
        // an object its receiver has not seen.
        EXPECT_TRUE(a.WaitFor<W::ObjectCreated>());
        EXPECT_TRUE(b.WaitFor<W::ObjectCreated>());
    }
    // One state each way arrives.
    bool Plays(int32_t score) {
        a.SendState(W::State{1, score});
        b.SendState(W::State{1, score});
        // A wait that times out gives an empty optional, and Plays then returns false. Pass a new
        // score on each call: an update left over from an earlier call would otherwise pass for a
        // fresh one.
        auto atB = b.WaitFor<W::StateUpdate>(3s), atA = a.WaitFor<W::StateUpdate>(3s);
        return atA && atB && atA->state.value == score && atB->state.value == score;
    }
};

TEST(RoomShards, ADrainLetsRunningMatchesEndTakesNoNewRoomAndLeavesTheDirectory) {
    REQUIRE_REDIS();
    spdlog::set_level(spdlog::level::warn);
    RedisServer redis;
    RoomShards shards(ShardsOptions(2, redis.Address()));
    std::atomic<int> drained{0};
    shards.onDrained = [&] { ++drained; };
    shards.Start();
    ASSERT_EQ(shards.Count(), 2u);
    EXPECT_NE(shards.Address(0), shards.Address(1));  // each shard its own host and port
    RoomDirectory matchmaking(Redis(redis.Address()));
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (matchmaking.Servers().empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(matchmaking.Servers().size(), 1u);
    EXPECT_EQ(matchmaking.Servers()[0].shards.size(), 2u);

    Pair first(shards.Address(0), "FIRST"), second(shards.Address(1), "SECOND");
    RoomClient lone(shards.Address(1));
    ASSERT_TRUE(lone.SignIn("LONE", RoomToken("LONE")));
    // This room never gets its second player, so it counts as open and not as a match.
    lone.Send(W::CreateRoom{2, true, true});
    lone.Expect<W::Joined>();

    shards.Drain();
    // No new room, no join into a waiting one; the matches go on.
    RoomClient late(shards.Address(0));
    // Signing in still works during a drain; it is the request for a room that gets refused.
    ASSERT_TRUE(late.SignIn("LATE", RoomToken("LATE")));
    late.Send(W::CreateRoom{2, true, true});
    EXPECT_EQ(late.Expect<W::Refused>().code, RoomServer::refusedDraining);
    late.Send(W::JoinRandom{});
    EXPECT_EQ(late.Expect<W::JoinRandomFailed>().code, RoomHall::noMatchFound);
    EXPECT_TRUE(first.Plays(11));
    EXPECT_TRUE(second.Plays(12));
    // Matchmaking sends no one here any more.
    const auto told = std::chrono::steady_clock::now() + 3s;
    // The draining server stays listed with its flag set, so at(0) still finds an entry here.
    while (!matchmaking.Servers().at(0).draining && std::chrono::steady_clock::now() < told)
        std::this_thread::sleep_for(20ms);
    EXPECT_THROW(matchmaking.Place(), RoomDirectory::Unavailable);

    // Per shard on the metrics, the drain too.
    RoomHttp http(shards, HttpServiceOptions{});
    http.Start();
    httplib::Client client(http.Url());
    auto m = client.Get("/metrics");
    ASSERT_TRUE(m);
    // The newline belongs to the searched text: it fixes the whole value, where a bare 1 would
    // also match 10 or 12.
    EXPECT_NE(m->body.find("bs_rooms_shard_matches{shard=\"0\"} 1\n"), std::string::npos) << m->body;
    EXPECT_NE(m->body.find("bs_rooms_shard_matches{shard=\"1\"} 1\n"), std::string::npos) << m->body;
    EXPECT_NE(m->body.find("bs_rooms_shard_open_rooms{shard=\"1\"} 1\n"), std::string::npos) << m->body;
    EXPECT_NE(m->body.find("bs_rooms_draining 1\n"), std::string::npos) << m->body;
    http.Stop();

    first.a.Send(W::Leave{});
    first.b.Send(W::Leave{});
    first.a.WaitFor<W::LeftRoom>();
    first.b.WaitFor<W::LeftRoom>();
    // Gives a drain reported too early the time to show; polling cannot prove that something does
    // not happen.
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(drained.load(), 0);  // the second match still runs
    EXPECT_TRUE(second.Plays(13));
    second.a.Send(W::Leave{});
    second.a.WaitFor<W::LeftRoom>();  // a room of one that held a match is still a match
    std::this_thread::sleep_for(300ms);
    EXPECT_EQ(drained.load(), 0);
    second.b.Send(W::Leave{});
    second.b.WaitFor<W::LeftRoom>();
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (drained.load() == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(drained.load(), 1);  // the lone player's room was never a match and holds nothing up

    shards.Stop();
    EXPECT_TRUE(matchmaking.Servers().empty());  // it left the directory on the way out
}

TEST(RoomShards, ListeningEverywhereWithADirectoryNeedsTheAddressPlayersReach) {
    REQUIRE_REDIS();
    RedisServer redis;
    RoomShards::Options o = ShardsOptions(1, redis.Address());
    o.server.host = "0.0.0.0";
    RoomShards everywhere(o);
    try {
        everywhere.Start();
        ADD_FAILURE() << "a directory entry would have sent players to 0.0.0.0";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("rooms.public_host"), std::string::npos) << e.what();
    }
    o.publicHost = "127.0.0.1";
    RoomShards named(o);
    named.Start();
    // rfind with position 0 tests for a prefix, so whichever port the shard got is accepted.
    EXPECT_EQ(named.Address(0).rfind("udp://127.0.0.1:", 0), 0u) << named.Address(0);
}

TEST(RoomShards, RoomsPlayOnWhileTheDirectoryIsAwayAndTheServerComesBackIntoIt) {
    REQUIRE_REDIS();
    spdlog::set_level(spdlog::level::err);
    RedisServer redis;
    RoomShards shards(ShardsOptions(1, redis.Address()));
    shards.Start();
    Pair pair(shards.Address(0), "STAY");
    redis.Stop();
    for (int i = 0; i < 5; ++i) {
        // The score changes each round, from 100 to 104, so every round needs updates of its own.
        // With the sleeps, the rounds span at least 500 ms of failing heartbeats.
        EXPECT_TRUE(pair.Plays(100 + i));
        std::this_thread::sleep_for(100ms);  // heartbeats fail meanwhile
    }
    redis.Start();
    // Created after the restart, this reader has no earlier read to fall back on: what it lists
    // was written by a new heartbeat.
    RoomDirectory matchmaking(Redis(redis.Address()));
    const auto until = std::chrono::steady_clock::now() + 5s;
    while (matchmaking.Servers().empty() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(20ms);
    ASSERT_EQ(matchmaking.Servers().size(), 1u);
    EXPECT_EQ(matchmaking.Servers()[0].shards.at(0).players, 2);
    EXPECT_TRUE(pair.Plays(200));
}

}  // namespace
}  // namespace bs::test
