/*
 * Plays a controller's states on the nodes below the animator's node. SetController binds each
 * distinct path and property to one shared slot holding its resting, blend-start and current
 * values. Each Update then advances the state time, fires the clip events passed, samples the pose
 * into the slots, takes at most one transition and writes the slots to the nodes. Parameters set
 * from outside are read when transitions are tested, and triggers are cleared by the transition
 * that uses them.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"

namespace bs {

using Mode = AnimatorController::Condition::Mode;

static const std::string kNoState;

// RestoreRest has to run before the bindings are cleared, since they hold the old controller's
// resting values. A null controller therefore leaves the nodes at rest with nothing playing.
void Animator::SetController(std::shared_ptr<AnimatorController> c) {
    RestoreRest();
    controller = std::move(c);
    params.clear();
    bindings.clear();
    trackBindings.clear();
    state = -1;
    if (!controller) return;
    for (auto& p : controller->parameters)
        params.push_back({p.name, p.trigger, p.trigger ? 0 : p.defaultValue});
    Bind();
    Enter(controller->DefaultStateIndex(), 0);
    blendDuration = 0;
}

// States that animate the same path and property share one binding, which is what lets a blend
// carry a value from one state to the next. trackBindings[s][i] belongs to track i of state s's
// clip, so a clip's track list must not grow or be reordered while bound.
void Animator::Bind() {
    trackBindings.resize(controller->states.size());
    for (size_t s = 0; s < controller->states.size(); ++s) {
        const auto& clip = controller->states[s].clip;
        if (!clip) continue;
        for (const auto& track : clip->tracks) {
            int index = -1;
            for (size_t b = 0; b < bindings.size(); ++b)
                if (bindings[b].path == track.path && bindings[b].property == track.property)
                    index = static_cast<int>(b);
            if (index < 0) {
                index = static_cast<int>(bindings.size());
                Binding b{track.path, track.property};
                if (Node* n = node ? node->Find(track.path) : nullptr)
                    b.restKnown = AnimationClip::Read(*n, track.property, b.rest);
                b.from = b.value = b.rest;
                bindings.push_back(std::move(b));
            }
            trackBindings[s].push_back(index);
        }
    }
}

// Bindings whose resting value was never read are skipped, as there is nothing real to put back.
void Animator::RestoreRest() {
    if (!node) return;
    for (auto& b : bindings)
        if (b.restKnown)
            if (Node* n = node->Find(b.path)) AnimationClip::Write(*n, b.property, b.rest);
}

// The pointer goes into params, so adding a parameter can invalidate it.
Animator::Param* Animator::FindParam(std::string_view name) {
    for (auto& p : params)
        if (p.name == name) return &p;
    return nullptr;
}

const Animator::Param* Animator::FindParam(std::string_view name) const {
    for (auto& p : params)
        if (p.name == name) return &p;
    return nullptr;
}

// An unknown name is added as a plain integer, so a value set before anything declares it is kept.
void Animator::SetInteger(std::string_view name, int value) {
    if (Param* p = FindParam(name))
        p->value = value;
    else
        params.push_back({std::string(name), false, value});
}

int Animator::GetInteger(std::string_view name) const {
    const Param* p = FindParam(name);
    return p && !p->trigger ? p->value : 0;
}

void Animator::SetTrigger(std::string_view name) {
    if (Param* p = FindParam(name))
        p->value = 1;
    else
        params.push_back({std::string(name), true, 1});
}

void Animator::ResetTrigger(std::string_view name) {
    if (Param* p = FindParam(name)) p->value = 0;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    const Param* p = FindParam(name);
    return p && p->trigger && p->value != 0;
}

const std::string& Animator::CurrentState() const {
    if (!controller || state < 0) return kNoState;
    return controller->states[state].name;
}

// Not wrapped for looping states: 2.5 means halfway through the third pass. A state without length
// reports 1, so exit times up to 1 are met at once.
float Animator::NormalizedTime() const {
    if (!controller || state < 0) return 0;
    const float len = controller->states[state].Length();
    return len > 0 ? stateTime / len : 1.0f;
}

// The start is a fraction of the state's length, and a zero blendDuration makes the next pose snap
// instead of blending.
bool Animator::Play(std::string_view stateName, float normalizedTime) {
    if (!controller) return false;
    const int s = controller->StateIndex(stateName);
    if (s < 0) return false;
    Enter(s, normalizedTime * controller->states[s].Length());
    blendDuration = 0;
    return true;
}

void Animator::AddEventListener(std::string eventName, std::function<void()> listener) {
    eventListeners.emplace_back(std::move(eventName), std::move(listener));
}

void Animator::Enter(int s, float time) {
    state = s;
    stateTime = time;
    blendElapsed = 0;
}

bool Animator::ConditionsHold(const AnimatorController::Transition& t) {
    // A transition with neither conditions nor an exit time would otherwise hold on every frame.
    if (t.conditions.empty() && !t.hasExitTime) return false;
    if (t.hasExitTime && NormalizedTime() < t.exitTime) return false;
    for (const auto& c : t.conditions) {
        const Param* p = FindParam(c.parameter);
        // A missing parameter counts as 0, so Equals 0 or Less than 1 holds for it, while Trigger
        // does not.
        const int v = p ? p->value : 0;
        bool ok = false;
        switch (c.mode) {
            case Mode::Trigger:
                ok = p && p->trigger && v != 0;
                break;
            case Mode::Equals:
                ok = v == c.value;
                break;
            case Mode::NotEquals:
                ok = v != c.value;
                break;
            case Mode::Greater:
                ok = v > c.value;
                break;
            case Mode::Less:
                ok = v < c.value;
                break;
        }
        if (!ok) return false;
    }
    return true;
}

void Animator::FireEvents(const AnimationClip& clip, bool loop, float from, float to) {
    if (clip.events.empty() || to <= from || eventListeners.empty()) return;
    const float len = clip.length;
    // Events fire in (from, to]; a looping clip repeats them on every pass.
    const int firstPass = loop && len > 0 ? static_cast<int>(std::floor(from / len)) : 0;
    const int lastPass = loop && len > 0 ? static_cast<int>(std::floor(to / len)) : 0;
    for (int pass = firstPass; pass <= lastPass; ++pass)
        for (const auto& e : clip.events) {
            // Puts the event on the unwrapped time line. With len 1, an event at 0.2 and a step
            // from 0.9 to 1.3, passes 0 and 1 give 0.2, which is skipped, and 1.2, which fires.
            const float at = pass * len + e.time;
            if (at <= from || at > to) continue;
            // A listener may add listeners; call by index over a stable count.
            const size_t count = eventListeners.size();
            for (size_t i = 0; i < count && i < eventListeners.size(); ++i)
                if (eventListeners[i].first == e.name && eventListeners[i].second) {
                    // Called through a copy, because a listener that adds another may reallocate
                    // the vector and destroy the function while it runs.
                    auto call = eventListeners[i].second;
                    call();
                }
        }
}

void Animator::SamplePose() {
    const auto& st = controller->states[state];
    const float w = blendDuration > 0 ? std::min(1.0f, blendElapsed / blendDuration) : 1.0f;
    // Starting from rest returns properties this state doesn't animate to their resting values
    // instead of leaving the previous state's.
    for (auto& b : bindings) b.value = b.rest;
    if (st.clip) {
        const float len = st.Length();
        // Looping time wraps, so 2.5 in a clip of length 1 samples at 0.5; otherwise it holds at
        // the end.
        const float t = len <= 0 ? 0 : st.loop ? std::fmod(stateTime, len) : std::min(stateTime, len);
        const auto& tracks = st.clip->tracks;
        for (size_t i = 0; i < tracks.size(); ++i)
            bindings[trackBindings[state][i]].value = tracks[i].Sample(t);
    }
    // The blend starts from a frozen pose, not from the old state still playing. With from 10, a
    // sampled 20 and 0.05 elapsed of 0.2, w is 0.25 and the result 12.5.
    if (w < 1)
        for (auto& b : bindings) b.value = Lerp(b.from, b.value, w);
}

void Animator::WritePose() {
    for (auto& b : bindings) {
        if (!b.restKnown) continue;
        if (Node* n = node->Find(b.path)) AnimationClip::Write(*n, b.property, b.value);
    }
}

void Animator::Evaluate(float dt) {
    if (!controller || state < 0 || !node) return;
    // Nodes built after the controller was set get their resting values now.
    for (auto& b : bindings)
        if (!b.restKnown)
            if (Node* n = node->Find(b.path)) {
                b.restKnown = AnimationClip::Read(*n, b.property, b.rest);
                b.from = b.value = b.rest;
            }
    const std::shared_ptr<AnimatorController> keep = controller;  // a listener may swap it
    dt *= speed;
    const auto& st = keep->states[state];
    const float before = stateTime;
    // The state's own speed scales only its playback; the blend below advances by dt without it.
    stateTime += dt * st.speed;
    if (!st.loop && st.Length() > 0) stateTime = std::min(stateTime, st.Length());
    blendElapsed += dt;
    const int playing = state;
    if (st.clip) FireEvents(*st.clip, st.loop, before, stateTime);
    // The rest of the step assumes the state it began with, so the new one is first sampled on the
    // next Evaluate.
    if (controller != keep || state != playing) return;  // a listener switched the controller or state

    // Must precede the transition test, which copies these values as the start of the next blend.
    // A blend interrupted halfway thus continues from the pose on show.
    SamplePose();

    // Pass 0 tests transitions from any state and pass 1 those from the current state, so the
    // former win whatever their order in the list.
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& t : controller->transitions) {
            const bool any = t.from.empty();
            if ((pass == 0) != any) continue;
            if (!any && t.from != controller->states[state].name) continue;
            const int to = controller->StateIndex(t.to);
            // Without the self check, an integer condition that stays true would restart the state
            // on every frame.
            if (to < 0 || (any && to == state && !t.canTransitionToSelf)) continue;
            if (!ConditionsHold(t)) continue;
            // Triggers are consumed only by the transition taken; otherwise they stay set for a
            // later frame.
            for (const auto& c : t.conditions)
                if (c.mode == Mode::Trigger) ResetTrigger(c.parameter);
            for (auto& b : bindings) b.from = b.value;
            Enter(to, 0);
            blendDuration = t.duration;
            // Ends the outer loop as well, so a chain of ready transitions moves one state per
            // call.
            pass = 2;
            break;
        }

    WritePose();
}

void Animator::Update() {
    const auto& time = GetEngine().time;
    Evaluate(useUnscaledTime ? time.unscaledDeltaTime : time.deltaTime);
}

}  // namespace bs
