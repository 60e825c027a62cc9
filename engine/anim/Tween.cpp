/*
 * Turns handle calls and free functions into work on TweenSystem. A handle holds a system, a slot
 * number and a generation; the setters resolve these to the live slot and change it, or do nothing
 * when the tween has ended or the handle is empty. The functions that create a tween reach the
 * system through TweenSystem::Of, which adds it on first use, while the kill and count functions
 * only look it up and answer 0 when there is none.
 */
#include "engine/anim/Tween.h"

#include "engine/anim/TweenSystem.h"
#include "engine/core/Node.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace bs {

// ---- the handle -------------------------------------------------------------------------------

Tween Tween::SetEase(Ease ease) {
    // The curve is looked up at each step, so a change in mid-run applies from the next write and
    // can make the value jump.
    if (system)
        if (auto* s = system->Resolve(*this)) s->ease = ease;
    return *this;
}

Tween Tween::SetDelay(float seconds) {
    // Advance counts this same field down, so a call during the delay replaces what is left of it;
    // once the tween has begun the call is ignored.
    if (system)
        if (auto* s = system->Resolve(*this); s && !s->started) s->delay = std::max(seconds, 0.0f);
    return *this;
}

Tween Tween::SetLoops(int count, LoopType type) {
    if (system)
        if (auto* s = system->Resolve(*this)) {
            // The count is the total number of passes: 0 becomes 1, and any negative count becomes
            // -1, which runs without end.
            s->loops = count < 0 ? -1 : std::max(count, 1);
            s->loopType = type;
        }
    return *this;
}

Tween Tween::SetSnapping(bool snapping) {
    // Only the values written are rounded; the stored start and end values keep their fractions.
    if (system)
        if (auto* s = system->Resolve(*this)) s->snapping = snapping;
    return *this;
}

Tween Tween::SetUnscaledTime(bool unscaled) {
    if (system)
        if (auto* s = system->Resolve(*this)) s->unscaled = unscaled;
    return *this;
}

Tween Tween::From(float value) {
    if (system)
        if (auto* s = system->Resolve(*this)) system->SetFrom(*s, &value, 1);
    return *this;
}

Tween Tween::From(Vec2 value) {
    const float v[2] = {value.x, value.y};
    if (system)
        if (auto* s = system->Resolve(*this)) system->SetFrom(*s, v, 2);
    return *this;
}

Tween Tween::From(Vec3 value) {
    const float v[3] = {value.x, value.y, value.z};
    if (system)
        if (auto* s = system->Resolve(*this)) system->SetFrom(*s, v, 3);
    return *this;
}

Tween Tween::From(Color value) {
    const float v[4] = {value.r, value.g, value.b, value.a};
    if (system)
        if (auto* s = system->Resolve(*this)) system->SetFrom(*s, v, 4);
    return *this;
}

Tween Tween::OnUpdate(std::function<void()> call) {
    if (system)
        if (auto* s = system->Resolve(*this)) s->onUpdate = std::move(call);
    return *this;
}

// Holds one callback, so a second call replaces the first. The tween already counts as ended when
// it runs, so IsActive is false inside it.
Tween Tween::OnComplete(std::function<void()> call) {
    if (system)
        if (auto* s = system->Resolve(*this)) s->onComplete = std::move(call);
    return *this;
}

Tween Tween::Then(Tween next) {
    if (!system || next.system != system) return next;
    auto* n = system->Resolve(next);
    auto* s = system->Resolve(*this);
    // If this tween has already ended, next is not linked and runs on its own. The generation is
    // stored with the slot number so that another tween reusing the slot is not released by
    // mistake.
    if (n && s && n != s && !n->started) {
        s->next = next.slot;
        s->nextGeneration = next.generation;
        n->waiting = true;
    }
    return next;
}

void Tween::Kill(bool complete) {
    if (!system) return;
    auto* s = system->Resolve(*this);
    if (!s) return;
    // Finish releases a tween chained with Then, while KillSilently takes the waiting chain down
    // as well.
    if (complete)
        system->Finish(*s, 0);
    else
        system->KillSilently(*s);
}

bool Tween::IsActive() const {
    return system && system->Resolve(*this) != nullptr;
}

// ---- the free functions -----------------------------------------------------------------------

Tween TweenScale(Node* node, Vec3 to, float duration) {
    return TweenSystem::Of(node->GetEngine()).Scale(node, to, duration);
}

Tween TweenScale(Node* node, float to, float duration) {
    return TweenScale(node, Vec3{to, to, to}, duration);
}

Tween TweenPosition(Node* node, Vec3 to, float duration) {
    return TweenSystem::Of(node->GetEngine()).Position(node, to, duration);
}

Tween TweenAnchoredPos(Node* node, Vec2 to, float duration) {
    return TweenSystem::Of(node->GetEngine()).AnchoredPos(node, to, duration);
}

Tween TweenAnchoredX(Node* node, float to, float duration) {
    return TweenSystem::Of(node->GetEngine()).AnchoredX(node, to, duration);
}

Tween TweenAnchoredY(Node* node, float to, float duration) {
    return TweenSystem::Of(node->GetEngine()).AnchoredY(node, to, duration);
}

Tween TweenColor(Graphic* graphic, Color to, float duration) {
    return TweenSystem::Of(graphic->GetEngine()).Tint(graphic, to, duration);
}

Tween TweenFade(Graphic* graphic, float alpha, float duration) {
    return TweenSystem::Of(graphic->GetEngine()).Fade(graphic, alpha, duration);
}

Tween TweenFade(CanvasGroup* group, float alpha, float duration) {
    return TweenSystem::Of(group->GetEngine()).Fade(group, alpha, duration);
}

Tween PunchScale(Node* node, Vec3 punch, float duration, int vibrato, float elasticity) {
    return TweenSystem::Of(node->GetEngine()).PunchScale(node, punch, duration, vibrato, elasticity);
}

int KillTweensOf(Node* node, bool complete) {
    if (!node) return 0;
    auto* system = node->GetEngine().GetSystem<TweenSystem>();
    return system ? system->KillTweensOf(node, complete) : 0;
}

int KillTweensOf(const Behaviour* element, bool complete) {
    if (!element || !element->node) return 0;
    auto* system = element->GetEngine().GetSystem<TweenSystem>();
    return system ? system->KillTweensOf(element, complete) : 0;
}

int TweenCount(const Node* node) {
    if (!node) return 0;
    auto* system = node->GetEngine().GetSystem<TweenSystem>();
    return system ? system->CountOf(node) : 0;
}

namespace detail {
Tween AddValueTween(Node* target, std::function<void(float*)> read, std::function<void(const float*)> write,
                    const float* to, int components, bool integer, float duration) {
    // Without a target there is no node to lead to an engine, so the current one is used. Create
    // copies the end components, so the caller's array need not outlive this call.
    Engine* engine = target ? &target->GetEngine() : Engine::Current();
    return TweenSystem::Of(*engine).Value(target, std::move(read), std::move(write), to, components, integer,
                                          duration);
}
}  // namespace detail

}  // namespace bs
