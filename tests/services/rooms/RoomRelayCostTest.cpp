#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "tests/services/support/RoomTestClient.h"
#include "tests/support/ServerProcess.h"

namespace bs::test {
namespace {

using W = RoomWire;
using namespace std::chrono_literals;

// The relay's cost in heap allocations, as the server itself counts them: the room service as
// its own process (the counting is beatstage-server's), a room of three streaming state and
// calls. After a warm-up that brings the server's buffers and ENet's pool to their working
// size, the same stream again must cost next to nothing: each relayed message once cost about
// a dozen allocations (ENet's packet, its data and its command each way, our encoding, the
// hall's answer list).
class RoomRelayCost : public ::testing::Test {
protected:
    struct Counts {
        double allocations = -1, relayed = -1;
    };
    Counts Read() {
        auto m = metrics->Get("/metrics");
        EXPECT_TRUE(m);
        if (!m) return {};
        return {Sample(m->body, "bs_rooms_allocations_total"),
                Sample(m->body, "bs_rooms_messages_relayed_total")};
    }
    // Every player sends a state each round and a call every tenth, and serves its link.
    void Stream(int rounds) {
        for (int k = 0; k < rounds; ++k) {
            for (auto& p : players) {
                p->SendState(W::State{1, k});
                if (k % 10 == 0) p->Send(W::Rpc{0, 1, "SendTargetCam", W::Target::All, {k}});
            }
            for (auto& p : players)
                for (const auto& m : p->link.Service().messages)
                    received += std::holds_alternative<W::StateUpdate>(m);
            std::this_thread::sleep_for(2ms);
        }
    }

    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<httplib::Client> metrics;
    std::vector<std::unique_ptr<RoomClient>> players;
    size_t received = 0;
};

TEST_F(RoomRelayCost, AStreamOfStatesAndCallsAfterAWarmUpAllocatesNextToNothing) {
    server = std::make_unique<ServerProcess>(std::vector<std::string>{
        "rooms", "--rooms-port", "0", "--rooms-http-port", "0", "--rooms-shards", "1", "--log-level", "warn",
        "--rooms-max-messages-per-second", "5000",
        // The stream is far faster than play: the per-client and per-address
        // datagram limits are for floods, this measures the relay.
        "--rooms-max-datagrams-per-client", "1000000", "--rooms-max-datagrams-per-address", "10000000",
        "--realtime-token-secret", kRoomSecret, "--realtime-app-id", kRoomApp});
    const std::string line = server->ReadListeningLine();
    const std::string address = ServerProcess::Address(line, "rooms");
    ASSERT_FALSE(address.empty()) << line;
    metrics = std::make_unique<httplib::Client>(ServerProcess::Address(line, "rooms-http"));

    for (const char* id : {"PLAYER-A", "PLAYER-B", "PLAYER-C"}) {
        players.push_back(std::make_unique<RoomClient>(address));
        ASSERT_TRUE(players.back()->SignIn(id, RoomToken(id))) << id;
    }
    // Three in one room, so each message goes to two players: one packet for both.
    players[0]->Send(W::CreateRoom{3, true, true});
    ASSERT_TRUE(players[0]->WaitFor<W::Joined>());
    for (size_t i = 1; i < players.size(); ++i) {
        players[i]->Send(W::JoinRandom{});
        ASSERT_TRUE(players[i]->WaitFor<W::Joined>()) << i;
    }
    for (auto& p : players) p->Send(W::Instantiate{1, "Chara/nova", {0, 0, 0}, {0, 0, 0}, 0});
    for (auto& p : players) {
        int others = 0;
        while (others < 2 && p->WaitFor<W::ObjectCreated>()) ++others;
        ASSERT_EQ(others, 2);
    }

    Stream(600);  // the warm-up
    // What reading the metrics costs by itself, taken off the measured span below.
    const Counts idle0 = Read();
    const Counts idle1 = Read();
    const double perRead = idle1.allocations - idle0.allocations;
    ASSERT_GE(idle0.allocations, 0) << "the server counts no allocations";

    received = 0;
    const Counts before = Read();
    Stream(600);
    const Counts after = Read();
    const double relayed = after.relayed - before.relayed;
    const double allocations = after.allocations - before.allocations - perRead;
    // 600 rounds of three states to two players each, and a call to two every tenth round.
    EXPECT_GT(relayed, 0.8 * 600 * 3 * 2) << "the stream did not reach the server";
    EXPECT_GT(received, 0.8 * 600 * 3 * 2) << "the relayed states did not reach the players";
    EXPECT_LT(allocations, 0.01 * relayed) << allocations << " allocations for " << relayed
                                           << " relayed messages (a metrics read costs " << perRead << ")";
}

}  // namespace
}  // namespace bs::test
