/*
 * Pins down when a behaviour's coroutines and named delayed calls run, and what ends them early.
 * Waiter logs an event with the frame number at each stage, so comparing the log checks both the
 * order and the exact frame. A test starts the work, moves the engine's clock by Step or Advance,
 * then reads the log; nothing resumes between those calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"

using namespace bs;

namespace {

struct Waiter : Behaviour {
    std::vector<std::string> log;
    bool gate = false;
    Routine Script() {
        log.push_back("begin@" + std::to_string(GetEngine().time.frameCount));
        co_await NextFrame();
        log.push_back("frame@" + std::to_string(GetEngine().time.frameCount));
        co_await WaitForSeconds(0.5);
        log.push_back("seconds@" + std::to_string(GetEngine().time.frameCount));
        co_await WaitUntil([this] { return gate; });
        log.push_back("until@" + std::to_string(GetEngine().time.frameCount));
    }
    void Shout() { log.push_back("shout@" + std::to_string(GetEngine().time.frameCount)); }
    // The call is queued under the method's own name, so IsInvoking and CancelInvoke find it as
    // "Shout".
    void ScheduleShout() { BS_INVOKE(Shout, 0.5f); }
};

TEST(Routines, WaitsResumeOnTheRightFrames) {
    Engine engine;
    auto* w = engine.CreateNode("w")->AddBehaviour<Waiter>();
    w->StartRoutine(w->Script());  // outside a frame: frame 0
    EXPECT_EQ(w->log, (std::vector<std::string>{"begin@0"}));
    engine.Step(0.1);         // frame 1
    engine.Advance(0.5, 10);  // frames 2..6, the half second ends in frame 6
    w->gate = true;
    engine.Step(0.1);  // frame 7
    EXPECT_EQ(w->log, (std::vector<std::string>{"begin@0", "frame@1", "seconds@6", "until@7"}));
    EXPECT_EQ(engine.RoutineCount(), 0u);
}

TEST(Routines, WaitForSecondsFollowsTheTimeScale) {
    Engine engine;
    auto* w = engine.CreateNode("w")->AddBehaviour<Waiter>();
    engine.time.timeScale = 0.5f;
    w->StartRoutine(w->Script());
    engine.Step(0.1);  // NextFrame done at frame 1
    engine.Advance(0.5, 10);
    EXPECT_EQ(w->log.size(), 2u);  // only a quarter second of scaled time has passed
    // Another five frames add 0.25 s of scaled time and complete the 0.5 s wait. The script then
    // stops at the gate, which stays false, so the log holds at three entries.
    engine.Advance(0.5, 10);
    EXPECT_EQ(w->log.size(), 3u);
}

TEST(Routines, StopWithTheirNodeAndOnDeactivation) {
    Engine engine;
    Node* a = engine.CreateNode("a");
    auto* wa = a->AddBehaviour<Waiter>();
    wa->StartRoutine(wa->Script());
    Node* b = engine.CreateNode("b");
    auto* wb = b->AddBehaviour<Waiter>();
    wb->StartRoutine(wb->Script());
    EXPECT_EQ(engine.RoutineCount(), 2u);
    // One routine ends by deactivation and the other by destruction. The count is read after a
    // step.
    b->SetActive(false);
    a->Destroy();
    engine.Step(0.1);
    EXPECT_EQ(engine.RoutineCount(), 0u);
    EXPECT_EQ(wb->log, (std::vector<std::string>{"begin@0"}));
}

TEST(DelayedCalls, RunOnceAfterTheDelayAndCancelByName) {
    Engine engine;
    auto* w = engine.CreateNode("w")->AddBehaviour<Waiter>();
    w->Invoke("Shout", 0.25f, [w] { w->Shout(); });
    w->ScheduleShout();
    EXPECT_TRUE(w->IsInvoking("Shout"));
    engine.Advance(0.3, 10);  // frames 1..3: the first fires at frame 3 (0.3 s)
    EXPECT_EQ(w->log, (std::vector<std::string>{"shout@3"}));
    // At 0.3 s the 0.5 s call from ScheduleShout is still pending; cancelling by name removes it,
    // so the log stays at one entry.
    w->CancelInvoke("Shout");
    EXPECT_FALSE(w->IsInvoking("Shout"));
    engine.Advance(1.0, 10);
    EXPECT_EQ(w->log.size(), 1u);
}

TEST(DelayedCalls, DieWithTheNode) {
    Engine engine;
    Node* n = engine.CreateNode("w");
    auto* w = n->AddBehaviour<Waiter>();
    int fired = 0;
    w->Invoke("Later", 0.1f, [&fired] { ++fired; });
    n->Destroy();
    engine.Advance(1.0, 10);
    EXPECT_EQ(fired, 0);
}

}  // namespace
