/*
 * Builds a fixed scene, steps it unmeasured until it is warm, then times each further step on its
 * own and reads the allocation counter once before and once after the whole timed loop. Nothing is
 * printed until the measuring is over, so output costs neither time nor allocations in the
 * figures.
 */
#include "FrameBench.h"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "AllocationCounter.h"
#include "engine/anim/Tween.h"
#include "engine/anim/TweenSystem.h"
#include "engine/core/Engine.h"

namespace {

using namespace bs;

// A small per-frame job, like a HUD widget that follows a value.
struct Spinner : Behaviour {
    float speed = 30;
    void Update() override { node->rotation.z += speed * GetEngine().time.deltaTime; }
};

// Its routine never ends, so the number of waiting routines holds for the whole run. The long wait
// of 1e6 seconds is 60 million frames at 1/60 s.
struct Sleeper : Behaviour {
    bool everyFrame = false;
    Routine Wait() {
        for (;;) {
            if (everyFrame)
                co_await NextFrame();
            else
                co_await WaitForSeconds(1e6);
        }
    }
};

double Percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    // Nearest rank: for 100 values and p = 0.99 this is 98.51, cut to index 98. At least one value
    // is needed.
    size_t i = static_cast<size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(i, v.size() - 1)];
}

}  // namespace

void RunFrameBench(int frames) {
    Engine engine;
    // 10 panels of 99 elements each plus their 10 panel nodes: 1,000 nodes.
    std::vector<Node*> leaves;
    for (int p = 0; p < 10; ++p) {
        Node* panel = engine.CreateNode(fmt::format("panel{}", p));
        for (int i = 0; i < 99; ++i) {
            Node* n = panel->CreateChild(fmt::format("item{}", i));
            n->AddBehaviour<Spinner>();
            leaves.push_back(n);
        }
    }
    // Durations run from 0.5 s to 0.999 s, so the tweens do not all turn round on the same frame,
    // and endless loops keep all 500 active.
    for (int i = 0; i < 500; ++i)
        TweenScale(leaves[static_cast<size_t>(i)], 1.2f, 0.5f + 0.001f * static_cast<float>(i))
            .SetEase(Ease::OutBack)
            .SetLoops(-1, LoopType::Yoyo);
    for (int i = 0; i < 100; ++i) {
        auto* s = leaves[static_cast<size_t>(500 + i)]->AddBehaviour<Sleeper>();
        // Leaves 500 to 599, taking turns between the two kinds of wait.
        s->everyFrame = i % 2 == 0;
        s->StartRoutine(s->Wait());
    }

    const double dt = 1.0 / 60;
    for (int i = 0; i < 120; ++i) engine.Step(dt);  // warm-up: pools and vectors reach their size

    std::vector<double> micros;
    // Reserved before the counter is read, so storing the samples adds no allocation to the
    // result.
    micros.reserve(static_cast<size_t>(frames));
    long allocBefore = AllocationCount();
    for (int i = 0; i < frames; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        engine.Step(dt);
        auto t1 = std::chrono::steady_clock::now();
        micros.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    long allocAfter = AllocationCount();

    fmt::print(
        "engine frame: {} nodes, {} running tweens, {} waiting routines (50 on NextFrame, 50 on "
        "WaitForSeconds)\n",
        engine.NodeCount() - 1, engine.GetSystem<TweenSystem>()->ActiveCount(), engine.RoutineCount());
    fmt::print(
        "  measured: Engine::Step(1/60 s) timed with steady_clock over {} frames after 120 warm-up "
        "frames, no rendering\n",
        frames);
    fmt::print("  median {:.1f} us, p99 {:.1f} us, max {:.1f} us\n", Percentile(micros, 0.5),
               Percentile(micros, 0.99), *std::max_element(micros.begin(), micros.end()));
    fmt::print(
        "heap allocations per steady frame: {:.3f} ({} in {} frames; counted by this program's "
        "replacement operator new)\n",
        static_cast<double>(allocAfter - allocBefore) / frames, allocAfter - allocBefore, frames);
}
