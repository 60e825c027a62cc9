#include <gtest/gtest.h>

#include <cstdint>

#include "engine/app/ServerTimeMap.h"

using namespace bs;

namespace {

// The server's clock runs 1000 s behind the local one; events reach the game some time after
// the server stamped them.
constexpr double kOffset = 1000.0;

double Seen(uint32_t serverMs, double delay) {
    return kOffset + (serverMs + 0.5) / 1000.0 + delay;
}

TEST(ServerTimeMap, TheSmallestDelaySeenSetsTheOffsetForEveryLaterPress) {
    ServerTimeMap map;
    // The first event, seen 40 ms late, can only be dated when it was seen.
    EXPECT_DOUBLE_EQ(map.Map(5000, Seen(5000, 0.040)), Seen(5000, 0.040));
    // One seen within a tenth of a millisecond teaches the offset...
    map.Map(5100, Seen(5100, 0.0001));
    // ...so a press handled 30 ms after it happened is dated where it happened.
    EXPECT_NEAR(map.Map(5300, Seen(5300, 0.030)), kOffset + 5.3005, 0.0002);
    EXPECT_NEAR(map.Offset(), kOffset + 0.0001, 1e-4);  // it may rise a little with time
}

TEST(ServerTimeMap, StampsAreNeverLaterThanSeenNorOlderThanTheLimit) {
    ServerTimeMap map;
    map.Map(1000, Seen(1000, 0.0002));
    // A stamp from after it was seen (the clocks moved): no later than seen.
    const double seen = Seen(2000, -0.010);
    EXPECT_DOUBLE_EQ(map.Map(2000, seen), seen);
    // A stamp far older than it was seen is not believed past the limit.
    const double late = Seen(3000, 5.0);
    EXPECT_DOUBLE_EQ(map.Map(3000, late), late - ServerTimeMap::maxLag);
}

TEST(ServerTimeMap, TheServersClockWrapsAt32Bits) {
    ServerTimeMap map;
    const uint32_t beforeWrap = 0xFFFFFF00u;  // 256 ms before the wrap
    const double seenBefore = kOffset + (beforeWrap + 0.5) / 1000.0 + 0.0001;
    map.Map(beforeWrap, seenBefore);
    // 300 ms later on the server: 44 ms past the wrap, seen 20 ms after.
    const double happened = seenBefore + 0.300;
    EXPECT_NEAR(map.Map(44, happened + 0.020), happened, 0.0005);
}

TEST(ServerTimeMap, AServerOnTheMonotonicClockIsMappedExactly) {
    struct Case {
        double suggestion;  // offset the monotonic clock would give
        bool taken;
    };
    const Case cases[] = {
        {kOffset, true},          // the server's stamps are this machine's clock
        {kOffset - 0.001, true},  // the learnt offset lies a little above it, as it must
        {kOffset + 0.5, false},   // far from what the events show: a server elsewhere
        {kOffset - 0.2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.suggestion - kOffset);
        ServerTimeMap map;
        map.SuggestOffset(c.suggestion);
        // Only late sightings: the learnt offset is 3 ms high.
        for (uint32_t ms = 1000; ms < 2000; ms += 100) map.Map(ms, Seen(ms, 0.003));
        EXPECT_EQ(map.UsesSuggestion(), c.taken);
        const double dated = map.Map(2500, Seen(2500, 0.020));
        const double expected = (c.taken ? c.suggestion : kOffset + 0.003) + 2.5005;
        EXPECT_NEAR(dated, expected, 1e-4);
    }
}

TEST(ServerTimeMap, TheOffsetMayRiseSlowlySoDriftDoesNotPinItToAnOldLow) {
    ServerTimeMap map;
    map.Map(0, Seen(0, 0));
    // An hour later the server's clock has fallen 50 ms behind (14 ppm) and every event is
    // seen 1 ms after its stamp: the estimate follows the new offset.
    const uint32_t ms = 3600 * 1000;
    for (int i = 0; i < 10; ++i) map.Map(ms + 100 * i, Seen(ms + 100 * i, 0.051));
    EXPECT_NEAR(map.Offset(), kOffset + 0.051, 1e-6);
}

}  // namespace
