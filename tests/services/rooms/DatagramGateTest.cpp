#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "services/rooms/AddressBan.h"
#include "services/rooms/DatagramGate.h"

namespace bs {
namespace {

constexpr uint32_t kA = 0x0100007f, kB = 0x0200007f;

// How many of `count` datagrams of `address`, all at `at`, the gate lets through.
int Admitted(DatagramGate& gate, uint32_t address, int count, uint32_t at) {
    int n = 0;
    for (int i = 0; i < count; ++i) n += gate.Admit(address, at) ? 1 : 0;
    return n;
}

TEST(DatagramGate, AnAddressGetsItsDatagramsASecondRefilledEvenlyAndNoMore) {
    struct Case {
        const char* what;
        uint32_t start;     // the clock at the first datagram (near the wrap for the last)
        uint32_t later;     // then this much later
        int expectedLater;  // of a burst of 1,000 then
    };
    const std::vector<Case> cases{
        {"at once: nothing back", 5000, 0, 0},
        {"a quarter of a second: a quarter back", 5000, 250, 25},
        {"a second: all back", 5000, 1000, 100},
        {"ten seconds: still only a second's worth", 5000, 10000, 100},
        {"across the clock's wrap", 0xFFFFFF00u, 500, 50},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DatagramGate gate({100, 4});
        EXPECT_EQ(Admitted(gate, kA, 1000, c.start), 100);
        EXPECT_EQ(Admitted(gate, kA, 1000, c.start + c.later), c.expectedLater);
        // Another address has its own allowance.
        EXPECT_EQ(Admitted(gate, kB, 1000, c.start + c.later), 100);
    }
}

TEST(DatagramGate, AnAddressRefusedTooOftenMayNotConnectUntilItsRefusalsComeBack) {
    DatagramGate gate({100, 4});
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(gate.MayConnect(kA, 1000)) << i;
        gate.Refused(kA, 1000);
    }
    EXPECT_FALSE(gate.MayConnect(kA, 1000));
    EXPECT_FALSE(gate.MayConnect(kA, 1100));  // 0.4 of one refusal back: not a whole one
    EXPECT_TRUE(gate.MayConnect(kB, 1100));
    EXPECT_TRUE(gate.MayConnect(kA, 1250));
    // A clock that steps back refills nothing (and takes nothing away).
    gate.Refused(kA, 1250);
    EXPECT_FALSE(gate.MayConnect(kA, 1200));
}

TEST(DatagramGate, AnAddressBackFromABanStartsWithATenthAndIdleOnesAreForgottenAsIfWhole) {
    DatagramGate gate({100, 4});
    gate.Lifted(kA, 1000);
    EXPECT_EQ(Admitted(gate, kA, 100, 1000), 10);
    EXPECT_EQ(Admitted(gate, kA, 100, 1050), 5);
    EXPECT_EQ(Admitted(gate, kB, 1, 1900), 1);
    gate.ForgetIdle(2000);  // A untouched for 950 ms: not whole yet, kept
    EXPECT_EQ(gate.Addresses(), 2u);
    gate.ForgetIdle(2100);
    EXPECT_EQ(gate.Addresses(), 1u);
    EXPECT_EQ(Admitted(gate, kA, 1000, 2100), 100);
}

TEST(AddressBan, ABanLastsUntilItsTimeAndNoMoreThanTheMostAreTaken) {
    AddressBan ban(-1, 2);  // no socket: the bans held by the list alone
    EXPECT_TRUE(ban.Ban(kA, 2000));
    EXPECT_TRUE(ban.Ban(kB, 3000));
    EXPECT_FALSE(ban.Ban(0x0300007f, 3000));
    EXPECT_TRUE(ban.Banned(kA));
    EXPECT_FALSE(ban.Banned(0x0300007f));
    EXPECT_TRUE(ban.Lift(1999).empty());
    EXPECT_EQ(ban.Lift(2000), std::vector<uint32_t>{kA});
    EXPECT_FALSE(ban.Banned(kA));
    EXPECT_TRUE(ban.Banned(kB));
    EXPECT_TRUE(ban.Ban(kB, 5000));  // renewed
    EXPECT_TRUE(ban.Lift(4000).empty());
    EXPECT_EQ(ban.Lift(5000), std::vector<uint32_t>{kB});
    EXPECT_EQ(ban.Count(), 0u);
}

}  // namespace
}  // namespace bs
