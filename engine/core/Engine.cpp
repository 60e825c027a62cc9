/*
 * Runs the frame and the life cycle of nodes, behaviours, routines, delayed calls and scenes. Step
 * takes one frame through a fixed order: posted calls and preload steps, starts, updates,
 * routines, delayed calls, late updates, then destruction and a scene switch. Hooks may add or
 * remove things while a list is being walked, so the loops that call them go by index, and removal
 * first leaves a mark (a null slot, a null owner, a cancelled flag) that a later sweep clears.
 * Only Post takes a lock; the rest expects a single thread.
 */
#include "engine/core/Engine.h"

#include <algorithm>

#include "engine/core/Log.h"

namespace bs {

namespace {
Engine* current = nullptr;
}

Engine* Engine::Current() {
    return current;
}

Engine::Engine() {
    // Built here, not in the initializer list: the node counts itself in members set above.
    root.reset(new Node(*this, nullptr, ""));
    root->size = {1920, 1080};
    // Engines can overlap: the newest becomes current, and its destructor gives the place back to
    // the one before.
    previousCurrent = current;
    current = this;
}

Engine::~Engine() {
    // Every remaining behaviour gets its OnDisable and OnDestroy, so singletons let go.
    for (size_t i = 0; i < root->children.size(); ++i) root->children[i]->Destroy();
    // Runs while the root and the systems still exist, because the hooks and OnNodeDestroyed need
    // them.
    FlushDestroyed();
    for (auto& r : routines)
        if (r.handle) r.handle.destroy();
    routines.clear();
    root.reset();
    systems.clear();
    if (current == this) current = previousCurrent;
}

Node* Engine::CreateNode(std::string name, Node* parent) {
    return (parent ? parent : root.get())->CreateChild(std::move(name));
}

void Engine::Post(std::function<void()> call) {
    std::lock_guard lock(postedMutex);
    posted.push_back(std::move(call));
}

void Engine::DrainPosted() {
    {
        // The lock covers only the swap. The calls run without it, so one of them may Post again
        // without a deadlock; what it posts waits for the next frame.
        std::lock_guard lock(postedMutex);
        if (posted.empty()) return;
        posted.swap(postedSwap);
    }
    for (auto& call : postedSwap) call();
    postedSwap.clear();
}

void Engine::Advance(double seconds, int fps) {
    const double dt = 1.0 / fps;
    // Whole frames; a remainder below a millionth of a frame is rounding, not a frame.
    long frames = static_cast<long>(seconds * fps + 1e-6);
    // The slack matters for products such as 0.29 * 100, which comes out just under 29 and would
    // be cut to 28. A real remainder is dropped, not carried over: 0.025 s at 60 fps is 1.5 frames
    // and runs one.
    for (long i = 0; i < frames; ++i) Step(dt);
}

void Engine::Step(double unscaledDelta) {
    // Put back at the end, so stepping one engine from within another leaves Current as it was.
    Engine* saved = current;
    current = this;
    inFrame = true;

    ++time.frameCount;
    time.unscaledDeltaTime = static_cast<float>(unscaledDelta);
    // At a time scale of 0.5 a step of 0.02 s gives a deltaTime of 0.01, while the unscaled values
    // still move by 0.02.
    time.deltaTime = static_cast<float>(unscaledDelta * time.timeScale);
    time.unscaledTime += unscaledDelta;
    time.time += unscaledDelta * time.timeScale;

    DrainPosted();
    StepAsyncLoads();
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->EarlyUpdate();
    RunStarts();
    // The count is taken before the loop, so behaviours created by an Update are left out of this
    // pass; they have not had their Start yet.
    const size_t count = behaviours.size();
    for (size_t i = 0; i < count; ++i) {
        Behaviour* b = behaviours[i];
        if (b && b->started && b->IsActiveAndEnabled()) b->Update();
    }
    RunRoutines();
    RunDelayedCalls();
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->AfterUpdate();
    const size_t lateCount = behaviours.size();
    for (size_t i = 0; i < lateCount; ++i) {
        Behaviour* b = behaviours[i];
        if (b && b->started && b->IsActiveAndEnabled()) b->LateUpdate();
    }
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->AfterLateUpdate();
    FlushDestroyed();
    RunSceneSwitch();

    // Done after the flush and the scene switch, so the holes of both go in one sweep. Creation
    // order is kept, but the indices must be rewritten, as DestroySubtreeHooks finds a slot by
    // them: in A, null, B the index of B goes from 2 to 1.
    if (behaviourHoles > 0) {
        behaviours.erase(std::remove(behaviours.begin(), behaviours.end(), nullptr), behaviours.end());
        for (size_t i = 0; i < behaviours.size(); ++i) behaviours[i]->listIndex = i;
        behaviourHoles = 0;
    }
    inFrame = false;
    current = saved ? saved : this;
}

// ---- behaviours -------------------------------------------------------------------------

void Engine::RegisterBehaviour(Behaviour* b) {
    // The slot this behaviour is about to take, so destruction can empty it without a search.
    b->listIndex = behaviours.size();
    behaviours.push_back(b);
}

void Engine::EndBuild() {
    // Build scopes nest, and only closing the outermost one wakes the behaviours gathered so far.
    if (--buildDepth > 0) return;
    // Awake may build more (a template); those join the end of the list.
    for (size_t i = 0; i < awaitingBuild.size(); ++i) {
        Behaviour* b = awaitingBuild[i];
        // Cleared first, because CallAwakeAndEnable turns away a behaviour that still awaits its
        // build.
        b->awaitingBuild = false;
        if (b->node->ActiveInHierarchy()) CallAwakeAndEnable(b);
    }
    awaitingBuild.clear();
}

void Engine::CallAwakeAndEnable(Behaviour* b) {
    if (b->destroyed || b->awaitingBuild || b->node->IsDestroyed()) return;
    if (!b->awoken) {
        // Set before the hook, so a call that comes back here from inside Awake does not run it
        // twice.
        b->awoken = true;
        b->Awake();
    }
    // Everything is tested again because Awake may have changed it: a duplicate singleton, for
    // one, destroys its own node there and must not get OnEnable.
    if (b->enabled && !b->enableCalled && b->node->ActiveInHierarchy() && !b->node->IsDestroyed()) {
        b->enableCalled = true;
        b->OnEnable();
    }
}

void Engine::CallDisable(Behaviour* b) {
    // Keeps the hooks in pairs: no OnDisable without an OnEnable before it. Clearing the flag
    // before the hook stops a nested call from running it again.
    if (!b->enableCalled) return;
    b->enableCalled = false;
    b->OnDisable();
    // Disabling ends the routines but leaves the delayed calls waiting; only destruction drops
    // both.
    StopRoutinesOf(b, false);
}

void Engine::RunStarts() {
    // Behaviours created by a Start start in the same pass.
    for (size_t i = 0; i < behaviours.size(); ++i) {
        Behaviour* b = behaviours[i];
        // A behaviour that is inactive or disabled now stays unstarted and is looked at again each
        // frame until it qualifies.
        if (b && !b->started && b->awoken && b->IsActiveAndEnabled()) {
            b->started = true;
            b->Start();
        }
    }
}

void Engine::MarkPendingDestroy(Node* n) {
    n->destroyPending = true;
    // Only the node itself is queued. Its descendants are merely flagged below, since
    // FlushDestroyed reaches them through it.
    pendingDestroy.push_back(n);
    // Children count as destroyed at once, so lookups and updates skip them.
    std::vector<Node*> stack(n->children.size());
    for (size_t i = 0; i < n->children.size(); ++i) stack[i] = n->children[i].get();
    while (!stack.empty()) {
        Node* c = stack.back();
        stack.pop_back();
        c->destroyPending = true;
        for (auto& g : c->children) stack.push_back(g.get());
    }
}

// Runs the closing hooks from the top down: a node's own behaviours first, then its children, and
// last the systems hear of the node. Nothing is freed here, so the hooks can still reach the whole
// subtree.
void Engine::DestroySubtreeHooks(Node* n) {
    for (size_t i = 0; i < n->behaviours.size(); ++i) {
        Behaviour* b = n->behaviours[i].get();
        if (b->destroyed) continue;
        if (b->enableCalled) {
            b->enableCalled = false;
            b->OnDisable();
        }
        if (b->awoken) b->OnDestroy();
        b->destroyed = true;
        // Comes after OnDestroy, so routines and delayed calls which that hook may have added are
        // stopped as well.
        StopRoutinesOf(b, true);
        if (b->listIndex < behaviours.size() && behaviours[b->listIndex] == b) {
            behaviours[b->listIndex] = nullptr;
            ++behaviourHoles;
        }
    }
    for (size_t i = 0; i < n->children.size(); ++i) DestroySubtreeHooks(n->children[i].get());
    for (size_t i = 0; i < systems.size(); ++i) systems[i]->OnNodeDestroyed(*n);
}

void Engine::FlushDestroyed() {
    // OnDestroy may destroy further nodes. They land in the emptied list and are handled by
    // another round.
    while (!pendingDestroy.empty()) {
        std::vector<Node*> batch;
        batch.swap(pendingDestroy);
        // Only the topmost node of each destroyed subtree is handled; the rest go with it.
        auto pendingAncestor = [](Node* n) {
            for (Node* p = n->parent; p; p = p->parent)
                if (p->destroyPending) return true;
            return false;
        };
        std::vector<Node*> tops;
        // If a parent and its child were both destroyed, only the parent is kept; otherwise the
        // child would be freed along with it and then visited again through a dead pointer. The
        // search drops a node queued twice.
        for (Node* n : batch)
            if (!pendingAncestor(n) && std::find(tops.begin(), tops.end(), n) == tops.end())
                tops.push_back(n);
        // All hooks of the batch run before any of its nodes is freed, so an OnDestroy can still
        // look at another node that is going too.
        for (Node* n : tops) DestroySubtreeHooks(n);
        for (Node* n : tops) {
            auto& sib = n->parent->children;
            auto it = std::find_if(sib.begin(), sib.end(), [n](auto& c) { return c.get() == n; });
            if (it != sib.end()) sib.erase(it);
        }
    }
    // Routines of destroyed behaviours can be freed now that none of them is running.
    routines.erase(std::remove_if(routines.begin(), routines.end(),
                                  [](RoutineEntry& r) {
                                      // A null owner is the one mark for routines that finished,
                                      // were stopped or lost their behaviour.
                                      if (r.owner) return false;
                                      if (r.handle) r.handle.destroy();
                                      return true;
                                  }),
                   routines.end());
}

// ---- routines ---------------------------------------------------------------------------

size_t Engine::RoutineCount() const {
    // Stopped and finished entries stay in the list until the next flush, so its size would count
    // too many.
    size_t n = 0;
    for (auto& r : routines)
        if (r.owner) ++n;
    return n;
}

uint64_t Engine::StartRoutine(Behaviour* owner, Routine routine) {
    // From here the engine owns the coroutine and has to destroy it on every path, including the
    // refusal below.
    Routine::Handle h = routine.Release();
    if (!h) return 0;
    if (!owner->IsActiveAndEnabled()) {
        Log::Warn("a routine was started on an inactive behaviour of '{}' and did not run",
                  owner->node->name);
        h.destroy();
        return 0;
    }
    uint64_t id = nextRoutineId++;
    routines.push_back({id, owner, h, false});
    // Runs the routine to its first wait before returning, so the id may already belong to a
    // finished one.
    ResumeRoutine(routines.back());
    return id;
}

void Engine::ResumeRoutine(RoutineEntry& entry) {
    // The vector may grow while the routine runs, so find the entry again afterwards.
    const uint64_t id = entry.id;
    Routine::Handle h = entry.handle;
    h.resume();
    for (auto& r : routines) {
        if (r.id != id) continue;
        // A routine that stopped itself while running has lost its owner by now and gets no new
        // wait.
        if (h.done())
            r.owner = nullptr;
        else if (r.owner)
            BeginWait(r);
        return;
    }
}

void Engine::BeginWait(RoutineEntry& r) {
    RoutineWait& w = r.handle.promise().wait;
    w.deadline = (w.unscaled ? time.unscaledTime : time.time) + w.seconds;
    // Turns a relative count into a frame number in the same field, so this may run only once per
    // wait. At frame 100 a count of 0 becomes 101 and a count of 3 becomes 103.
    w.frames = static_cast<int>(time.frameCount) + std::max(w.frames, 1);
    r.ready = false;
}

bool Engine::WaitOver(RoutineEntry& r) {
    RoutineWait& w = r.handle.promise().wait;
    // Every wait lasts at least until the next frame.
    if (static_cast<int>(time.frameCount) < w.frames) return false;
    switch (w.kind) {
        case RoutineWait::Kind::None:
        case RoutineWait::Kind::Frames:
            return true;
        case RoutineWait::Kind::Seconds:
            // Summed deltas can end a hair short: ten steps of 0.1 add up to slightly less than
            // 1.0, and without the slack a one-second wait would take an extra frame.
            return (w.unscaled ? time.unscaledTime : time.time) >= w.deadline - 1e-9;
        case RoutineWait::Kind::Until:
            // A missing condition, like a missing signal below, counts as met, so the routine goes
            // on instead of hanging.
            return !w.until || w.until();
        case RoutineWait::Kind::Signal:
            return !w.signal || w.signal->done;
    }
    return true;
}

void Engine::RunRoutines() {
    // Routines started during this pass have already run to their first wait, so they are not
    // visited until the next frame.
    const size_t count = routines.size();
    for (size_t i = 0; i < count; ++i) {
        if (!routines[i].owner) continue;
        if (!routines[i].owner->IsActiveAndEnabled()) continue;
        if (WaitOver(routines[i])) ResumeRoutine(routines[i]);
    }
}

void Engine::StopRoutine(uint64_t id) {
    // Only marked, because a routine may be stopping itself, and a coroutine must not be destroyed
    // while it runs.
    for (auto& r : routines)
        if (r.id == id) r.owner = nullptr;
}

void Engine::StopRoutinesOf(Behaviour* b, bool alsoDelayedCalls) {
    for (auto& r : routines)
        if (r.owner == b) r.owner = nullptr;
    if (alsoDelayedCalls) CancelDelayedCalls(b, {}, true);
}

// ---- delayed calls ----------------------------------------------------------------------

void Engine::AddDelayedCall(Behaviour* owner, std::string_view name, float delay,
                            std::function<void()> call) {
    // Due on scaled time, so a time scale of 0 holds the call back. The name is copied, as the
    // view may not outlive this call.
    delayedCalls.push_back({owner, std::string(name), time.time + delay, std::move(call), false});
    // A delayed call never runs in the frame that asked for it.
    delayedCalls.back().due = std::max(delayedCalls.back().due, time.time + 1e-9);
}

void Engine::CancelDelayedCalls(Behaviour* owner, std::string_view name, bool all) {
    for (auto& d : delayedCalls)
        if (d.owner == owner && (all || d.name == name)) d.cancelled = true;
}

bool Engine::HasDelayedCall(const Behaviour* owner, std::string_view name) const {
    for (auto& d : delayedCalls)
        if (d.owner == owner && !d.cancelled && d.name == name) return true;
    return false;
}

void Engine::RunDelayedCalls() {
    const size_t count = delayedCalls.size();
    for (size_t i = 0; i < count; ++i) {
        // The owner's active state is not asked: a call on a disabled behaviour still runs unless
        // it was cancelled.
        if (delayedCalls[i].cancelled || time.time < delayedCalls[i].due) continue;
        // Set before the call, so inside it IsInvoking no longer finds this entry, and a call that
        // invokes itself again adds a fresh one.
        delayedCalls[i].cancelled = true;
        // Moved out first: the call may add delayed calls and grow the vector.
        std::function<void()> call = std::move(delayedCalls[i].call);
        call();
    }
    delayedCalls.erase(
        std::remove_if(delayedCalls.begin(), delayedCalls.end(), [](auto& d) { return d.cancelled; }),
        delayedCalls.end());
}

// ---- scenes and templates ---------------------------------------------------------------

void Engine::RegisterScene(std::string name, SceneBuilder builder,
                           std::vector<std::function<void()>> preload) {
    scenes[std::move(name)] = {std::move(builder), std::move(preload)};
}

bool Engine::HasScene(std::string_view name) const {
    return scenes.find(name) != scenes.end();
}

void Engine::LoadScene(std::string_view name) {
    if (!HasScene(name)) {
        Log::Error("no scene named '{}' is registered", name);
        return;
    }
    // Within a frame the switch waits for the end of Step, because it frees nodes whose hooks may
    // be running right now. If several scenes are asked for, the last one wins.
    if (inFrame)
        pendingScene = std::string(name);
    else
        SwitchScene(std::string(name));
}

std::shared_ptr<SceneLoad> Engine::LoadSceneAsync(std::string_view name) {
    auto load = std::make_shared<SceneLoad>();
    load->sceneName = std::string(name);
    auto it = scenes.find(name);
    if (it == scenes.end()) {
        Log::Error("no scene named '{}' is registered", name);
        return load;  // never finishes, as nothing can be loaded
    }
    load->stepsTotal = it->second.preload.size();
    asyncLoads.push_back(load);
    return load;
}

void Engine::StepAsyncLoads() {
    for (auto& load : asyncLoads) {
        if (load->isDone) continue;
        auto it = scenes.find(load->sceneName);
        // One preload step per load and frame. Three steps show 0.3, 0.6 and 0.9, and the fourth
        // frame asks for the switch; a scene with no steps asks at once.
        if (load->stepsDone < load->stepsTotal) {
            it->second.preload[load->stepsDone++]();
            load->progress =
                0.9f * static_cast<float>(load->stepsDone) / static_cast<float>(load->stepsTotal);
        } else {
            load->progress = 0.9f;
            // If another request replaces this one, the load stays at 0.9 and asks again next
            // frame.
            pendingScene = load->sceneName;
        }
    }
}

void Engine::RunSceneSwitch() {
    if (pendingScene.empty()) return;
    std::string name = std::move(pendingScene);
    // Emptied before the switch, so a LoadScene made by the new scene's hooks is kept for the next
    // frame instead of being wiped afterwards.
    pendingScene.clear();
    SwitchScene(name);
}

void Engine::SwitchScene(const std::string& name) {
    for (size_t i = 0; i < root->children.size(); ++i)
        if (!root->children[i]->survives) root->children[i]->Destroy();
    // The old scene's OnDestroy hooks must finish before the new one is built: a singleton lets go
    // of Instance there, and its successor would otherwise count as a duplicate.
    FlushDestroyed();
    activeScene = name;
    // Stays open until the function returns, so behaviours wake only once the builder has put the
    // whole scene together.
    BuildScope scope(*this);
    for (auto& load : asyncLoads)
        if (load->sceneName == name && load->progress >= 0.9f) {
            // A plain LoadScene of the same name also completes a load whose preload steps are
            // through; one still preloading stays in the list.
            load->isDone = true;
            load->progress = 1.0f;
        }
    std::erase_if(asyncLoads, [](auto& l) { return l->isDone; });
    scenes.find(name)->second.builder(*this);
    // Where the game is, for whoever drives it from outside (the browser tests read the console).
    Log::Debug("scene {} built", name);
}

void Engine::RegisterTemplate(std::string name, TemplateBuilder builder) {
    templates[std::move(name)] = std::move(builder);
}

bool Engine::HasTemplate(std::string_view name) const {
    return templates.find(name) != templates.end();
}

Node* Engine::Instantiate(std::string_view name, Node* parent) {
    auto it = templates.find(name);
    if (it == templates.end()) {
        Log::Error("no object template named '{}'", name);
        return nullptr;
    }
    BuildScope scope(*this);
    return it->second(parent ? parent : root.get());
}

Node* Engine::Instantiate(std::string_view name, Vec3 position, Vec3 rotation, Node* parent) {
    BuildScope scope(*this);  // Awake already sees the position
    // The inner call opens and closes a scope of its own, but the depth then falls only from 2 to
    // 1, so nothing wakes until this function returns.
    Node* n = Instantiate(name, parent);
    if (n) {
        n->position = position;
        n->rotation = rotation;
    }
    return n;
}

}  // namespace bs
