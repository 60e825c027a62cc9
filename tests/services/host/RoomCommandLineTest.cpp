/*
 * Checks the "rooms" command of the server program from outside. Runs with bad settings must end
 * with a failing status and an error that names the setting or its limit. A run with good settings
 * must print its real addresses, accept a signed-in client and exit with 0 on SIGTERM.
 */
#include <gtest/gtest.h>

#include "tests/services/support/BackendFixture.h"
#include "tests/services/support/RoomTestClient.h"
#include "tests/support/ServerProcess.h"

namespace bs::test {
namespace {

TEST(RoomsCommandLine, HelpListsTheRoomSettings) {
    auto [status, out] = RunServer("rooms --help");
    EXPECT_EQ(status, 0);
    for (const char* flag : {"--rooms-host", "--rooms-port", "--rooms-http-port", "--rooms-peer-timeout-ms",
                             "--rooms-max-messages-per-second", "--rooms-max-objects-per-client",
                             "--rooms-sign-in-seconds", "--realtime-token-secret", "--realtime-app-id"})
        EXPECT_NE(out.find(flag), std::string::npos) << flag;
}

TEST(RoomsCommandLine, OutsideDevelopmentModeTheTokenSecretMustBeSetAndLongEnough) {
    struct Case {
        const char* what;
        std::string args;
        const char* error;
    };
    // Ports of 0 keep these runs from failing over a busy port, so the secret is the only thing
    // wrong with them.
    const std::string ports = "rooms --rooms-port 0 --rooms-http-port 0 --log-level warn";
    const std::vector<Case> cases{
        {"no secret", ports, "realtime.token_secret is not set"},
        {"an empty secret", ports + " --realtime-token-secret ''", "realtime.token_secret is not set"},
        {"a short secret", ports + " --realtime-token-secret fifteen-chars-x", "shorter than 16"},
    };
    // An empty secret counts as not set. The short one has 15 characters, one below the minimum of
    // 16.
    for (const auto& c : cases) {
        auto [status, out] = RunServer(c.args);
        EXPECT_NE(status, 0) << c.what;
        EXPECT_NE(out.find(c.error), std::string::npos) << c.what << ": " << out;
    }
}

TEST(RoomsCommandLine, AShardPriorityOutsideTheRealtimeRangeIsRefusedByName) {
    // The first piece is made a std::string because two string literals cannot be joined with +.
    const std::string args = std::string("rooms --rooms-port 0 --rooms-http-port 0 --log-level warn ") +
                             "--realtime-token-secret " + kRoomSecret + " --rooms-shard-priority ";
    // The values sit just outside each end of the allowed range, 0 to 99.
    for (const char* priority : {"100", "-1"}) {
        auto [status, out] = RunServer(args + priority);
        EXPECT_NE(status, 0) << priority;
        EXPECT_NE(out.find("rooms.shard_priority must be from 0 (normal) to 99"), std::string::npos) << out;
    }
}

TEST(RoomsCommandLine, RoomsServesOnAFreePortAndStopsOnTheSignal) {
    ServerProcess server({"rooms", "--rooms-port", "0", "--rooms-http-port", "0", "--log-level", "warn",
                          "--realtime-token-secret", kRoomSecret, "--realtime-app-id", kRoomApp});
    const std::string line = server.ReadListeningLine();
    const std::string address = ServerProcess::Address(line, "rooms");
    ASSERT_EQ(address.rfind("udp://127.0.0.1:", 0), 0u) << line;
    // The printed port must be the one the system assigned, not the 0 that was asked for.
    EXPECT_NE(address, "udp://127.0.0.1:0");
    EXPECT_EQ(ServerProcess::Address(line, "rooms-http").rfind("http://127.0.0.1:", 0), 0u) << line;
    // Address gives an empty string for a service that the line does not list.
    EXPECT_EQ(ServerProcess::Address(line, "backend"), "") << "rooms runs the room service alone";
    {
        // The client goes out of scope before the signal is sent, so the server shuts down without
        // it.
        RoomClient client(address);
        EXPECT_TRUE(client.SignIn("PLAYER-A", RoomToken("PLAYER-A")));
    }
    EXPECT_EQ(server.Kill(SIGTERM), 0);
}

}  // namespace
}  // namespace bs::test
