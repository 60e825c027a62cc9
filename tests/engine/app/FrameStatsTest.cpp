#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/app/FrameStats.h"

using namespace bs;

namespace {

// BS_WINDOW_COMPARE asks for one frame read back: the first that reaches BS_WINDOW_COMPARE_AT,
// once a run, and only from a window.
TEST(FrameStats, TheReadBackIsDueOnceAtItsTimeAndOnlyWithAWindow) {
    ::setenv("BS_WINDOW_COMPARE", "/tmp/compare", 1);
    ::setenv("BS_WINDOW_COMPARE_AT", "0.5", 1);
    FrameStats stats;
    stats.Begin(true);
    EXPECT_EQ(stats.ReadBackPrefix(), "/tmp/compare");
    EXPECT_FALSE(stats.ReadBackDue(0.49));
    EXPECT_TRUE(stats.ReadBackDue(0.51));
    EXPECT_FALSE(stats.ReadBackDue(0.6));
    stats.Begin(true);  // a new run asks again
    EXPECT_TRUE(stats.ReadBackDue(0.5));
    stats.Begin(false);
    EXPECT_FALSE(stats.ReadBackDue(1));

    ::unsetenv("BS_WINDOW_COMPARE_AT");  // the first frame, then
    stats.Begin(true);
    EXPECT_TRUE(stats.ReadBackDue(0));
    ::unsetenv("BS_WINDOW_COMPARE");
    stats.Begin(true);
    EXPECT_FALSE(stats.ReadBackDue(5));
}

}  // namespace
