#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Routine.h"

namespace bs {

class Engine;
class Node;

// A piece of behaviour attached to a node. The engine calls the hooks in the order written
// down in docs/architecture.md:
//   Awake      once, when the behaviour exists on a node that is active in the hierarchy
//   OnEnable   each time it becomes active and enabled (right after Awake the first time)
//   Start      once, before its first Update (at the start of the next frame)
//   Update     every frame, in the order behaviours were created
//   LateUpdate every frame, after all updates, routines, delayed calls and tweens
//   OnDisable  each time it stops being active and enabled (also before OnDestroy)
//   OnDestroy  once, at the end of the frame in which its node was destroyed (if it awoke)
class Behaviour {
public:
    Behaviour() = default;
    Behaviour(const Behaviour&) = delete;
    Behaviour& operator=(const Behaviour&) = delete;
    virtual ~Behaviour() = default;

    Node* node = nullptr;

    bool Enabled() const { return enabled; }
    void SetEnabled(bool value);
    bool IsActiveAndEnabled() const;
    Engine& GetEngine() const;

    // Routines run on the main thread and stop when this behaviour's node is destroyed or
    // deactivated. StartRoutine runs the routine up to its first wait at once.
    uint64_t StartRoutine(Routine routine);
    void StopRoutine(uint64_t routineId);
    void StopAllRoutines();

    // A delayed call carries the method's name so it can be cancelled by name; it runs on
    // scaled time and stops when the node is destroyed. BS_INVOKE fills in the name.
    void Invoke(std::string_view methodName, float delaySeconds, std::function<void()> call);
    void CancelInvoke(std::string_view methodName);
    void CancelInvoke();
    bool IsInvoking(std::string_view methodName) const;

    // Expires when this behaviour is freed: callbacks that arrive later (a request answered
    // after a scene change) check it before touching the behaviour.
    std::weak_ptr<const bool> Life() const { return life; }

protected:
    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void LateUpdate() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

private:
    friend class Engine;
    friend class Node;
    bool enabled = true;
    bool awoken = false;
    bool started = false;
    bool enableCalled = false;  // OnEnable ran and OnDisable has not yet
    bool destroyed = false;
    bool awaitingBuild = false;  // added inside a build scope that has not closed yet
    size_t listIndex = 0;        // position in the engine's creation-order list
    std::shared_ptr<const bool> life = std::make_shared<const bool>(true);
};

// A behaviour of which the process keeps one: the first becomes Instance and survives scene
// loads, a later duplicate destroys its own node. Derived classes call ClaimInstance() first
// thing in Awake and return when it fails.
template <class T>
class SingletonBehaviour : public Behaviour {
public:
    static inline T* Instance = nullptr;

protected:
    bool ClaimInstance();
    void OnDestroy() override {
        if (Instance == static_cast<T*>(this)) Instance = nullptr;
    }
};

}  // namespace bs

#define BS_INVOKE(method, delay) Invoke(#method, (delay), [this] { method(); })

#include "engine/core/Node.h"

template <class T>
bool bs::SingletonBehaviour<T>::ClaimInstance() {
    if (Instance != nullptr && Instance != static_cast<T*>(this)) {
        node->Destroy();
        return false;
    }
    Instance = static_cast<T*>(this);
    node->SurviveSceneLoads();
    return true;
}
