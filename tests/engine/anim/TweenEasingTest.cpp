/*
 * Pins down the easing curves through three calls: Evaluate for the value at a time, Name for the
 * label and Parse for the way back. A loop over the enum's indices covers end points and names, so
 * a curve added below Count is tested without edits here, while a table of samples fixes the
 * shapes in between. SCOPED_TRACE puts the curve's name into a failure message.
 */
#include <gtest/gtest.h>

#include "engine/anim/Easing.h"

using namespace bs;

namespace {

TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOneExactly) {
    for (int i = 0; i < Easing::Count; ++i) {
        const Ease ease = static_cast<Ease>(i);
        SCOPED_TRACE(std::string(Easing::Name(ease)));
        EXPECT_EQ(Easing::Evaluate(ease, 0), 0.0f);
        EXPECT_EQ(Easing::Evaluate(ease, 1), 1.0f);
        // Outside the range the curve holds its end points.
        EXPECT_EQ(Easing::Evaluate(ease, -0.5f), 0.0f);
        EXPECT_EQ(Easing::Evaluate(ease, 1.5f), 1.0f);
    }
}

struct Point {
    Ease ease;
    float t;
    float expected;
};

// Values worked out by hand from the standard formulas.
TEST(Easing, KnownPointsOfTheStandardCurves) {
    // For instance OutElastic at 0.5 is 1 + 2^-5 * sin(150 degrees) = 1.015625, and InBounce at
    // 0.5 mirrors OutBounce: 1 - 0.765625 = 0.234375.
    const Point points[] = {
        {Ease::Linear, 0.3f, 0.3f},
        {Ease::InQuad, 0.5f, 0.25f},
        {Ease::OutQuad, 0.5f, 0.75f},
        {Ease::OutQuad, 0.25f, 0.4375f},
        {Ease::InOutQuad, 0.25f, 0.125f},
        {Ease::InOutQuad, 0.75f, 0.875f},
        {Ease::OutCubic, 0.5f, 0.875f},
        {Ease::InOutCubic, 0.25f, 0.0625f},
        {Ease::OutSine, 0.5f, 0.70710678f},
        {Ease::InOutSine, 0.25f, 0.14644661f},
        {Ease::InOutSine, 0.5f, 0.5f},
        {Ease::OutExpo, 0.5f, 0.96875f},
        {Ease::InCirc, 0.5f, 0.13397460f},
        {Ease::OutBack, 0.5f, 1.08769750f},  // overshoots
        {Ease::InBack, 0.5f, -0.08769750f},
        {Ease::InOutBack, 0.5f, 0.5f},
        {Ease::InOutBack, 0.25f, -0.09968184f},
        {Ease::OutElastic, 0.075f, 1.0f},  // first crossing of the end value
        {Ease::OutElastic, 0.5f, 1.015625f},
        {Ease::OutBounce, 1 / 2.75f, 1.0f},  // first bounce touches the floor
        {Ease::OutBounce, 0.5f, 0.765625f},
        {Ease::InBounce, 0.5f, 0.234375f},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(std::string(Easing::Name(p.ease)) + " at " + std::to_string(p.t));
        EXPECT_NEAR(Easing::Evaluate(p.ease, p.t), p.expected, 1e-5f);
    }
}

TEST(Easing, NamesRoundTrip) {
    for (int i = 0; i < Easing::Count; ++i) {
        Ease parsed = Ease::Linear;
        ASSERT_TRUE(Easing::Parse(Easing::Name(static_cast<Ease>(i)), parsed));
        EXPECT_EQ(parsed, static_cast<Ease>(i));
    }
    // Parsing is case-sensitive, and a failed parse must leave the caller's value alone; starting
    // from something other than Linear would expose a reset to the first curve.
    Ease untouched = Ease::OutBack;
    EXPECT_FALSE(Easing::Parse("outback", untouched));
    EXPECT_EQ(untouched, Ease::OutBack);
}

}  // namespace
