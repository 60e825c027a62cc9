#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "engine/audio/AudioClock.h"

namespace bs {
namespace {

constexpr double Rate = 48000;
constexpr int N = 512;
constexpr double Period = N / Rate;

// How the device's buffer requests fall in time, relative to an ideal grid.
struct Timeline {
    const char* name;
    double speed;       // frames consumed per second / nominal rate
    double lateJitter;  // each callback up to this late (seconds)
    bool chained;       // lateness carries into the following callbacks (sleep-paced drivers)
    bool pairs;         // callbacks come two at a time (drivers with double buffers)
};

// Drives a clock through `seconds` of callbacks, reading it at random moments in between,
// and checks the guarantees on every read.
void RunTimeline(const Timeline& t, double seconds, unsigned seed) {
    AudioClock clock(Rate);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(0, t.lateJitter);
    std::uniform_real_distribution<double> gap(0.0002, 0.004);
    const double period = Period / t.speed;

    double grid = 1.0, drift = 0, now = 1.0, last = 0;
    double start = 0;
    size_t reads = 0;
    std::vector<double> callbacks;
    while (grid < 1.0 + seconds) {
        double when = grid + drift + jitter(rng);
        if (t.chained) drift = when - grid;
        if (t.pairs && (callbacks.size() % 2 == 1)) when = callbacks.back() + 0.0001;
        when = std::max(when, now);
        // Reads before this callback.
        for (double r = now + gap(rng); r < when; r += gap(rng)) {
            const double v = clock.FramesAt(r);
            ASSERT_GE(v, last) << t.name << " ran backwards at " << r;
            // `start` is the next buffer's first frame; the latest buffer began one buffer earlier.
            const double latest = start - N;
            ASSERT_LE(v, latest + 2.0 * N) << t.name << " ran more than a buffer ahead at " << r;
            if (r - 1.0 > 2.0) {
                // Locked on: within two buffers of what the device has really been asked for.
                ASSERT_GE(v, latest - 2.0 * N) << t.name << " lags at " << r;
            }
            last = v;
            ++reads;
        }
        now = when;
        clock.OnBuffer(when, start, N);
        callbacks.push_back(when);
        start += N;
        grid += period;
    }
    ASSERT_GT(reads, static_cast<size_t>(seconds * 200)) << t.name;
    // The learned rate matches the device's real pace, not the nominal one.
    const double real = (callbacks.size() - 1) * N / (callbacks.back() - callbacks.front());
    EXPECT_NEAR(clock.MeasuredRate() / real, 1.0, 0.01) << t.name;
}

class AudioClockTimelines : public ::testing::TestWithParam<Timeline> {};

TEST_P(AudioClockTimelines, NeverBackwardsNeverFarAheadAndLocksOn) {
    for (unsigned seed : {1u, 2u, 3u}) RunTimeline(GetParam(), 12.0, seed);
}

INSTANTIATE_TEST_SUITE_P(Devices, AudioClockTimelines,
                         ::testing::Values(Timeline{"exact", 1.0, 0, false, false},
                                           Timeline{"grid_with_jitter", 1.0, 0.003, false, false},
                                           Timeline{"sleep_paced_fast", 1.055, 0.0008, true, false},
                                           Timeline{"sleep_paced_slow", 0.96, 0.002, true, false},
                                           Timeline{"in_pairs", 1.0, 0.0005, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(AudioClock, ReportsNothingBeforeTheFirstBuffer) {
    AudioClock clock(Rate);
    EXPECT_FALSE(clock.Locked());
    EXPECT_EQ(clock.FramesAt(5.0), 0.0);
}

TEST(AudioClock, InterpolatesExactlyOnAPerfectDevice) {
    AudioClock clock(Rate);
    for (int k = 0; k < 400; ++k) {
        const double t = 10.0 + k * Period;
        clock.OnBuffer(t, k * N, N);
        for (double f : {0.0, 0.25, 0.5, 0.99}) {
            const double at = t + f * Period;
            EXPECT_NEAR(clock.FramesAt(at), (at - 10.0) * Rate, 1e-3) << "buffer " << k << " +" << f;
        }
    }
}

TEST(AudioClock, HoldsThroughAStallAndPicksUpAfterIt) {
    AudioClock clock(Rate);
    double t = 1.0, start = 0;
    for (int k = 0; k < 200; ++k, t += Period, start += N) clock.OnBuffer(t, start, N);
    const double before = clock.FramesAt(t - Period / 2);
    // Half a second without callbacks: the clock may not run past one buffer beyond what was given.
    double last = before;
    for (double r = t - Period / 2; r < t + 0.5; r += 0.001) {
        const double v = clock.FramesAt(r);
        EXPECT_GE(v, last);
        EXPECT_LE(v, start - N + 2.0 * N);
        last = v;
    }
    t += 0.5;
    for (int k = 0; k < 200; ++k, t += Period, start += N) {
        clock.OnBuffer(t, start, N);
        const double v = clock.FramesAt(t + Period / 2);
        EXPECT_GE(v, last);
        last = v;
    }
    // Back on the device's timeline.
    EXPECT_NEAR(clock.FramesAt(t - Period / 2), start - N / 2.0, 2.0 * N);
}

TEST(AudioClock, ARestartedStreamStartsANewLineWithoutGoingBack) {
    AudioClock clock(Rate);
    double t = 1.0;
    for (int k = 0; k < 100; ++k, t += Period) clock.OnBuffer(t, k * N, N);
    const double before = clock.FramesAt(t);
    // The stream jumps (device reopened further on); the old line is dropped.
    const double jumped = 1e6;
    for (int k = 0; k < 100; ++k, t += Period) clock.OnBuffer(t, jumped + k * N, N);
    const double after = clock.FramesAt(t - Period / 2);
    EXPECT_GT(after, before);
    EXPECT_NEAR(after, jumped + 99 * N + N / 2.0, 2.0 * N);
}

}  // namespace
}  // namespace bs
