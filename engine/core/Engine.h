#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Node.h"
#include "engine/core/Random.h"
#include "engine/core/Routine.h"
#include "engine/core/SceneLoad.h"

namespace bs {

struct Time {
    double time = 0;  // scaled seconds since start
    double unscaledTime = 0;
    float deltaTime = 0;  // scaled seconds of this frame
    float unscaledDeltaTime = 0;
    float timeScale = 1;
    uint64_t frameCount = 0;
};

// A facility that takes part in every frame (input, audio, tweens, camera, network).
// Systems run in the order they were added.
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void EarlyUpdate() {}      // after time and posted callbacks, before Start/Update
    virtual void AfterUpdate() {}      // after Update, routines and delayed calls
    virtual void AfterLateUpdate() {}  // after LateUpdate
    virtual void OnNodeDestroyed(Node&) {}
};

// The scene graph and the frame loop. One per process (tests make their own).
class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine whose frame is running, or the last one created.
    static Engine* Current();

    Time time;
    Random random;

    // Nodes. Scene roots hang under Root(), whose rectangle is the reference canvas.
    Node* Root() const { return root.get(); }
    Node* CreateNode(std::string name, Node* parent = nullptr);
    Node* FindNode(std::string_view path) const { return root->Find(path); }

    // One frame of unscaledDelta seconds (see docs/architecture.md for the order).
    void Step(double unscaledDelta);
    // Steps frames of 1/fps seconds until the given seconds have passed.
    void Advance(double seconds, int fps = 60);
    bool InFrame() const { return inFrame; }

    // Callbacks from other threads, run on the main thread at the start of the next frame.
    void Post(std::function<void()> call);

    // Scenes: a builder creates a scene's nodes. Preload steps, if any, run one per frame
    // during a background load and give its progress.
    using SceneBuilder = std::function<void(Engine&)>;
    void RegisterScene(std::string name, SceneBuilder builder,
                       std::vector<std::function<void()>> preload = {});
    bool HasScene(std::string_view name) const;
    // Replaces every node that does not survive scene loads; takes effect at the end of the
    // current frame (at once outside a frame). Unknown names are logged and ignored.
    void LoadScene(std::string_view name);
    std::shared_ptr<SceneLoad> LoadSceneAsync(std::string_view name);
    const std::string& ActiveScene() const { return activeScene; }

    // While a build scope is open, behaviours added get their Awake and OnEnable only when the
    // outermost scope closes, in the order they were added: a builder sets every field and
    // reference first, as a scene file would. Scene builders and templates run inside one.
    class BuildScope {
    public:
        explicit BuildScope(Engine& engine) : engine(engine) { ++engine.buildDepth; }
        ~BuildScope() { engine.EndBuild(); }
        BuildScope(const BuildScope&) = delete;
        BuildScope& operator=(const BuildScope&) = delete;

    private:
        Engine& engine;
    };
    bool Building() const { return buildDepth > 0; }

    // Object templates by name.
    using TemplateBuilder = std::function<Node*(Node* parent)>;
    void RegisterTemplate(std::string name, TemplateBuilder builder);
    bool HasTemplate(std::string_view name) const;
    // Builds the template under parent (the root when null); nullptr for an unknown name.
    Node* Instantiate(std::string_view name, Node* parent = nullptr);
    Node* Instantiate(std::string_view name, Vec3 position, Vec3 rotation, Node* parent = nullptr);

    // Systems.
    template <class T, class... Args>
    T* AddSystem(Args&&... args) {
        auto owned = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = owned.get();
        systems.push_back(std::move(owned));
        return raw;
    }
    template <class T>
    T* GetSystem() const {
        for (auto& s : systems)
            if (auto* t = dynamic_cast<T*>(s.get())) return t;
        return nullptr;
    }

    size_t NodeCount() const { return nodeCount; }  // the root included
    size_t RoutineCount() const;

private:
    friend class Node;
    friend class Behaviour;

    struct RoutineEntry {
        uint64_t id;
        Behaviour* owner;
        Routine::Handle handle;
        bool ready;  // may be resumed this frame
    };
    struct DelayedCall {
        Behaviour* owner;
        std::string name;
        double due;
        std::function<void()> call;
        bool cancelled;
    };
    struct SceneEntry {
        SceneBuilder builder;
        std::vector<std::function<void()>> preload;
    };

    void RegisterBehaviour(Behaviour* b);
    void EndBuild();
    void CallAwakeAndEnable(Behaviour* b);
    void CallDisable(Behaviour* b);
    void MarkPendingDestroy(Node* n);
    void FlushDestroyed();
    void DestroySubtreeHooks(Node* n);
    void RunStarts();
    void RunRoutines();
    void RunDelayedCalls();
    void BeginWait(RoutineEntry& r);
    bool WaitOver(RoutineEntry& r);
    void ResumeRoutine(RoutineEntry& r);
    void StopRoutinesOf(Behaviour* b, bool alsoDelayedCalls);
    void RunSceneSwitch();
    void SwitchScene(const std::string& name);
    void DrainPosted();
    void StepAsyncLoads();

    uint64_t StartRoutine(Behaviour* owner, Routine routine);
    void StopRoutine(uint64_t id);
    void AddDelayedCall(Behaviour* owner, std::string_view name, float delay, std::function<void()> call);
    void CancelDelayedCalls(Behaviour* owner, std::string_view name, bool all);
    bool HasDelayedCall(const Behaviour* owner, std::string_view name) const;

    std::unique_ptr<Node> root;
    uint64_t nextNodeId = 1;
    size_t nodeCount = 0;
    bool inFrame = false;
    int buildDepth = 0;
    std::vector<Behaviour*> awaitingBuild;  // added inside a build scope, not yet awoken
    Engine* previousCurrent = nullptr;

    std::vector<Behaviour*> behaviours;  // creation order; null once gone
    size_t behaviourHoles = 0;
    std::vector<Node*> pendingDestroy;
    std::vector<std::unique_ptr<EngineSystem>> systems;

    std::vector<RoutineEntry> routines;
    uint64_t nextRoutineId = 1;
    std::vector<DelayedCall> delayedCalls;

    std::mutex postedMutex;
    std::vector<std::function<void()>> posted;
    std::vector<std::function<void()>> postedSwap;

    std::map<std::string, SceneEntry, std::less<>> scenes;
    std::map<std::string, TemplateBuilder, std::less<>> templates;
    std::string activeScene;
    std::string pendingScene;
    std::vector<std::shared_ptr<SceneLoad>> asyncLoads;
};

}  // namespace bs
