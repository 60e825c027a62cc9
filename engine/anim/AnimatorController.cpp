/*
 * Builds the shared data of a clip state machine and looks its states up by name. The Add calls
 * append to the lists of states, transitions and parameters, and the builder methods extend the
 * transition just returned, so one transition reads as a chain of calls. States are linked by name
 * without a check here, so a transition may name a state that is added later.
 */
#include "engine/anim/AnimatorController.h"

namespace bs {

using Transition = AnimatorController::Transition;
using Mode = AnimatorController::Condition::Mode;

Transition& Transition::OnTrigger(std::string n) {
    conditions.push_back({Mode::Trigger, std::move(n), 0});
    return *this;
}
Transition& Transition::WhenEquals(std::string n, int v) {
    conditions.push_back({Mode::Equals, std::move(n), v});
    return *this;
}
Transition& Transition::WhenNotEquals(std::string n, int v) {
    conditions.push_back({Mode::NotEquals, std::move(n), v});
    return *this;
}
Transition& Transition::WhenGreater(std::string n, int v) {
    conditions.push_back({Mode::Greater, std::move(n), v});
    return *this;
}
Transition& Transition::WhenLess(std::string n, int v) {
    conditions.push_back({Mode::Less, std::move(n), v});
    return *this;
}
// A second call replaces the threshold, whereas the condition calls above add up.
Transition& Transition::ExitTime(float normalized) {
    hasExitTime = true;
    exitTime = normalized;
    return *this;
}

AnimatorController::State& AnimatorController::AddState(std::string stateName,
                                                        std::shared_ptr<AnimationClip> clip, float speed) {
    // Read before the push below, which moves clip away before the flag is filled in.
    const bool loop = clip ? clip->loop : true;
    states.push_back({std::move(stateName), std::move(clip), speed, loop});
    return states.back();
}

Transition& AnimatorController::AddTransition(std::string from, std::string to, float duration) {
    Transition t;
    t.from = std::move(from);
    t.to = std::move(to);
    t.duration = duration;
    transitions.push_back(std::move(t));
    return transitions.back();
}

Transition& AnimatorController::AddAnyStateTransition(std::string to, float duration) {
    return AddTransition("", std::move(to), duration);
}

void AnimatorController::AddInteger(std::string paramName, int defaultValue) {
    parameters.push_back({std::move(paramName), false, defaultValue});
}

void AnimatorController::AddTrigger(std::string paramName) {
    parameters.push_back({std::move(paramName), true, 0});
}

// Duplicate names are accepted when adding, so the first state with the name is the one found.
int AnimatorController::StateIndex(std::string_view stateName) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == stateName) return static_cast<int>(i);
    return -1;
}

// An unknown default name falls back to state 0, as an empty one does; only a controller without
// states gives -1.
int AnimatorController::DefaultStateIndex() const {
    if (states.empty()) return -1;
    if (defaultState.empty()) return 0;
    const int i = StateIndex(defaultState);
    return i < 0 ? 0 : i;
}

}  // namespace bs
