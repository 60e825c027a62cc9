#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/app/FramePacer.h"
#include "engine/core/Settings.h"

using namespace bs;

namespace {

// A pacer on a counter of the test's own: frames "take" the time the test says, and a wait
// moves the counter to its end, so the pacing is checked without a clock.
class Pacing : public ::testing::Test {
protected:
    double now = 100;
    std::vector<double> waits;  // the counter instants waited for

    FramePacer Make(const Settings& s, bool vsync = false) {
        FramePacer pacer(s, [this] { return now; });
        pacer.Begin(vsync, [this](double until) {
            waits.push_back(until);
            now = std::max(now, until);
        });
        return pacer;
    }
    static Settings With(bool headless, int fps, double pace = 0) {
        Settings s;
        s.headless = headless;
        s.fps = fps;
        s.pace = pace;
        return s;
    }
};

TEST_F(Pacing, HeadlessFramesStepTheFixedStepAndWaitOnlyWhenPaced) {
    FramePacer unpaced = Make(With(true, 50));
    for (int i = 0; i < 3; ++i) {
        EXPECT_DOUBLE_EQ(unpaced.StartFrame(), 0.02);
        now += 0.5;  // however long the frame takes
        unpaced.EndFrame();
    }
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(unpaced.Frames(), 3u);

    // At pace p the n-th frame is due n * step / p after the start; a late frame does not wait,
    // and the next one is due on the same schedule (no drift from the late one).
    struct Case {
        double pace;
        double busy;  // seconds the frame takes
        bool waits;
        double until;  // since the run's start
    };
    const Case cases[] = {{1, 0.005, true, 0.02}, {1, 0.030, false, 0},   {1, 0.0, true, 0.06},
                          {2, 0.001, true, 0.01}, {2, 0.001, true, 0.02}, {0.5, 0.01, true, 0.04}};
    double pace = -1;
    FramePacer paced = Make(With(true, 50, 1));
    double begin = now;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "pace " << c.pace << " busy " << c.busy);
        if (c.pace != pace) {
            pace = c.pace;
            paced = Make(With(true, 50, pace));
            begin = now;
        }
        waits.clear();
        EXPECT_DOUBLE_EQ(paced.StartFrame(), 0.02);
        now += c.busy;
        paced.EndFrame();
        ASSERT_EQ(waits.size(), c.waits ? 1u : 0u);
        if (c.waits) {
            EXPECT_NEAR(waits[0] - begin, c.until, 1e-9);
        }
    }
}

TEST_F(Pacing, WindowedFramesStepTheMeasuredTimeUnderTheFrameCap) {
    FramePacer pacer = Make(With(false, 50));
    // A stall before the first frame steps at most the largest step.
    now += 0.25;
    EXPECT_DOUBLE_EQ(pacer.StartFrame(), FramePacer::kMaxFrameSeconds);
    EXPECT_DOUBLE_EQ(pacer.FrameStartCounter(), now);
    now += 0.005;
    pacer.EndFrame();
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_DOUBLE_EQ(waits[0], pacer.FrameStartCounter() + 0.02);
    // The frame after the wait steps the cap's interval.
    EXPECT_NEAR(pacer.StartFrame(), 0.02, 1e-9);
    now += 0.03;  // over the cap: no wait
    pacer.EndFrame();
    EXPECT_EQ(waits.size(), 1u);
    EXPECT_NEAR(pacer.StartFrame(), 0.03, 1e-9);
}

TEST_F(Pacing, APresentThatWaitsForTheDisplayWaitsOnlyWellUnderTheCap) {
    struct Case {
        double busy;
        bool waits;
    };
    for (const Case c : {Case{0.019, false}, Case{0.017, true}}) {
        waits.clear();
        FramePacer pacer = Make(With(false, 50), true);
        pacer.StartFrame();
        now += c.busy;
        pacer.EndFrame();
        EXPECT_EQ(waits.size(), c.waits ? 1u : 0u) << c.busy;
    }
}

// A host that paces the frames itself: nothing ever waits, the steps stay as they were.
TEST_F(Pacing, WithoutSleepingNothingWaits) {
    for (bool headless : {true, false}) {
        FramePacer pacer = Make(With(headless, 50, 1));
        pacer.SetSleeping(false);
        for (int i = 0; i < 3; ++i) {
            const double dt = pacer.StartFrame();
            EXPECT_NEAR(dt, headless ? 0.02 : (i == 0 ? 0 : 0.001), 1e-9);
            now += 0.001;
            pacer.EndFrame();
        }
    }
    EXPECT_TRUE(waits.empty());
}

TEST_F(Pacing, TheScreenshotFrameIsTheOneThatReachesItsTime) {
    Settings s = With(true, 60);
    EXPECT_FALSE(Make(s).ScreenshotDue(1e9));  // no screenshot asked for
    s.screenshot = "shot.png";
    s.screenshotAt = 0.5;
    const FramePacer pacer = Make(s);
    EXPECT_FALSE(pacer.ScreenshotDue(0.49));
    EXPECT_FALSE(pacer.ScreenshotDue(0.5 - 1e-5));
    // Summed frame times may fall a rounding short of the time asked for.
    EXPECT_TRUE(pacer.ScreenshotDue(0.5 - 1e-7));
    EXPECT_TRUE(pacer.ScreenshotDue(0.6));
}

}  // namespace
