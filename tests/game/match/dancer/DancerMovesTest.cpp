#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "match/dancer/DancerMoves.h"
#include "match/dancer/DancerPose.h"
#include "match/dancer/DancerTempo.h"

using namespace bs;
using C = DancerPose::Channel;

namespace {

constexpr float kBeat = DancerTempo::beatSeconds;

std::vector<DancerPose> Samples(const AnimationClip& clip, int count, float span) {
    std::vector<DancerPose> out;
    for (int i = 0; i < count; ++i)
        out.push_back(DancerPose::FromClip(clip, span * static_cast<float>(i) / count));
    return out;
}

TEST(DancerMoves, FifteenDancesOfOneOrTwoBarsThatLoop) {
    ASSERT_EQ(DancerMoves::List().size(), 15u);
    for (int id = 1; id <= DancerMoves::danceCount; ++id) {
        SCOPED_TRACE(id);
        const auto clip = DancerMoves::DanceClip(id);
        ASSERT_NE(clip, nullptr);
        EXPECT_TRUE(clip->loop);
        const int bars = DancerMoves::List()[static_cast<size_t>(id - 1)].bars;
        EXPECT_TRUE(bars == 1 || bars == 2);
        EXPECT_NEAR(clip->length, bars * DancerTempo::barSeconds, 1e-5);
        EXPECT_EQ(clip->name, DancerMoves::StateName(id));
    }
    EXPECT_EQ(DancerMoves::DanceClip(0)->name, "Idle");
    EXPECT_EQ(DancerMoves::DanceClip(16), nullptr);
    EXPECT_EQ(DancerMoves::StateName(-1), "");
}

// Two moves are told apart by their poses over two bars: some channel differs widely at some
// moment (degrees, or hundredths of a unit).
TEST(DancerMoves, EveryDanceLooksDifferentFromEveryOther) {
    const float span = 2 * DancerTempo::barSeconds;
    std::vector<std::vector<DancerPose>> all;
    for (int id = 0; id <= DancerMoves::danceCount; ++id)
        all.push_back(Samples(*DancerMoves::DanceClip(id), 32, span));
    for (size_t a = 0; a < all.size(); ++a)
        for (size_t b = a + 1; b < all.size(); ++b) {
            float worst = 0;
            for (size_t i = 0; i < all[a].size(); ++i)
                worst = std::max(worst, DancerPose::Distance(all[a][i], all[b][i]));
            EXPECT_GT(worst, 30) << DancerMoves::StateName(static_cast<int>(a)) << " vs "
                                 << DancerMoves::StateName(static_cast<int>(b));
        }
}

TEST(DancerMoves, EveryDanceMovesAndEndsWhereItBegins) {
    for (int id = 0; id <= DancerMoves::danceCount; ++id) {
        SCOPED_TRACE(DancerMoves::StateName(id));
        const auto clip = DancerMoves::DanceClip(id);
        const DancerPose start = DancerPose::FromClip(*clip, 0);
        EXPECT_LT(DancerPose::Distance(start, DancerPose::FromClip(*clip, clip->length)), 0.01f);
        // No jump at the seam: across it the pose changes no faster than it does anywhere
        // inside the clip.
        const float eps = 1.0f / 240;
        float fastest = 0;
        for (float t = eps; t + 2 * eps < clip->length; t += eps)
            fastest = std::max(fastest, DancerPose::Distance(DancerPose::FromClip(*clip, t),
                                                             DancerPose::FromClip(*clip, t + 2 * eps)));
        const float seam = DancerPose::Distance(DancerPose::FromClip(*clip, clip->length - eps),
                                                DancerPose::FromClip(*clip, clip->length + eps));
        EXPECT_LE(seam, fastest * 1.1f + 1e-3f);
        if (id == 0) continue;  // the idle groove comes from the tempo, not the clip
        float moved = 0;
        for (const auto& p : Samples(*clip, 32, clip->length))
            moved = std::max(moved, DancerPose::Distance(start, p));
        EXPECT_GT(moved, 20);
    }
}

// The accents land on the beats: in every dance the hips sit lower on the beats than halfway
// between them.
TEST(DancerMoves, HipsDipOnTheBeat) {
    for (int id = 1; id <= DancerMoves::danceCount; ++id) {
        SCOPED_TRACE(DancerMoves::StateName(id));
        const auto clip = DancerMoves::DanceClip(id);
        const int beats = static_cast<int>(std::lround(clip->length / kBeat));
        float onBeat = 0, between = 0;
        for (int b = 0; b < beats; ++b) {
            onBeat += DancerPose::FromClip(*clip, b * kBeat)[C::HipY];
            between += DancerPose::FromClip(*clip, (b + 0.5f) * kBeat)[C::HipY];
        }
        EXPECT_LT(onBeat / beats, between / beats - 0.01f);
    }
}

TEST(DancerMoves, ReactionsPlayOnceAndSettle) {
    for (const char* name : {"Wrong", "Win", "Lose"}) {
        SCOPED_TRACE(name);
        const auto clip = DancerMoves::ReactionClip(name);
        ASSERT_NE(clip, nullptr);
        EXPECT_FALSE(clip->loop);
        EXPECT_GT(clip->length, 0.8f);
        EXPECT_LT(clip->length, 2.5f);
    }
    // The stumble comes back to the resting stance; the win ends with the arms up; the loss
    // ends lower than it began.
    const auto wrong = DancerMoves::ReactionClip("Wrong");
    EXPECT_LT(DancerPose::Distance(DancerPose::FromClip(*wrong, wrong->length), DancerPose::Rest()), 1.0f);
    const auto win = DancerMoves::ReactionClip("Win");
    EXPECT_GT(DancerPose::FromClip(*win, win->length)[C::ArmL], 120);
    EXPECT_GT(DancerPose::FromClip(*win, win->length)[C::ArmR], 120);
    float highest = 0;
    for (const auto& p : Samples(*win, 48, win->length)) highest = std::max(highest, p[C::HipY]);
    EXPECT_GT(highest, 0.25f);  // a real jump
    const auto lose = DancerMoves::ReactionClip("Lose");
    EXPECT_LT(DancerPose::FromClip(*lose, lose->length)[C::HipY], -0.1f);
    EXPECT_EQ(DancerMoves::ReactionClip("Dance"), nullptr);
}

TEST(DancerMoves, ControllerHasTheParameterTheTriggersAndAStatePerMove) {
    const auto c = DancerMoves::Controller();
    auto has = [&](const std::string& name, bool trigger) {
        for (const auto& p : c->parameters)
            if (p.name == name) return p.trigger == trigger;
        return false;
    };
    EXPECT_TRUE(has("DanceID", false));
    EXPECT_TRUE(has("Wrong", true));
    EXPECT_TRUE(has("Win", true));
    EXPECT_TRUE(has("Lose", true));
    EXPECT_EQ(c->states[static_cast<size_t>(c->DefaultStateIndex())].name, "Idle");
    for (int id = 1; id <= DancerMoves::danceCount; ++id) {
        const int s = c->StateIndex(DancerMoves::StateName(id));
        ASSERT_GE(s, 0);
        EXPECT_EQ(c->states[static_cast<size_t>(s)].clip, DancerMoves::DanceClip(id));
        EXPECT_TRUE(DancerMoves::IsBeatLocked(DancerMoves::StateName(id)));
    }
    for (const char* r : {"Idle", "Wrong", "Win", "Lose"}) {
        EXPECT_GE(c->StateIndex(r), 0);
        EXPECT_FALSE(DancerMoves::IsBeatLocked(r));
    }
}

// An animator driven by the tempo on frame time (no music playing): a move waits for the bar
// line and then keeps the clock's phase, at any frame rate.
class DancerTempoTest : public ::testing::Test {
protected:
    Engine engine;
    Node* dancer = nullptr;
    DancerTempo* tempo = nullptr;
    Animator* animator = nullptr;

