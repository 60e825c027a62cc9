#pragma once
#include <cstdint>
#include <functional>
#include <type_traits>

#include "engine/anim/Easing.h"
#include "engine/core/Math.h"

namespace bs {

class Node;
class Behaviour;
class Graphic;
class CanvasGroup;
class TweenSystem;

enum class LoopType : uint8_t {
    Restart,  // every loop runs from the start value to the end value
    Yoyo,     // every second loop runs back; an even count ends exactly on the start value
};

// A handle to one running tween. It stays safe to use after the tween has ended (it then does
// nothing and IsActive() is false). Every setter returns the handle, so an animation reads as
// one line per move:
//
//   TweenScale(rect, 0.8f, 0.1f).Then(TweenScale(rect, 1, 0.25f).SetEase(Ease::OutElastic));
//   TweenFade(group, 0, 0.3f).SetDelay(0.05f);
//
// A tween reads its start value when it begins (after its delay), unless From gave one; it then
// moves towards its end value every frame, after the behaviours' updates, routines and delayed
// calls. It first moves in the frame after the one that created it. The default curve is
// OutQuad; time is the scaled frame time unless SetUnscaledTime is set.
class Tween {
public:
    Tween() = default;

    Tween SetEase(Ease ease);
    Tween SetDelay(float seconds);
    // count -1 loops without end. With Yoyo, count 2 is "there and back".
    Tween SetLoops(int count, LoopType type = LoopType::Restart);
    // Writes whole numbers only (each component rounded).
    Tween SetSnapping(bool snapping = true);
    // Runs on real time, unaffected by the global time scale.
    Tween SetUnscaledTime(bool unscaled = true);
    // Starts from this value instead of the value found when the tween begins; the value is
    // written at once. Give as many components as the tween moves (a float for fades).
    Tween From(float value);
    Tween From(Vec2 value);
    Tween From(Vec3 value);
    Tween From(Color value);
    // After every write of the value (the last one included).
    Tween OnUpdate(std::function<void()> call);
    // Once, after the last write, when the tween ends by itself or is killed with complete.
    Tween OnComplete(std::function<void()> call);
    // next waits until this tween completes and then begins (reading its start value then).
    // Killing this tween without completing kills next too. Returns next, so chains go on.
    Tween Then(Tween next);

    // Stops where it is; with complete, jumps to the end value and runs OnUpdate and OnComplete.
    void Kill(bool complete = false);
    // Running, in its delay, or waiting in a chain.
    bool IsActive() const;
    explicit operator bool() const { return IsActive(); }

private:
    friend class TweenSystem;
    Tween(TweenSystem* system, uint32_t slot, uint32_t generation)
        : system(system), slot(slot), generation(generation) {}
    TweenSystem* system = nullptr;
    uint32_t slot = 0;
    uint32_t generation = 0;
};

// ---- the tweens, each owned by the node it moves (the tween dies with that node) ----------

Tween TweenScale(Node* node, Vec3 to, float duration);
Tween TweenScale(Node* node, float to, float duration);  // all three axes
Tween TweenPosition(Node* node, Vec3 to, float duration);
Tween TweenAnchoredPos(Node* node, Vec2 to, float duration);
Tween TweenAnchoredX(Node* node, float to, float duration);
Tween TweenAnchoredY(Node* node, float to, float duration);
// Tint of an Image or Text; owned by its node, and killed by KillTweensOf(graphic) as well.
Tween TweenColor(Graphic* graphic, Color to, float duration);
Tween TweenFade(Graphic* graphic, float alpha, float duration);
// Opacity of a group; owned by its node, and killed by KillTweensOf(group) as well.
Tween TweenFade(CanvasGroup* group, float alpha, float duration);
// A damped oscillation added to the scale: it starts at the rest scale, swings towards
// rest + punch, and ends exactly at rest. vibrato: swings per second; elasticity 0..1: how far
// it swings past rest on the way back.
Tween PunchScale(Node* node, Vec3 punch, float duration, int vibrato = 10, float elasticity = 1);

// Any value through a getter and a setter: int, float, Vec2, Vec3 or Color (the getter's type).
// Integers are rounded to the nearest. target owns the tween (may be null: then it lives until
// it ends or is killed through its handle).
//   TweenValue(node, [this] { return scoreTemp; }, [this](int v) { scoreTemp = v; }, val, 0.5f);
template <class Get, class Set>
Tween TweenValue(Node* target, Get get, Set set, std::decay_t<std::invoke_result_t<Get&>> to, float duration);

// Stops every tween owned by node (with complete: jumps them to their end values, running
// their callbacks). Returns how many were stopped.
int KillTweensOf(Node* node, bool complete = false);
// Only the tweens made on this graphic or group (a node's other tweens run on).
int KillTweensOf(const Behaviour* element, bool complete = false);
// Tweens owned by node that are still active.
int TweenCount(const Node* node);

// ---- implementation of TweenValue -----------------------------------------------------------

namespace detail {
// Components travel as up to four floats.
inline void ToFloats(int v, float* out) {
    out[0] = static_cast<float>(v);
}
inline void ToFloats(float v, float* out) {
    out[0] = v;
}
inline void ToFloats(Vec2 v, float* out) {
    out[0] = v.x, out[1] = v.y;
}
inline void ToFloats(Vec3 v, float* out) {
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}
inline void ToFloats(Color v, float* out) {
    out[0] = v.r, out[1] = v.g, out[2] = v.b, out[3] = v.a;
}
template <class T>
T FromFloats(const float* in) {
    if constexpr (std::is_same_v<T, int>)
        return static_cast<int>(in[0]);
    else if constexpr (std::is_same_v<T, float>)
        return in[0];
    else if constexpr (std::is_same_v<T, Vec2>)
        return Vec2{in[0], in[1]};
    else if constexpr (std::is_same_v<T, Vec3>)
        return Vec3{in[0], in[1], in[2]};
    else
        return Color{in[0], in[1], in[2], in[3]};
}
template <class T>
constexpr int Components() {
    if constexpr (std::is_same_v<T, Vec2>)
        return 2;
    else if constexpr (std::is_same_v<T, Vec3>)
        return 3;
    else if constexpr (std::is_same_v<T, Color>)
        return 4;
    else
        return 1;
}
Tween AddValueTween(Node* target, std::function<void(float*)> read, std::function<void(const float*)> write,
                    const float* to, int components, bool integer, float duration);
}  // namespace detail

template <class Get, class Set>
Tween TweenValue(Node* target, Get get, Set set, std::decay_t<std::invoke_result_t<Get&>> to,
                 float duration) {
    using T = std::decay_t<std::invoke_result_t<Get&>>;
    static_assert(std::is_same_v<T, int> || std::is_same_v<T, float> || std::is_same_v<T, Vec2> ||
                      std::is_same_v<T, Vec3> || std::is_same_v<T, Color>,
                  "TweenValue moves int, float, Vec2, Vec3 or Color");
    float end[4] = {0, 0, 0, 0};
    detail::ToFloats(to, end);
    return detail::AddValueTween(
        target, [get = std::move(get)](float* out) mutable { detail::ToFloats(get(), out); },
        [set = std::move(set)](const float* in) mutable { set(detail::FromFloats<T>(in)); }, end,
        detail::Components<T>(), std::is_same_v<T, int>, duration);
}

}  // namespace bs
