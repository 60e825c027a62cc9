/*
 * Passes a behaviour's requests on to its node's engine, which keeps the routines and delayed
 * calls and finds them again by the behaviour's address. The node must be set before routines or
 * delayed calls are used.
 */
#include "engine/core/Behaviour.h"

#include "engine/core/Engine.h"

namespace bs {

Engine& Behaviour::GetEngine() const {
    return node->GetEngine();
}

bool Behaviour::IsActiveAndEnabled() const {
    return enabled && !destroyed && node && !node->IsDestroyed() && node->ActiveInHierarchy();
}

void Behaviour::SetEnabled(bool value) {
    if (enabled == value) return;
    // Stored before the engine is called, because CallAwakeAndEnable reads the flag. On an
    // inactive node only the flag changes.
    enabled = value;
    if (!node->ActiveInHierarchy() || node->IsDestroyed()) return;
    if (value)
        GetEngine().CallAwakeAndEnable(this);
    else
        GetEngine().CallDisable(this);
}

uint64_t Behaviour::StartRoutine(Routine routine) {
    return GetEngine().StartRoutine(this, std::move(routine));
}
void Behaviour::StopRoutine(uint64_t routineId) {
    GetEngine().StopRoutine(routineId);
}
void Behaviour::StopAllRoutines() {
    GetEngine().StopRoutinesOf(this, false);
}

void Behaviour::Invoke(std::string_view methodName, float delaySeconds, std::function<void()> call) {
    GetEngine().AddDelayedCall(this, methodName, delaySeconds, std::move(call));
}
void Behaviour::CancelInvoke(std::string_view methodName) {
    GetEngine().CancelDelayedCalls(this, methodName, false);
}
void Behaviour::CancelInvoke() {
    // With the last argument true the empty name is ignored and every call of this behaviour is
    // cancelled.
    GetEngine().CancelDelayedCalls(this, {}, true);
}
bool Behaviour::IsInvoking(std::string_view methodName) const {
    return GetEngine().HasDelayedCall(this, methodName);
}

}  // namespace bs
