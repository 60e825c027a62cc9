/*
 * Tests the seeded generator Random: repeatable sequences, integer ranges that include both ends,
 * half-open float ranges, unit values and normal draws. Each generator has a fixed seed, so the
 * statistical checks see the same draws on every run and do not fail now and then by chance.
 * Bounds inside the loops use ASSERT, which stops at the first bad draw instead of reporting
 * thousands.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "engine/core/Random.h"

namespace bs {
namespace {

TEST(RandomTest, SameSeedGivesSameSequenceAndReseedingRestarts) {
    Random a(42), b(42), c(43);
    std::vector<uint64_t> first;
    for (int i = 0; i < 100; ++i) first.push_back(a.Next());
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        EXPECT_EQ(b.Next(), first[i]);
        // Two seeds may agree on a single draw, so one difference among the hundred is enough.
        differs |= c.Next() != first[i];
    }
    EXPECT_TRUE(differs);
    a.Seed(42);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(a.Next(), first[i]);
}

TEST(RandomTest, DerivedDrawsFollowTheSeed) {
    Random a(7), b(7);
    // Both generators make the same kinds of draw in the same order, which keeps their states in
    // step.
    for (int i = 0; i < 200; ++i) {
        EXPECT_EQ(a.Range(-5, 17), b.Range(-5, 17));
        EXPECT_EQ(a.Range(0.5f, 2.5f), b.Range(0.5f, 2.5f));
        EXPECT_EQ(a.Normal(0.0, 0.03), b.Normal(0.0, 0.03));
    }
}

// The bounds may come in either order: {3, 0} stands for the same four values as {0, 3}.
struct IntRangeCase {
    int min, max;
};

class RandomIntRangeTest : public testing::TestWithParam<IntRangeCase> {};

TEST_P(RandomIntRangeTest, StaysInsideAndReachesBothEnds) {
    const auto [min, max] = GetParam();
    Random r(123);
    std::map<int, int> seen;
    for (int i = 0; i < 20000; ++i) {
        const int v = r.Range(min, max);
        ASSERT_GE(v, std::min(min, max));
        ASSERT_LE(v, std::max(min, max));
        ++seen[v];
    }
    EXPECT_TRUE(seen.count(min)) << "min never drawn";
    EXPECT_TRUE(seen.count(max)) << "max never drawn";
    // Counts the values with both ends included: {-2, 2} gives 5 and {3, 0} gives 4. The widest
    // case has 15 values for 20000 draws, about 1333 each, so a missing value means a fault in the
    // range and not bad luck.
    EXPECT_EQ(seen.size(), static_cast<size_t>(std::abs(max - min) + 1)) << "some value never drawn";
}

INSTANTIATE_TEST_SUITE_P(Ranges, RandomIntRangeTest,
                         testing::Values(IntRangeCase{0, 3}, IntRangeCase{1, 1}, IntRangeCase{-2, 2},
                                         IntRangeCase{0, 14}, IntRangeCase{3, 0}));

TEST(RandomTest, SingleValueRangeAndExtremeBounds) {
    Random r(5);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(r.Range(9, 9), 9);
    bool negative = false, positive = false;
    for (int i = 0; i < 1000; ++i) {
        // This range holds 2^32 values, a count that wraps to 0 in 32 bits, so Range must not work
        // out its width in an int.
        const int v = r.Range(INT32_MIN, INT32_MAX);
        negative |= v < 0;
        positive |= v > 0;
    }
    EXPECT_TRUE(negative && positive);
}

TEST(RandomTest, IntegerRangeIsUnbiased) {
    Random r(99);
    const int draws = 300000;
    // Small range: every value about a third of the time.
    int counts[3] = {};
    for (int i = 0; i < draws; ++i) ++counts[r.Range(0, 2)];
    // About 100000 each, give or take 3000, which is more than ten standard deviations.
    for (int c : counts) EXPECT_NEAR(c, draws / 3, draws / 100);
    // A span of 3 * 2^30: reducing 32 random bits by modulo would put half of all draws in the
    // lowest third of the range instead of a third.
    const int low = INT32_MIN, high = (1 << 30) - 1;
    int inLowestThird = 0;
    // The lowest third is the 2^30 values from low up to, but not including, -2^30. The comparison
    // adds 1 for each hit.
    for (int i = 0; i < draws; ++i) inLowestThird += r.Range(low, high) < low + (1 << 30);
    EXPECT_NEAR(static_cast<double>(inLowestThird) / draws, 1.0 / 3, 0.01);
}

struct FloatRangeCase {
    float min, max;
};

class RandomFloatRangeTest : public testing::TestWithParam<FloatRangeCase> {};

TEST_P(RandomFloatRangeTest, StaysInHalfOpenRange) {
    const auto [min, max] = GetParam();
    Random r(321);
    // Started at the opposite ends so that the first draw replaces both.
    float low = max, high = min;
    for (int i = 0; i < 20000; ++i) {
        const float v = r.Range(min, max);
        ASSERT_GE(v, min);
        ASSERT_LT(v, max);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    // The draws spread over the whole range, not a corner of it.
    EXPECT_LT(low, min + (max - min) * 0.01f);
    // For {-3, 3} the margin is 0.06, so some draw must lie below -2.94 and another above 2.94.
    EXPECT_GT(high, max - (max - min) * 0.01f);
}

INSTANTIATE_TEST_SUITE_P(Ranges, RandomFloatRangeTest,
                         testing::Values(FloatRangeCase{0.0f, 1.0f}, FloatRangeCase{-3.0f, 3.0f},
                                         FloatRangeCase{100.0f, 100.5f}));

TEST(RandomTest, FloatRangeNeverRoundsUpToMax) {
    // Near 1e7 floats are 1 apart: min + 8 * u rounds to max for u close to 1.
    const float min = 1e7f, max = 1e7f + 8.0f;
    Random r(8);
    std::map<float, int> seen;
    for (int i = 0; i < 5000; ++i) {
        const float v = r.Range(min, max);
        ASSERT_GE(v, min);
        ASSERT_LT(v, max);
        ++seen[v];
    }
    // Only the eight floats from min to min + 7 are allowed, and each must turn up.
    EXPECT_EQ(seen.size(), 8u);
}

TEST(RandomTest, EmptyFloatRangeGivesMin) {
    Random r(1);
    // No value fits min <= v < max here, so the half-open rule gives way and min itself comes
    // back.
    EXPECT_EQ(r.Range(2.5f, 2.5f), 2.5f);
}

TEST(RandomTest, ValueIsInUnitInterval) {
    Random r(11);
    double sum = 0;
    for (int i = 0; i < 50000; ++i) {
        const float v = r.Value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        const double d = r.ValueDouble();
        ASSERT_GE(d, 0.0);
        ASSERT_LT(d, 1.0);
        sum += v;
    }
    // Only the float draws are summed; the doubles are checked for their bounds.
    EXPECT_NEAR(sum / 50000, 0.5, 0.01);
}

TEST(RandomTest, NormalHasTheRequestedMeanAndSpread) {
    Random r(2024);
    const int n = 100000;
    double sum = 0, sumSq = 0;
    int withinOneSigma = 0;
    for (int i = 0; i < n; ++i) {
        const double v = r.Normal(10.0, 2.0);
        ASSERT_TRUE(std::isfinite(v));
        sum += v;
        sumSq += v * v;
        withinOneSigma += std::abs(v - 10.0) < 2.0;
    }
    const double mean = sum / n;
    // The variance is the mean of the squares less the square of the mean. For the requested
    // values that is 104 - 100 = 4, so the deviation is 2.
    const double stddev = std::sqrt(sumSq / n - mean * mean);
    EXPECT_NEAR(mean, 10.0, 0.05);
    EXPECT_NEAR(stddev, 2.0, 0.05);
    // About 68.27 percent of a normal distribution lies within one standard deviation. This tests
    // the shape, which mean and spread alone do not.
    EXPECT_NEAR(static_cast<double>(withinOneSigma) / n, 0.6827, 0.01);
}

TEST(RandomTest, ReseedingDropsTheCachedNormal) {
    Random a(3), b(3);
    a.Normal(0, 1);  // leaves the second value of the pair cached
    // If Seed kept the cached value, a would return it first while b starts on a fresh pair. The
    // two comparisons below cover both values of that pair.
    a.Seed(3);
    EXPECT_EQ(a.Normal(0, 1), b.Normal(0, 1));
    EXPECT_EQ(a.Normal(0, 1), b.Normal(0, 1));
}

}  // namespace
}  // namespace bs
