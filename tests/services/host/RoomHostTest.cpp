/*
 * Runs the room service inside the test process through ServiceHost, once together with the
 * backend and once alone. The first test follows a player from login over a display name and a
 * realtime token into a room, which works only if both services agree on the secret. The second
 * plays a small fixed exchange between clients and then compares the metrics with the exact number
 * of messages it caused.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <string>
#include <thread>

#include "services/rooms/RoomServer.h"
#include "tests/services/support/BackendFixture.h"
#include "tests/services/support/RoomTestClient.h"

namespace bs::test {
namespace {

using W = RoomWire;
using namespace std::chrono_literals;

TEST(RoomHost, InDevelopmentModeTheBackendAndTheRoomServiceShareTheSecretAndRoomsShowDisplayNames) {
    spdlog::set_level(spdlog::level::warn);
    TempDir dir;
    ServerSettings s = ServerSettings::LocalDev(dir.path.string(), WriteTestContent(dir.path / "content"));
    ASSERT_TRUE(s.realtimeSecret.empty());  // made for the run, once, for both
    // The roles are backend, social and rooms, in that order, so the login dialog is off here.
    ServiceHost host(s, ServiceHost::Roles{true, false, true});
    host.Start();
    ASSERT_EQ(host.RoomsAddress().rfind("udp://127.0.0.1:", 0), 0u) << host.RoomsAddress();
    EXPECT_NE(host.ListeningLine().find(" rooms=" + host.RoomsAddress()), std::string::npos)
        << host.ListeningLine();

    Api api(host.BackendUrl());
    auto login =
        api.Post("/v1/login/custom", {{"customId", "rooms-host-install-01"}, {"createAccount", true}});
    ASSERT_EQ(login.status, 200) << login.body.dump();
    const std::string player = login.body.value("playerId", ""),
                      ticket = login.body.value("sessionTicket", "");
    ASSERT_EQ(api.Post("/v1/player/display-name", {{"displayName", "Mira"}}, ticket).status, 200);
    auto token = api.Post("/v1/realtime/token", {{"applicationId", host.Settings().realtimeAppId}}, ticket);
    ASSERT_EQ(token.status, 200) << token.body.dump();

    RoomClient client(host.RoomsAddress());
    // The backend issued this token and the room service checks it. No secret was configured, so
    // success means both use the one made at start.
    ASSERT_TRUE(client.SignIn(player, token.body.value("token", "")));
    client.Send(W::CreateRoom{2, true, true});
    const auto joined = client.Expect<W::Joined>();
    ASSERT_EQ(joined.players.size(), 1u);
    EXPECT_EQ(joined.players[0].nickName, "Mira");  // the name the cards show, not the backend id
}

TEST(RoomHost, TheHttpPortReportsHealthAndCountsRoomsClientsMessagesAndDrops) {
    spdlog::set_level(spdlog::level::warn);
    TempDir dir;
    ServerSettings s = ServerSettings::LocalDev(dir.path.string(), dir.path.string());
    // With no backend running, the tokens come from RoomToken, so the host is given the test
    // client's fixed application id and secret.
    s.realtimeAppId = kRoomApp;
    s.realtimeSecret = kRoomSecret;
    ServiceHost host(s, ServiceHost::Roles{false, false, true});
    host.Start();
    httplib::Client http(host.RoomsHttpUrl());
    http.set_read_timeout(10);
    auto health = http.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200);

    RoomClient a(host.RoomsAddress()), b(host.RoomsAddress());
    ASSERT_TRUE(a.SignIn("PLAYER-A", RoomToken("PLAYER-A")));
    ASSERT_TRUE(b.SignIn("PLAYER-B", RoomToken("PLAYER-B")));
    // The order is fixed: the room must exist before the second client asks for a random one.
    // Waiting for each reply also makes sure that the server has handled a message before the next
    // step, which the exact totals below depend on.
    a.Send(W::CreateRoom{2, true, true});
    a.Expect<W::Joined>();
    b.Send(W::JoinRandom{});
    b.Expect<W::Joined>();
    a.Expect<W::PlayerEntered>();
    a.Send(W::Rpc{0, 1, "ConfimSong", W::Target::AllViaServer, {int32_t{1}}});
    a.Expect<W::RpcCall>();
    b.Expect<W::RpcCall>();
    {
        RawRoomClient garbage(host.Rooms()->Port());
        // Waiting for the disconnect ensures that the bad packet has been counted before the
        // metrics are read.
        garbage.SendRaw({9, 9});
        ASSERT_TRUE(garbage.Disconnected());
    }

    // The gauges follow the host's next turn; wait for the room to show.
    std::string text;
    // Polls every 20 ms for at most 10 seconds. The last text read is kept, so a timeout shows up
    // as a failed check below with the metrics printed.
    const auto until = std::chrono::steady_clock::now() + 10s;
    do {
        auto m = http.Get("/metrics");
        ASSERT_TRUE(m);
        EXPECT_EQ(m->get_header_value("Content-Type"), "text/plain; version=0.0.4");
        text = m->body;
        if (Sample(text, "bs_rooms_rooms") == 1 && Sample(text, "bs_rooms_clients") == 2) break;
        std::this_thread::sleep_for(20ms);
    } while (std::chrono::steady_clock::now() < until);
    EXPECT_EQ(Sample(text, "bs_rooms_rooms"), 1) << text;
    EXPECT_EQ(Sample(text, "bs_rooms_clients"), 2) << text;
    EXPECT_EQ(Sample(text, "bs_rooms_players"), 2) << text;
    // Two sign-ins, a create and a join, the call itself: five read (and the garbage).
    EXPECT_EQ(Sample(text, "bs_rooms_messages_received_total"), 6) << text;
    // Two welcomes, two joins, an arrival, the call to both, the garbage's reason: eight sent.
    EXPECT_EQ(Sample(text, "bs_rooms_messages_relayed_total"), 8) << text;
    EXPECT_EQ(Sample(text, "bs_rooms_drops_total{cause=\"bad_packet\"}"), 1) << text;
    EXPECT_EQ(Sample(text, "bs_rooms_drops_total{cause=\"rate_limit\"}"), 0) << text;

    // A host whose thread has stopped is not healthy.
    host.Rooms()->Stop();
    health = http.Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 503);
}

}  // namespace
}  // namespace bs::test
