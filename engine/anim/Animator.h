#pragma once
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Behaviour.h"

namespace bs {

// Plays an AnimatorController on the nodes below its own.
//
// Each Update (scaled frame time times speed, or unscaled when useUnscaledTime): the current
// state's time advances, firing the clip events passed in (previous, now]; the pose is sampled
// (blended from the pose at the last transition's start, over its duration); then transitions
// are tested, and one that fires starts from the pose just sampled; the pose is written. So
// parameters set by behaviours that update earlier in the frame (or by press listeners) apply
// in the same frame, later ones in the next. Every property any state of the controller
// animates is written each frame: by the current state, or else its value from before the
// animator first touched it.
class Animator : public Behaviour {
public:
    float speed = 1;
    bool useUnscaledTime = false;

    // Replaces the controller: properties the old one animated go back to their resting values,
    // the parameters take the new controller's defaults and its default state starts at time 0.
    void SetController(std::shared_ptr<AnimatorController> controller);
    const std::shared_ptr<AnimatorController>& Controller() const { return controller; }

    void SetInteger(std::string_view name, int value);
    int GetInteger(std::string_view name) const;  // 0 when absent
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;

    // Jumps to the state at once (no blending), at the given normalized time; false when the
    // state does not exist.
    bool Play(std::string_view stateName, float normalizedTime = 0);

    const std::string& CurrentState() const;       // empty without a controller
    float StateTime() const { return stateTime; }  // seconds since the state was entered
    float NormalizedTime() const;                  // across loops
    bool IsInTransition() const { return blendDuration > 0 && blendElapsed < blendDuration; }

    // Clip events: listeners by event name (e.g. the logo's "End").
    void AddEventListener(std::string eventName, std::function<void()> listener);
    void RemoveAllEventListeners() { eventListeners.clear(); }

    // One step of dt seconds (Update calls it with the frame time).
    void Evaluate(float dt);

protected:
    void Update() override;

private:
    struct Binding {
        std::string path;
        AnimationClip::Property property;
        bool restKnown = false;
        float rest = 0;
        float from = 0;   // the pose at the start of the running blend
        float value = 0;  // this frame's value
    };
    struct Param {
        std::string name;
        bool trigger = false;
        int value = 0;
    };

    void Bind();
    void RestoreRest();
    Param* FindParam(std::string_view name);
    const Param* FindParam(std::string_view name) const;
    bool ConditionsHold(const AnimatorController::Transition& t);
    void Enter(int state, float time);
    void FireEvents(const AnimationClip& clip, bool loop, float from, float to);
    void SamplePose();
    void WritePose();

    std::shared_ptr<AnimatorController> controller;
    std::vector<Binding> bindings;
    std::vector<std::vector<int>> trackBindings;  // per state, per track: binding index
    std::vector<Param> params;
    std::vector<std::pair<std::string, std::function<void()>>> eventListeners;
    int state = -1;
    float stateTime = 0;
    float blendDuration = 0;
    float blendElapsed = 0;
};

}  // namespace bs
