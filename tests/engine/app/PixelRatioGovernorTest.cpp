/*
 * Feeds made-up frame times to a governor and checks the resulting cap: lasting slowness lowers
 * it, while lone hitches and long pauses do not. Run lengths are multiples of windowFrames, so the
 * cases follow the governor's window size.
 */
#include <gtest/gtest.h>

#include "engine/app/PixelRatioGovernor.h"

namespace bs {
namespace {

// Feeds frames of `usual` seconds, every nth of them `longOne` instead (0: none).
double Feed(PixelRatioGovernor& g, int frames, int everyNthLong, double longOne = 1.0 / 30,
            double usual = 1.0 / 60) {
    double cap = g.Cap();
    // Counting from 1 puts the first long frame at the nth place: with 6, frames 6, 12 and so on.
    for (int i = 1; i <= frames; ++i)
        cap = g.Frame(everyNthLong > 0 && i % everyNthLong == 0 ? longOne : usual);
    return cap;
}

TEST(PixelRatioGovernor, StepsDownOnlyWhileFramesKeepRunningLong) {
    struct Case {
        const char* what;
        int frames;
        int everyNthLong;
        double longOne;
        double usual;
        double cap;
    };
    const int w = PixelRatioGovernor::windowFrames;
    // One 1/30 s frame in six averages 7/360 s, about 51 frames a second; one in forty still
    // averages about 58.5.
    const Case cases[] = {
        {"every frame on time", 20 * w, 0, 0, 1.0 / 60, 3.0},
        {"a long frame now and then (a scene built)", 20 * w, 40, 1.0 / 30, 1.0 / 60, 3.0},
        {"one slow window is a hitch, not the raster", w, 6, 1.0 / 30, 1.0 / 60, 3.0},
        {"two slow windows in a row: half a step down", 2 * w, 6, 1.0 / 30, 1.0 / 60, 2.5},
        {"slow for long: down to one, never below", 40 * w, 6, 1.0 / 30, 1.0 / 60, 1.0},
        {"a hidden tab's pauses are not slow frames", 20 * w, 2, 5.0, 1.0 / 60, 3.0},
        {"every frame a little late, none shown twice (46 a second)", 2 * w, 0, 0, 1.0 / 46, 2.5},
        {"a faster display's frames are not late", 20 * w, 0, 0, 1.0 / 120, 3.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A lowered cap does not recover, so each case needs its own governor.
        PixelRatioGovernor g(3.0);
        EXPECT_DOUBLE_EQ(Feed(g, c.frames, c.everyNthLong, c.longOne, c.usual), c.cap);
    }
}

TEST(PixelRatioGovernor, DoesNotStepBackUpWhenFramesRecover) {
    PixelRatioGovernor g(3.0);
    Feed(g, 2 * PixelRatioGovernor::windowFrames, 6);
    ASSERT_DOUBLE_EQ(g.Cap(), 2.5);
    // The same governor carries on, now with every frame on time.
    EXPECT_DOUBLE_EQ(Feed(g, 50 * PixelRatioGovernor::windowFrames, 0), 2.5);
}

}  // namespace
}  // namespace bs
