/*
 * Drives tweens on nodes, elements and plain values through an Engine with a simulated clock, and
 * checks the values written, the callbacks fired and the tweens left alive. A Tween call registers
 * work with the engine's TweenSystem and returns a handle for chained options; nothing moves until
 * the engine is stepped. Most tests step with Run, whose binary-exact frames let them compare end
 * values with plain equality. Callbacks capture locals by reference, so a tween has to finish or
 * be killed before those locals go out of scope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/anim/TweenSystem.h"
#include "engine/core/Engine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"

using namespace bs;

namespace {

class Tweens : public ::testing::Test {
protected:
    // Must stay declared above node, whose initialiser already calls into the engine.
    Engine engine;
    Node* node = engine.CreateNode("n");
    // Frames of an eighth of a second: exact in binary, so tween ends fall on frames.
    void Run(double seconds) { engine.Advance(seconds, 8); }
};

TEST_F(Tweens, TheSystemIsAddedOnFirstUseAndOnlyOnce) {
    EXPECT_EQ(engine.GetSystem<TweenSystem>(), nullptr);
    // Creating a tween is what installs the system; the lookup above must not do so itself.
    TweenScale(node, 2, 1);
    TweenSystem* first = engine.GetSystem<TweenSystem>();
    ASSERT_NE(first, nullptr);
    TweenAnchoredX(node, 5, 1);
    EXPECT_EQ(engine.GetSystem<TweenSystem>(), first);
    EXPECT_EQ(first->ActiveCount(), 2);
}

// Half way, OutQuad gives 1 - 0.5^2 = 0.75 and so x = 75, where the linear tween beside it stands
// at 50. Two nodes keep the tweens from writing the same field.
TEST_F(Tweens, DefaultCurveIsOutQuad) {
    TweenAnchoredX(node, 100, 1);
    Node* other = engine.CreateNode("other");
    TweenAnchoredX(other, 100, 1).SetEase(Ease::Linear);
    Run(0.5);
    EXPECT_FLOAT_EQ(node->anchoredPosition.x, 75);
    EXPECT_FLOAT_EQ(other->anchoredPosition.x, 50);
}

TEST_F(Tweens, StepsThenCompletesOnceAtTheExactEndValue) {
    node->scale = {0.2f, 0.2f, 0.2f};
    std::vector<std::string> log;
    Tween t = TweenScale(node, 1, 0.5f)
                  .SetEase(Ease::OutBack)
                  .OnUpdate([&] { log.push_back("step " + std::to_string(node->scale.x)); })
                  .OnComplete([&] { log.push_back("done " + std::to_string(node->scale.x)); });
    // Two of the four frames: at progress 0.5 OutBack is about 1.0877, so the scale is near 0.2 +
    // 0.8 * 1.0877 = 1.07.
    Run(0.25);
    // OutBack overshoots past the end on the way.
    EXPECT_GT(node->scale.x, 0.2f);
    Run(0.25);
    EXPECT_EQ(node->scale, Vec3::One());
    EXPECT_FALSE(t.IsActive());
    // Runs on well past the end so that a repeated step or completion would show up in the log's
    // size.
    Run(1);
    ASSERT_EQ(log.size(), 5u);  // four steps, the last writing the end value, then completion
    EXPECT_EQ(log[3], "step " + std::to_string(1.0f));
    EXPECT_EQ(log[4], "done " + std::to_string(1.0f));
    EXPECT_EQ(TweenCount(node), 0);
}

// Starts its tween from inside the first Update, while the engine is in the middle of a frame; the
// flag keeps later frames from starting more.
struct Mover : Behaviour {
    void Update() override {
        if (!started) TweenAnchoredY(node, 100, 1).SetEase(Ease::Linear);
        started = true;
    }
    bool started = false;
};

TEST_F(Tweens, ATweenCreatedDuringAFrameFirstMovesInTheNext) {
    node->AddBehaviour<Mover>();
    // The frame that creates the tween must not also advance it, or y would already be 25 here and
    // 50 after the second step.
    engine.Step(0.25);
    EXPECT_EQ(node->anchoredPosition.y, 0);
    engine.Step(0.25);
    EXPECT_FLOAT_EQ(node->anchoredPosition.y, 25);
}

TEST_F(Tweens, DelayHoldsTheStartValueThenCarriesItsRemainder) {
    node->scale = {0.2f, 0.2f, 0.2f};
    int steps = 0;
    TweenScale(node, 1, 1).SetEase(Ease::Linear).SetDelay(0.5f).OnUpdate([&] { ++steps; });
    node->scale = {0.4f, 0.4f, 0.4f};  // the start is read when the delay ends
    Run(0.375);
    EXPECT_EQ(node->scale.x, 0.4f);
    EXPECT_EQ(steps, 0);
    // Time stands at 0.375, so this step reaches 0.625, which is 0.125 past the delay: 0.4 + 0.6 *
    // 0.125 = 0.475.
    engine.Step(0.25);  // a frame that crosses the end of the delay moves by what is left of it
    EXPECT_FLOAT_EQ(node->scale.x, 0.475f);
    Run(0.875);
    EXPECT_EQ(node->scale.x, 1.0f);
}

TEST_F(Tweens, YoyoOfTwoLoopsEndsExactlyAtTheStart) {
    for (Ease ease :
         {Ease::Linear, Ease::OutQuad, Ease::OutBack, Ease::InOutBack, Ease::OutElastic, Ease::OutBounce}) {
        SCOPED_TRACE(std::string(Easing::Name(ease)));
        // These locals live for one pass of the loop only; the tween that refers to them is over
        // before the pass ends.
        float value = 0.3f;
        int completed = 0;
        TweenValue(
            node, [&] { return value; }, [&](float v) { value = v; }, 1.7f, 0.375f)
            .SetEase(ease)
            .SetLoops(2, LoopType::Yoyo)
            .OnComplete([&] { ++completed; });
        Run(0.375);
        EXPECT_FLOAT_EQ(value, 1.7f);  // the turn
        Run(0.125);
        EXPECT_NE(value, 0.3f);
        Run(0.25);
        // Exact on purpose: start + (end - start) * 0 is the wanted result, and a curve evaluated
        // close to zero would leave a rounding error behind.
        EXPECT_EQ(value, 0.3f);
        EXPECT_EQ(completed, 1);
        // Time beyond the second loop must neither move the value again nor complete a second
        // time.
        Run(0.5);
        EXPECT_EQ(value, 0.3f);
    }
}

TEST_F(Tweens, RestartLoopsJumpBackToTheStartEachLoop) {
    TweenAnchoredX(node, 100, 0.5f).SetEase(Ease::Linear).SetLoops(3);
    // 0.625 s is one loop of 0.5 s plus 0.125 s, a quarter of the second loop, hence 25. The
    // remaining 0.875 s brings the total to 1.5 s, the end of the third loop, where the value
    // rests at the target instead of jumping back.
    Run(0.625);
    EXPECT_FLOAT_EQ(node->anchoredPosition.x, 25);
    Run(0.875);
    EXPECT_EQ(node->anchoredPosition.x, 100);
    EXPECT_EQ(TweenCount(node), 0);
}

TEST_F(Tweens, AnEndlessLoopKeepsRunningInPhase) {
    int completed = 0;
    Tween t = TweenAnchoredX(node, 100, 0.5f).SetLoops(-1, LoopType::Yoyo).OnComplete([&] { ++completed; });
    Run(1000.25);  // 2000 loops and half of the next, forwards
    EXPECT_TRUE(t.IsActive());
    EXPECT_EQ(completed, 0);
    EXPECT_NEAR(node->anchoredPosition.x, 100 * Easing::Evaluate(Ease::OutQuad, 0.5f), 1e-3f);
    // The way back replays the curve with time reversed: half way back is again the curve at 0.5,
    // giving 75, and a further 0.125 s leaves a quarter of the loop, so the curve at 0.25 gives
    // 43.75.
    Run(0.5);  // half way back
    EXPECT_NEAR(node->anchoredPosition.x, 100 * Easing::Evaluate(Ease::OutQuad, 0.5f), 1e-3f);
    Run(0.125);
    EXPECT_NEAR(node->anchoredPosition.x, 100 * Easing::Evaluate(Ease::OutQuad, 0.25f), 1e-3f);
}

// Completing writes the final value through the normal step, so OnUpdate fires once more before
// OnComplete: two frames plus one make three steps. Without completing, x stays at 25, y at 10,
// and no callback follows the kill.
TEST_F(Tweens, KillStopsWhereItIsOrJumpsToTheEnd) {
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete ? "completing" : "not completing");
        node->anchoredPosition = {};
        int steps = 0, completed = 0;
        TweenAnchoredX(node, 100, 1).SetEase(Ease::Linear).OnUpdate([&] { ++steps; }).OnComplete([&] {
            ++completed;
        });
        TweenAnchoredY(node, 40, 1).SetEase(Ease::Linear).SetLoops(2, LoopType::Yoyo);
        Run(0.25);
        // The result is the number of tweens killed, here the one on x and the one on y.
        EXPECT_EQ(KillTweensOf(node, complete), 2);
        EXPECT_EQ(node->anchoredPosition.x, complete ? 100 : 25);
        EXPECT_EQ(node->anchoredPosition.y, complete ? 0 : 10);  // an even yoyo completes at its start
        EXPECT_EQ(completed, complete ? 1 : 0);
        EXPECT_EQ(steps, complete ? 3 : 2);
        Run(1);
        EXPECT_EQ(node->anchoredPosition.x, complete ? 100 : 25);
        EXPECT_EQ(TweenCount(node), 0);
        EXPECT_EQ(completed, complete ? 1 : 0);
    }
}

// A tween made for an element belongs to that element, so killing by element is narrower than
// killing by node: the fade freezes at 0.5 while the scale goes on to 2.
TEST_F(Tweens, KillingAnElementsTweensLeavesTheNodesOthersRunning) {
    auto* group = node->AddBehaviour<CanvasGroup>();
    group->alpha = 0;
    TweenFade(group, 1, 1).SetEase(Ease::Linear);
    TweenScale(node, 2, 1).SetEase(Ease::Linear);
    Run(0.5);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);
    EXPECT_EQ(KillTweensOf(group), 1);
    Run(0.5);
    EXPECT_FLOAT_EQ(group->alpha, 0.5f);
    EXPECT_EQ(node->scale.x, 2.0f);
}

// Lives on the node that gets destroyed, so a callback that outlived the node would write into a
// dead object.
struct Counter : Behaviour {
    int calls = 0;
};

TEST_F(Tweens, TweensDieWithTheirNodeWithoutCallbacks) {
    // Destroys its victim from inside a frame, then clears the pointer so that the next Update
    // doesn't touch a node that is gone.
    struct Destroyer : Behaviour {
        Node* victim = nullptr;
        void Update() override {
            if (victim) victim->Destroy();
            victim = nullptr;
        }
    };
    // Both moments matter: between frames no tween is being stepped, whereas in an update the node
    // goes away while the engine is walking through its work.
    for (bool duringFrame : {false, true}) {
        SCOPED_TRACE(duringFrame ? "destroyed in an update" : "destroyed between frames");
        Node* parent = engine.CreateNode("parent");
        Node* child = parent->CreateChild("child");
        auto* counter = parent->AddBehaviour<Counter>();
        int calls = 0;
        // The callbacks also reach into the destroyed behaviour: running them would be a use after free.
        auto call = [counter, &calls] {
            ++counter->calls;
            ++calls;
        };
        TweenScale(parent, 2, 1).OnUpdate(call).OnComplete(call);
        TweenAnchoredPos(child, {5, 5}, 1).OnUpdate(call);
        TweenValue(
            child, [] { return 0; }, [call](int) { call(); }, 10, 1);
        // One frame gives one call for each of the three tweens; the value tween has no OnUpdate
        // and reports through its setter. Two of them sit on the child, which dies with its
        // parent.
        Run(0.125);
        EXPECT_EQ(calls, 3);
        const int before = engine.GetSystem<TweenSystem>()->ActiveCount();
        if (duringFrame)
            engine.CreateNode("destroyer")->AddBehaviour<Destroyer>()->victim = parent;
        else
            parent->Destroy();
        // Longer than the one-second tweens, so a survivor would have stepped and completed within
        // this run.
        Run(2);
        EXPECT_EQ(calls, 3);
        EXPECT_EQ(engine.GetSystem<TweenSystem>()->ActiveCount(), before - 3);
    }
}

TEST_F(Tweens, PunchReturnsExactlyToRest) {
    // With elasticity 1 the scale swings to both sides of rest; with 0 it only leaves on the
    // punched side, so lowest keeps its initial zero.
    for (float elasticity : {1.0f, 0.0f}) {
        SCOPED_TRACE("elasticity " + std::to_string(elasticity));
        const Vec3 rest{1.3f, 0.7f, 1};
        node->scale = rest;
        float highest = 0, lowest = 0;
        PunchScale(node, {0.5f, 0.5f, 0.5f}, 0.5f, 10, elasticity).SetEase(Ease::Linear).OnUpdate([&] {
            highest = std::max(highest, node->scale.x - rest.x);
            lowest = std::min(lowest, node->scale.x - rest.x);
        });
        // 40 fine frames instead of the four that Run would take, which would miss the peaks of
        // the swing.
        engine.Advance(0.5, 80);
        EXPECT_EQ(node->scale, rest);
        EXPECT_GT(highest, 0.4f);
        if (elasticity > 0)
            EXPECT_LT(lowest, -0.2f);
        else
            EXPECT_EQ(lowest, 0.0f);
    }
}

TEST_F(Tweens, SnappingWritesWholeUnits) {
    Node* free = engine.CreateNode("free");
    TweenAnchoredPos(node, {100.6f, -33.3f}, 1).SetSnapping();
    // The control: the same motion without snapping must show fractions, otherwise whole positions
    // on the other node would prove nothing.
    TweenAnchoredPos(free, {100.6f, -33.3f}, 1);
    bool freeEverFractional = false;
    for (int i = 0; i < 10; ++i) {
        engine.Step(0.1);
        EXPECT_EQ(node->anchoredPosition.x, std::round(node->anchoredPosition.x));
        EXPECT_EQ(node->anchoredPosition.y, std::round(node->anchoredPosition.y));
        freeEverFractional |= free->anchoredPosition.x != std::round(free->anchoredPosition.x);
    }
    // Ten steps of 0.1 may add up to slightly less than 1, so a little extra time makes sure both
    // tweens have ended.
    Run(0.25);
    EXPECT_EQ(node->anchoredPosition, (Vec2{101, -33}));
    EXPECT_TRUE(freeEverFractional);
}

TEST_F(Tweens, IntegerThroughGetterAndSetter) {
    int score = 60;
    std::vector<int> shown;
    TweenValue(
        node, [&] { return score; }, [&](int v) { score = v; }, 1234, 0.5f)
        .OnUpdate([&] { shown.push_back(score); });
    engine.Advance(0.5, 60);
    ASSERT_EQ(shown.size(), 30u);
    EXPECT_EQ(shown.back(), 1234);
    // OutQuad never overshoots, so a rounded score that counts up must not step back.
    for (size_t i = 1; i < shown.size(); ++i) EXPECT_LE(shown[i - 1], shown[i]);
    // The first frame of OutQuad from 60 to 1234: 60 + 1174 * (1 - (29/30)^2), rounded.
    EXPECT_EQ(shown.front(), static_cast<int>(std::lround(60 + 1174 * (1 - (29.0 / 30) * (29.0 / 30)))));
}

TEST_F(Tweens, ColourAndFadesOfElements) {
    auto* image = node->AddBehaviour<Image>();
    auto* group = node->AddBehaviour<CanvasGroup>();
    image->color = {0, 0, 0, 1};
    group->alpha = 0;
    TweenColor(image, {1, 0.5f, 0.25f, 0.5f}, 1).SetEase(Ease::Linear);
    TweenFade(group, 1, 1);
    Run(0.5);
    EXPECT_FLOAT_EQ(image->color.g, 0.25f);
    EXPECT_FLOAT_EQ(image->color.a, 0.75f);
    EXPECT_FLOAT_EQ(group->alpha, 0.75f);
    // This fade overlaps the last half of the colour tween and ends in the same frame. The colour
    // tween aims for alpha 0.5, so a final alpha of 0 shows that the tween started later has the
    // last word.
    TweenFade(image, 0, 0.5f);
    Run(0.5);
    EXPECT_EQ(image->color, (Color{1, 0.5f, 0.25f, 0}));
    EXPECT_EQ(group->alpha, 1.0f);
}

// With a time scale of zero only tweens on unscaled time can move, as a pause menu's animation
// must.
TEST_F(Tweens, UnscaledTimeIgnoresTheTimeScale) {
    Node* real = engine.CreateNode("real");
    engine.time.timeScale = 0;
    TweenAnchoredX(node, 100, 1);
    TweenAnchoredX(real, 100, 1).SetUnscaledTime();
    Run(1);
    EXPECT_EQ(node->anchoredPosition.x, 0);
    EXPECT_EQ(real->anchoredPosition.x, 100);
}

TEST_F(Tweens, ThenStartsTheNextFromWhereTheFirstEnded) {
    std::vector<std::string> log;
    TweenScale(node, 0.8f, 0.25f)
        .OnComplete([&] { log.push_back("first"); })
        .Then(TweenScale(node, 1, 0.25f).SetEase(Ease::Linear).OnComplete([&] { log.push_back("second"); }));
    Run(0.25);
    EXPECT_FLOAT_EQ(node->scale.x, 0.8f);
    // Half of the second tween: from 0.8 to 1 linearly is 0.9. Its start is thus read when its
    // turn comes, not when the chain is built.
    Run(0.125);
    EXPECT_FLOAT_EQ(node->scale.x, 0.9f);
    Run(0.125);
    EXPECT_EQ(node->scale.x, 1.0f);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));

    // Killing the first of a chain without completing drops the rest.
    Tween first = TweenScale(node, 2, 0.25f);
    Tween second = first.Then(TweenScale(node, 3, 0.25f));
    Run(0.125);
    first.Kill();
    EXPECT_FALSE(second.IsActive());
}

TEST_F(Tweens, CallbacksMayRestartTweensOnTheSameNode) {
    // The pop of a judgement label: each end restarts it until told to stop.
    int pops = 0;
    // A named std::function, because the lambda has to call itself from the completion callback.
    std::function<void()> pop = [&] {
        node->scale = {0.2f, 0.2f, 0.2f};
        TweenScale(node, 1, 0.25f).OnComplete([&] {
            if (++pops < 3)
                pop();
            else
                KillTweensOf(node, true);
        });
    };
    // The third completion kills with completion requested, while that very tween is completing.
    // It must not complete again, or pops would go past 3.
    pop();
    Run(2);
    EXPECT_EQ(pops, 3);
    EXPECT_EQ(TweenCount(node), 0);
    EXPECT_EQ(node->scale, Vec3::One());
}

TEST_F(Tweens, AnOldHandleDoesNotReachTheTweenThatReusedItsSlot) {
    Tween old = TweenAnchoredX(node, 100, 0.25f);
    Run(0.5);
    ASSERT_FALSE(old.IsActive());
    // Runs from 100 to 0 in the place the finished tween left. Calls through the stale handle must
    // do nothing: had InQuad got through, the half-way value would be 75 instead of 50.
    Tween fresh = TweenAnchoredX(node, 0, 1).SetEase(Ease::Linear);
    old.SetEase(Ease::InQuad).SetLoops(-1);
    old.Kill();
    EXPECT_TRUE(fresh.IsActive());
    Run(0.5);
    EXPECT_FLOAT_EQ(node->anchoredPosition.x, 50);
    EXPECT_FALSE(Tween().IsActive());
}

TEST_F(Tweens, FromWritesTheStartAtOnce) {
    TweenScale(node, 1, 1).From(0.2f).SetEase(Ease::Linear).SetDelay(0.5f);
    EXPECT_EQ(node->scale, (Vec3{0.2f, 0.2f, 0.2f}));
    // Half a second goes to the delay, half to the tween: 0.2 + 0.8 * 0.5 = 0.6.
    Run(1);
    EXPECT_FLOAT_EQ(node->scale.y, 0.6f);
}

}  // namespace