    void SetUp() override {
        Engine::BuildScope scope(engine);
        dancer = engine.CreateNode("Dancer");
        DancerPose::BuildNodes(*dancer);
        tempo = dancer->AddBehaviour<DancerTempo>();
        animator = dancer->AddBehaviour<Animator>();
        animator->SetController(DancerMoves::Controller());
    }
    void Run(double seconds, int fps) { engine.Advance(seconds, fps); }
    // Seconds of the clock since the state's bar, against the state's own time.
    double PhaseError() const {
        const double len = DancerMoves::StateLength(*animator);
        const double expected = std::fmod(tempo->Clock() - tempo->Anchor(), len);
        const double actual = std::fmod(static_cast<double>(animator->StateTime()), len);
        return std::remainder(expected - actual, len);
    }
};

TEST_F(DancerTempoTest, ANewMoveStartsOnTheNextBarLine) {
    Run(0.4, 60);
    animator->SetInteger("DanceID", 5);
    double entered = -1;
    for (int i = 0; i < 200 && entered < 0; ++i) {
        engine.Step(1.0 / 60);
        if (animator->CurrentState() == "Pump") entered = tempo->Clock();
    }
    ASSERT_GT(entered, 0);
    // The frame in which the clock crossed 1.5 s.
    EXPECT_GE(entered, DancerTempo::barSeconds);
    EXPECT_LT(entered, DancerTempo::barSeconds + 1.5 / 60);
    engine.Step(1.0 / 60);  // the tempo takes the new state's bar in the frame after
    EXPECT_NEAR(tempo->Anchor(), DancerTempo::barSeconds, 1e-6);

    // A change mid-bar waits again.
    Run(0.5, 60);
    animator->SetInteger("DanceID", 9);
    Run(0.3, 60);
    EXPECT_EQ(animator->CurrentState(), "Pump");
    Run(0.8, 60);
    EXPECT_EQ(animator->CurrentState(), "KickBallChange");
    EXPECT_NEAR(tempo->Anchor(), 2 * DancerTempo::barSeconds, 1e-6);
}

TEST_F(DancerTempoTest, ADanceStaysInPhaseWithTheClockAtAnyFrameRate) {
    animator->SetInteger("DanceID", 2);
    for (int fps : {30, 60, 144, 37}) {
        SCOPED_TRACE(fps);
        Run(7.3, fps);
        ASSERT_EQ(animator->CurrentState(), "SideClap");
        EXPECT_LT(std::fabs(PhaseError()), 1e-3);
    }
}

TEST_F(DancerTempoTest, ReactionsInterruptAtOnceAndTheDanceResumesOnABar) {
    animator->SetInteger("DanceID", 3);
    Run(2.0, 60);
    ASSERT_EQ(animator->CurrentState(), "ArmWave");
    animator->SetTrigger("Wrong");
    engine.Step(1.0 / 60);
    EXPECT_EQ(animator->CurrentState(), "Wrong");
    engine.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(animator->speed, 1.0f);  // a reaction runs on frame time
    Run(1.25, 60);
    EXPECT_EQ(animator->CurrentState(), "Idle");
    Run(1.5, 60);
    EXPECT_EQ(animator->CurrentState(), "ArmWave");
    EXPECT_LT(std::fabs(PhaseError()), 1e-3);

    animator->SetInteger("DanceID", 0);
    animator->SetTrigger("Win");
    engine.Step(1.0 / 60);
    EXPECT_EQ(animator->CurrentState(), "Win");
    Run(3, 60);
    EXPECT_EQ(animator->CurrentState(), "Win");  // the match is over: no dance takes it back
}

TEST_F(DancerTempoTest, TheBarTriggerLastsOneFrame) {
    Run(1.45, 60);
    EXPECT_FALSE(animator->IsTriggerSet("Bar"));
    // Over the bar line with nothing to change: the trigger does not linger for later.
    Run(0.2, 60);
    EXPECT_FALSE(animator->IsTriggerSet("Bar"));
    animator->SetInteger("DanceID", 7);
    engine.Step(1.0 / 60);
    EXPECT_EQ(animator->CurrentState(), "Idle");
}

TEST(DancerMenuController, CyclesMovesWithoutParameters) {
    Engine engine;
    Node* dancer = nullptr;
    Animator* animator = nullptr;
    {
        Engine::BuildScope scope(engine);
        dancer = engine.CreateNode("Dancer");
        DancerPose::BuildNodes(*dancer);
        dancer->AddBehaviour<DancerTempo>();
        animator = dancer->AddBehaviour<Animator>();
        animator->SetController(DancerMoves::MenuController());
    }
    std::vector<std::string> seen{animator->CurrentState()};
    for (int i = 0; i < 60 * 40; ++i) {
        engine.Step(1.0 / 60);
        if (animator->CurrentState() != seen.back()) seen.push_back(animator->CurrentState());
    }
    EXPECT_GE(seen.size(), 5u);
    for (const auto& s : seen) EXPECT_TRUE(DancerMoves::IsBeatLocked(s)) << s;
}

}  // namespace
