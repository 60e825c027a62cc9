/*
 * Drives an Engine by hand through Step, node calls and scene loads, and checks which behaviour
 * hooks run and in what order. Recorder appends each hook to a journal owned by the test, so a
 * whole sequence compares as one list, and clearing the journal leaves only the calls of the next
 * phase. Other tests look at node lookups, node counts and values captured during Awake. Destroyed
 * nodes, and scene switches asked for inside a frame, are settled at the end of Step. Solo's
 * Instance is static and so shared by the tests, which is why its release is checked too.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"

using namespace bs;

namespace {

// Records every hook it receives into a shared journal.
struct Recorder : Behaviour {
    // Borrowed from the test. Locals are destroyed in reverse order, so a journal declared before
    // the engine is still valid while the engine tears down.
    std::vector<std::string>* journal;
    std::string tag;
    Recorder(std::vector<std::string>* j, std::string t) : journal(j), tag(std::move(t)) {}
    void Awake() override { journal->push_back(tag + ":Awake"); }
    void OnEnable() override { journal->push_back(tag + ":OnEnable"); }
    void Start() override { journal->push_back(tag + ":Start"); }
    void Update() override { journal->push_back(tag + ":Update"); }
    void LateUpdate() override { journal->push_back(tag + ":LateUpdate"); }
    void OnDisable() override { journal->push_back(tag + ":OnDisable"); }
    void OnDestroy() override { journal->push_back(tag + ":OnDestroy"); }
};

using Journal = std::vector<std::string>;

TEST(EngineLifecycle, HooksRunInTheDocumentedOrder) {
    Journal j;  // outlives the engine, whose end still reports OnDestroy
    Engine engine;
    Node* n = engine.CreateNode("n");
    n->AddBehaviour<Recorder>(&j, "a");
    // Awake and OnEnable run inside AddBehaviour on an active node; Start waits for the first
    // Step.
    EXPECT_EQ(j, (Journal{"a:Awake", "a:OnEnable"}));
    engine.Step(1.0 / 60);
    EXPECT_EQ(j, (Journal{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}));
    j.clear();
    // Hiding and showing a behaviour that has already started repeats neither Awake nor Start.
    n->SetActive(false);
    n->SetActive(true);
    n->Destroy();
    EXPECT_EQ(j, (Journal{"a:OnDisable", "a:OnEnable"}));  // destruction waits for the frame's end
    engine.Step(1.0 / 60);
    EXPECT_EQ(j, (Journal{"a:OnDisable", "a:OnEnable", "a:OnDisable", "a:OnDestroy"}));
    EXPECT_EQ(engine.Root()->ChildCount(), 0u);
}

TEST(EngineLifecycle, UpdatesFollowCreationOrderAndInactiveNodesSleep) {
    Journal j;  // outlives the engine, whose end still reports OnDestroy
    Engine engine;
    Node* parent = engine.CreateNode("parent");
    Node* child = parent->CreateChild("child");
    // The child gets its behaviour before the parent does, so c ahead of p shows that the order
    // follows when behaviours were added, not the tree.
    child->AddBehaviour<Recorder>(&j, "c");
    parent->AddBehaviour<Recorder>(&j, "p");
    Node* hidden = engine.CreateNode("hidden");
    hidden->SetActive(false);
    hidden->AddBehaviour<Recorder>(&j, "h");  // no Awake until it is shown
    engine.Step(0.016);
    // Each phase finishes for both behaviours before the next begins: p starts before c updates.
    EXPECT_EQ(j, (Journal{"c:Awake", "c:OnEnable", "p:Awake", "p:OnEnable", "c:Start", "p:Start", "c:Update",
                          "p:Update", "c:LateUpdate", "p:LateUpdate"}));
    j.clear();
    parent->SetActive(false);
    // Disabling goes from the parent down, the reverse of the update order here, and reaches the
    // child although only the parent was switched off.
    EXPECT_EQ(j, (Journal{"p:OnDisable", "c:OnDisable"}));
    j.clear();
    engine.Step(0.016);
    EXPECT_TRUE(j.empty());
    // Showing the node delivers the held-back Awake at once, without a Step.
    hidden->SetActive(true);
    EXPECT_EQ(j, (Journal{"h:Awake", "h:OnEnable"}));
}

TEST(EngineLifecycle, DestroyedSubtreeIsSkippedAndFreedAtFrameEnd) {
    Journal j;  // outlives the engine, whose end still reports OnDestroy
    Engine engine;
    Node* a = engine.CreateNode("a");
    Node* b = a->CreateChild("b");
    b->AddBehaviour<Recorder>(&j, "b");
    engine.Step(0.016);
    j.clear();
    // Destroy marks the whole subtree and hides it from FindNode at once, but frees nothing yet,
    // so b may still be read on the next line.
    a->Destroy();
    EXPECT_TRUE(b->IsDestroyed());
    EXPECT_EQ(engine.FindNode("a"), nullptr);
    // Taken after Destroy: both nodes still count here, and the Step removes a and b, hence two
    // fewer.
    size_t before = engine.NodeCount();
    engine.Step(0.016);
    EXPECT_EQ(j, (Journal{"b:OnDisable", "b:OnDestroy"}));  // no Update once destroyed
    EXPECT_EQ(engine.NodeCount(), before - 2);
}

// The first Solo to wake takes Instance; a later one finds it taken and has its own node
// destroyed.
struct Solo : SingletonBehaviour<Solo> {
    void Awake() override { ClaimInstance(); }
};

TEST(EngineLifecycle, SingletonDuplicateDestroysItsOwnNodeAndFirstSurvivesLoads) {
    Engine engine;
    engine.RegisterScene("A", [](Engine& e) { e.CreateNode("sceneA"); });
    engine.RegisterScene("B", [](Engine& e) { e.CreateNode("sceneB"); });
    engine.LoadScene("A");
    Node* first = engine.CreateNode("first");
    Solo* s1 = first->AddBehaviour<Solo>();
    Node* second = engine.CreateNode("second");
    // Awake runs within this call, so the duplicate is already marked destroyed when the checks
    // below run.
    second->AddBehaviour<Solo>();
    EXPECT_EQ(Solo::Instance, s1);
    EXPECT_TRUE(second->IsDestroyed());
    // Called outside a Step, the switch is complete on return. It clears sceneA but keeps the node
    // that holds the instance.
    engine.LoadScene("B");
    EXPECT_EQ(engine.ActiveScene(), "B");
    EXPECT_NE(engine.FindNode("first"), nullptr);
    EXPECT_EQ(engine.FindNode("sceneA"), nullptr);
    EXPECT_NE(engine.FindNode("sceneB"), nullptr);
    EXPECT_EQ(Solo::Instance, s1);
}

TEST(EngineLifecycle, SingletonInstanceIsReleasedWithTheEngine) {
    {
        // The inner block ends the engine before the last check. An Instance left set would point
        // at a freed behaviour and make the next test's Solo a duplicate.
        Engine engine;
        engine.CreateNode("s")->AddBehaviour<Solo>();
        EXPECT_NE(Solo::Instance, nullptr);
    }
    EXPECT_EQ(Solo::Instance, nullptr);
}

TEST(EngineScenes, BackgroundLoadReportsProgressThenSwitches) {
    Engine engine;
    int built = 0;
    // Four steps share the first 0.9 of the progress, 0.225 each, and one is done per frame. The
    // readings are 0, 0.225, 0.45, 0.675 and 0.9; the fifth Step then builds the scene and sets
    // isDone.
    std::vector<std::function<void()>> steps(4, [] {});
    engine.RegisterScene(
        "Big",
        [&](Engine& e) {
            ++built;
            e.CreateNode("big");
        },
        steps);
    engine.CreateNode("old");
    auto load = engine.LoadSceneAsync("Big");
    std::vector<float> seen;
    while (!load->isDone) {
        seen.push_back(load->progress);
        engine.Step(0.016);
        // Keeps a load that never finishes from looping forever.
        ASSERT_LT(seen.size(), 20u);
    }
    EXPECT_THAT(seen, testing::Pointwise(testing::FloatNear(1e-6f),
                                         std::vector<float>{0.0f, 0.225f, 0.45f, 0.675f, 0.9f}));
    EXPECT_EQ(built, 1);
    EXPECT_EQ(engine.FindNode("old"), nullptr);
    EXPECT_NE(engine.FindNode("big"), nullptr);
}

TEST(EngineScenes, LoadDuringAFrameWaitsForTheFrameEnd) {
    Engine engine;
    engine.RegisterScene("Next", [](Engine& e) { e.CreateNode("next"); });
    struct Loader : Behaviour {
        // Points at a local of the test, because the Loader itself is gone by the time the result
        // is read.
        bool* oldSceneStillThere;
        explicit Loader(bool* flag) : oldSceneStillThere(flag) {}
        void Update() override {
            // The request must not take effect here: switching at once would destroy this
            // behaviour while its own Update is running.
            GetEngine().LoadScene("Next");
            *oldSceneStillThere = GetEngine().FindNode("loader") != nullptr;
        }
    };
    bool stillThere = false;
    engine.CreateNode("loader")->AddBehaviour<Loader>(&stillThere);
    engine.Step(0.016);
    EXPECT_TRUE(stillThere);
    EXPECT_EQ(engine.FindNode("loader"), nullptr);
    EXPECT_NE(engine.FindNode("next"), nullptr);
}

TEST(EngineTemplates, InstantiateBuildsUnderParentAndUnknownGivesNull) {
    Engine engine;
    engine.RegisterTemplate("Row", [](Node* parent) {
        Node* row = parent->CreateChild("Row");
        row->CreateChild("Label");
        return row;
    });
    Node* list = engine.CreateNode("list");
    Node* a = engine.Instantiate("Row", list);
    // The first vector becomes the new node's position, which is checked below.
    Node* b = engine.Instantiate("Row", Vec3{1, 2, 3}, Vec3{0, 90, 0}, list);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->Parent(), list);
    EXPECT_EQ(list->ChildCount(), 2u);
    EXPECT_NE(a->Find("Label"), nullptr);
    EXPECT_EQ(b->position, (Vec3{1, 2, 3}));
    EXPECT_EQ(engine.Instantiate("Missing", list), nullptr);
}

// Remembers what its fields held when it woke up.
struct FieldReader : Behaviour {
    Node* target = nullptr;
    bool sawTarget = false;
    Vec3 positionAtAwake;
    // Copies the values, since reading the fields later would show what was assigned after waking.
    void Awake() override {
        sawTarget = target != nullptr;
        positionAtAwake = node->position;
    }
};

TEST(EngineBuild, BuildersSetFieldsBeforeAwake) {
    Engine engine;
    FieldReader* direct = nullptr;
    FieldReader* inScope = nullptr;
    {
        // While the scope lives, Awake is held back, so fields set after AddBehaviour are in place
        // when the scope ends and the behaviour wakes.
        Engine::BuildScope scope(engine);
        Node* n = engine.CreateNode("n");
        inScope = n->AddBehaviour<FieldReader>();
        inScope->target = n;
        EXPECT_FALSE(inScope->sawTarget);  // not awake yet
    }
    EXPECT_TRUE(inScope->sawTarget);
    Node* m = engine.CreateNode("m");
    direct = m->AddBehaviour<FieldReader>();  // outside a scope: awake at once
    EXPECT_FALSE(direct->sawTarget);

    engine.RegisterTemplate("Dancer", [](Node* parent) {
        Node* d = parent->CreateChild("Dancer");
        // The target is assigned only after AddBehaviour returns. Awake still sees it, so builders
        // get the same delay without opening a scope themselves.
        d->AddBehaviour<FieldReader>()->target = d;
        return d;
    });
    engine.RegisterScene("Stage", [](Engine& e) {
        // The position passed here must also be set before Awake, which positionAtAwake confirms.
        e.Instantiate("Dancer", Vec3{1.2f, 0, 0}, Vec3{}, nullptr);
    });
    engine.LoadScene("Stage");
    auto* dancer = engine.FindNode("Dancer")->Get<FieldReader>();
    EXPECT_TRUE(dancer->sawTarget);
    EXPECT_EQ(dancer->positionAtAwake, (Vec3{1.2f, 0, 0}));
}

TEST(EngineNodes, FindAndReparentKeepActivationHooks) {
    Journal j;  // outlives the engine, whose end still reports OnDestroy
    Engine engine;
    Node* shown = engine.CreateNode("shown");
    Node* hiddenParent = engine.CreateNode("hiddenParent");
    hiddenParent->SetActive(false);
    Node* item = shown->CreateChild("item");
    item->AddBehaviour<Recorder>(&j, "i");
    EXPECT_EQ(engine.FindNode("shown/item"), item);
    j.clear();
    // Moving from a shown parent to a hidden one disables the item at once, with no Step and no
    // SetActive on the item.
    item->SetParent(hiddenParent);
    EXPECT_EQ(j, (Journal{"i:OnDisable"}));
    EXPECT_EQ(engine.FindNode("hiddenParent/item"), item);
    EXPECT_FALSE(item->ActiveInHierarchy());
}

}  // namespace
