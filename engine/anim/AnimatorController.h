#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimationClip.h"

namespace bs {

// A state machine of clips, as shared data (many animators may use one controller).
//
// Parameters are integers and triggers. A transition leaves its state (or any state, when
// `from` is empty) for `to` when every condition holds; a transition with neither a condition
// nor an exit time never fires. Any-state transitions are tried first, then those of the
// current state, each list in the order added; one transition at most per frame. Firing
// consumes the triggers it tested. The exit time is in normalized time of the state (1 = the
// clip's end; counted across loops, so a looping state passes 1 at the end of its first pass).
class AnimatorController {
public:
    struct Condition {
        enum class Mode { Trigger, Equals, NotEquals, Greater, Less };
        Mode mode = Mode::Trigger;
        std::string parameter;
        int value = 0;
    };
    struct Transition {
        std::string from;  // empty: any state
        std::string to;
        std::vector<Condition> conditions;
        bool hasExitTime = false;
        float exitTime = 1;                // normalized
        float duration = 0.2f;             // seconds of blending
        bool canTransitionToSelf = false;  // any-state transitions only

        Transition& OnTrigger(std::string name);
        Transition& WhenEquals(std::string name, int v);
        Transition& WhenNotEquals(std::string name, int v);
        Transition& WhenGreater(std::string name, int v);
        Transition& WhenLess(std::string name, int v);
        Transition& ExitTime(float normalized);
    };
    struct State {
        std::string name;
        std::shared_ptr<AnimationClip> clip;  // may be null: an empty state
        float speed = 1;
        bool loop = true;
        float Length() const { return clip && clip->length > 0 ? clip->length : 0; }
    };
    struct Parameter {
        std::string name;
        bool trigger = false;
        int defaultValue = 0;
    };

    std::string name;
    std::vector<State> states;
    std::vector<Transition> transitions;
    std::vector<Parameter> parameters;
    std::string defaultState;  // empty: the first state

    // The loop flag comes from the clip (true without one). The references returned stay valid
    // until the next Add of the same kind.
    State& AddState(std::string stateName, std::shared_ptr<AnimationClip> clip, float speed = 1);
    Transition& AddTransition(std::string from, std::string to, float duration = 0.2f);
    Transition& AddAnyStateTransition(std::string to, float duration = 0.2f);
    void AddInteger(std::string paramName, int defaultValue = 0);
    void AddTrigger(std::string paramName);

    int StateIndex(std::string_view stateName) const;  // -1 when absent
    int DefaultStateIndex() const;
};

}  // namespace bs
