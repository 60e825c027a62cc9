/*
 * Moves values over time, with one slot per tween. Create fills a slot and appends its index to
 * order; once a frame AfterUpdate walks order, and Advance turns elapsed time into eased progress
 * that WriteAt and Write put into the target. Finishing or killing a tween only marks it dead, and
 * Collect recycles the dead slots after the walk. Callbacks may therefore create or kill tweens at
 * any point: slots are held by pointer and do not move, and the loops go by index because order
 * may grow under them.
 */
#include "engine/anim/TweenSystem.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/Node.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Graphic.h"

namespace bs {

TweenSystem::TweenSystem(Engine& engine) : engine(engine) {}

TweenSystem::~TweenSystem() = default;

TweenSystem& TweenSystem::Of(Engine& engine) {
    if (auto* system = engine.GetSystem<TweenSystem>()) return *system;
    return *engine.AddSystem<TweenSystem>(engine);
}

// ---- creation ---------------------------------------------------------------------------------

Tween TweenSystem::Create(Kind kind, Node* node, const void* element, const float* to, int components,
                          float duration) {
    uint32_t index;
    if (!freeSlots.empty()) {
        index = freeSlots.back();
        freeSlots.pop_back();
    } else {
        index = static_cast<uint32_t>(slots.size());
        slots.push_back(std::make_unique<Slot>());
        // Releasing slots later must not allocate.
        freeSlots.reserve(slots.capacity());
    }
    Slot& s = *slots[index];
    // The generation must survive the reset: Collect raised it when the slot was freed, and going
    // back to the default could let an old handle match the new tween.
    const uint32_t generation = s.generation;
    s = Slot{};
    s.generation = generation;
    s.alive = true;
    s.kind = kind;
    s.components = static_cast<uint8_t>(components);
    // AfterUpdate skips a tween during the frame stored here, so it first moves in a later one.
    s.createdFrame = engine.time.frameCount;
    s.duration = std::max(duration, 0.0f);
    s.node = node;
    s.element = element;
    std::copy(to, to + components, s.to);
    order.push_back(index);
    ++alive;
    return Tween(this, index, generation);
}

Tween TweenSystem::Scale(Node* node, Vec3 to, float duration) {
    const float v[3] = {to.x, to.y, to.z};
    return Create(Kind::Scale, node, nullptr, v, 3, duration);
}

Tween TweenSystem::Position(Node* node, Vec3 to, float duration) {
    const float v[3] = {to.x, to.y, to.z};
    return Create(Kind::Position, node, nullptr, v, 3, duration);
}

Tween TweenSystem::AnchoredPos(Node* node, Vec2 to, float duration) {
    const float v[2] = {to.x, to.y};
    return Create(Kind::AnchoredPos, node, nullptr, v, 2, duration);
}

Tween TweenSystem::AnchoredX(Node* node, float to, float duration) {
    return Create(Kind::AnchoredX, node, nullptr, &to, 1, duration);
}

Tween TweenSystem::AnchoredY(Node* node, float to, float duration) {
    return Create(Kind::AnchoredY, node, nullptr, &to, 1, duration);
}

Tween TweenSystem::Tint(Graphic* graphic, Color to, float duration) {
    const float v[4] = {to.r, to.g, to.b, to.a};
    return Create(Kind::GraphicColor, graphic->node, graphic, v, 4, duration);
}

Tween TweenSystem::Fade(Graphic* graphic, float alpha, float duration) {
    return Create(Kind::GraphicAlpha, graphic->node, graphic, &alpha, 1, duration);
}

Tween TweenSystem::Fade(CanvasGroup* group, float alpha, float duration) {
    return Create(Kind::GroupAlpha, group->node, group, &alpha, 1, duration);
}

Tween TweenSystem::PunchScale(Node* node, Vec3 punch, float duration, int vibrato, float elasticity) {
    const float v[3] = {punch.x, punch.y, punch.z};
    Tween t = Create(Kind::Punch, node, nullptr, v, 3, duration);
    Slot& s = *slots[t.slot];
    // An elasticity of 0 removes the swings past rest altogether, and 1 keeps them at full size.
    s.vibrato = static_cast<float>(std::max(vibrato, 1));
    s.elasticity = std::clamp(elasticity, 0.0f, 1.0f);
    return t;
}

Tween TweenSystem::Value(Node* target, std::function<void(float*)> read,
                         std::function<void(const float*)> write, const float* to, int components,
                         bool integer, float duration) {
    Tween t = Create(Kind::Value, target, nullptr, to, components, duration);
    Slot& s = *slots[t.slot];
    s.read = std::move(read);
    s.write = std::move(write);
    s.integer = integer;
    return t;
}

// ---- reading and writing the moved value ------------------------------------------------------

void TweenSystem::Read(const Slot& s, float* out) const {
    // Fills as many floats as the tween has components. A punch reads the scale, which becomes the
    // rest value it returns to.
    switch (s.kind) {
        case Kind::Scale:
        case Kind::Punch:
            out[0] = s.node->scale.x, out[1] = s.node->scale.y, out[2] = s.node->scale.z;
            break;
        case Kind::Position:
            out[0] = s.node->position.x, out[1] = s.node->position.y, out[2] = s.node->position.z;
            break;
        case Kind::AnchoredPos:
            out[0] = s.node->anchoredPosition.x, out[1] = s.node->anchoredPosition.y;
            break;
        case Kind::AnchoredX:
            out[0] = s.node->anchoredPosition.x;
            break;
        case Kind::AnchoredY:
            out[0] = s.node->anchoredPosition.y;
            break;
        case Kind::GraphicColor: {
            const Color& c = static_cast<const Graphic*>(s.element)->color;
            out[0] = c.r, out[1] = c.g, out[2] = c.b, out[3] = c.a;
            break;
        }
        case Kind::GraphicAlpha:
            out[0] = static_cast<const Graphic*>(s.element)->color.a;
            break;
        case Kind::GroupAlpha:
            out[0] = static_cast<const CanvasGroup*>(s.element)->alpha;
            break;
        case Kind::Value: {
            s.read(out);
            break;
        }
    }
}

void TweenSystem::Write(Slot& s, const float* value) {
    float v[4];
    // Integers must be rounded here because their setter truncates: 2.7 would otherwise arrive as
    // 2 instead of 3. In the default rounding mode halves go to the even neighbour, so 2.5 gives
    // 2.
    for (int i = 0; i < s.components; ++i)
        v[i] = (s.snapping || s.integer) ? std::nearbyint(value[i]) : value[i];
    // Elements are only ever pointed at by tweens of their own node, which die with it.
    auto* graphic = const_cast<Graphic*>(static_cast<const Graphic*>(s.element));
    switch (s.kind) {
        case Kind::Scale:
        case Kind::Punch:
            s.node->scale = {v[0], v[1], v[2]};
            break;
        case Kind::Position:
            s.node->position = {v[0], v[1], v[2]};
            break;
        case Kind::AnchoredPos:
            s.node->anchoredPosition = {v[0], v[1]};
            break;
        case Kind::AnchoredX:
            s.node->anchoredPosition.x = v[0];
            break;
        case Kind::AnchoredY:
            s.node->anchoredPosition.y = v[0];
            break;
        case Kind::GraphicColor:
            graphic->color = {v[0], v[1], v[2], v[3]};
            break;
        case Kind::GraphicAlpha:
            graphic->color.a = v[0];
            break;
        case Kind::GroupAlpha:
            const_cast<CanvasGroup*>(static_cast<const CanvasGroup*>(s.element))->alpha = v[0];
            break;
        case Kind::Value:
            s.write(v);
            break;
    }
}

void TweenSystem::WriteAt(Slot& s, float eased) {
    float v[4];
    if (s.kind == Kind::Punch) {
        // A sine of vibrato * duration half swings, fading linearly to nothing at the end;
        // the swings back past rest are scaled by the elasticity.
        const float swings = std::max(1.0f, s.vibrato * s.duration);
        // With vibrato 10 and a duration of 0.3 there are 3 half swings. At eased 1/6 the sine is
        // 1 and k is 5/6; at eased 1/2 the sine is -1, so an elasticity of 0.5 gives k = 0.5 *
        // -0.5 = -0.25.
        float wave = std::sin(std::numbers::pi_v<float> * swings * eased);
        if (wave < 0) wave *= s.elasticity;
        const float k = (1 - eased) * wave;
        for (int i = 0; i < 3; ++i) v[i] = s.from[i] + s.to[i] * k;
    } else {
        for (int i = 0; i < s.components; ++i) v[i] = s.from[i] + (s.to[i] - s.from[i]) * eased;
    }
    Write(s, v);
}

void TweenSystem::WriteFinal(Slot& s) {
    // A tween completed during its delay or while waiting has not read its start value yet, and a
    // punch or an even yoyo needs it below.
    if (!s.started) Begin(s);
    // Exact end values: a punch rests where it began, an even yoyo returns to its start.
    const bool backAtStart =
        s.kind == Kind::Punch || (s.loopType == LoopType::Yoyo && s.loops > 0 && s.loops % 2 == 0);
    // Two yoyo passes end on from, three on to. An endless tween has no last pass, so completing
    // it writes to, unless it is a punch.
    Write(s, backAtStart ? s.from : s.to);
}

// ---- running ----------------------------------------------------------------------------------

void TweenSystem::Begin(Slot& s) {
    s.started = true;
    // Read here and not in Create, so that a delayed or chained tween starts from wherever the
    // value is by then. A start value given through SetFrom wins.
    if (!s.hasFrom) Read(s, s.from);
}

void TweenSystem::AfterUpdate() {
    const Time& time = engine.time;
    // Tweens created during the pass (by callbacks) sit past the end and wait for the next frame.
    for (size_t i = 0; i < order.size(); ++i) {
        Slot& s = *slots[order[i]];
        // Dead tweens stay listed until Collect, and a waiting one is passed over until Finish
        // releases it.
        if (!s.alive || s.waiting || s.createdFrame == time.frameCount) continue;
        Advance(s, s.unscaled ? time.unscaledDeltaTime : time.deltaTime);
    }
    Collect();
}

void TweenSystem::Advance(Slot& s, float dt) {
    if (s.node && s.node->IsDestroyed()) {
        KillSilently(s);
        return;
    }
    // carry is the time by which the previous tween of a chain overshot its end: 0.01 s carried
    // into a frame of 0.02 s makes a step of 0.03 s, so chains lose no time at their joints.
    float step = dt + s.carry;
    s.carry = 0;
    if (s.delay > 0) {
        if (step < s.delay) {
            s.delay -= step;
            return;
        }
        // Only time past the delay moves the tween: a step of 0.05 with 0.02 of delay left leaves
        // 0.03.
        step -= s.delay;
        s.delay = 0;
    }
    if (!s.started) Begin(s);
    s.elapsed += step;
    // Must come before the divisions by duration below. Such a tween finishes on its first step
    // whatever its loop count, and passes the whole step on to the next in its chain.
    if (s.duration <= 0) {
        Finish(s, step);
        return;
    }
    if (s.loops > 0) {
        // Two loops of 0.2 s with 0.43 s elapsed finish here and leave 0.03 s for the next tween.
        const double total = static_cast<double>(s.duration) * s.loops;
        if (s.elapsed >= total) {
            Finish(s, static_cast<float>(s.elapsed - total));
            return;
        }
    } else {
        // Endless: keep only the phase, so precision holds however long it runs.
        const double period = s.duration * (s.loopType == LoopType::Yoyo ? 2.0 : 1.0);
        // A yoyo wraps after two durations so that odd and even passes stay apart: with a duration
        // of 0.5, 1.7 becomes 0.7, which is still a pass running back.
        s.elapsed = std::fmod(s.elapsed, period);
    }
    // With a duration of 0.5 and 0.7 elapsed, loop is 1 and t is 0.4; a yoyo is then on its way
    // back and evaluates the curve at 0.6.
    const double loop = std::floor(s.elapsed / s.duration);
    const float t = static_cast<float>((s.elapsed - loop * s.duration) / s.duration);
    const bool backwards = s.loopType == LoopType::Yoyo && static_cast<int64_t>(loop) % 2 == 1;
    WriteAt(s, Easing::Evaluate(s.ease, backwards ? 1 - t : t));
    if (s.onUpdate) s.onUpdate();
}

void TweenSystem::Finish(Slot& s, float overflow) {
    WriteFinal(s);
    // Marked dead before the callbacks run, so a Kill on this tween from inside them finds nothing
    // to stop.
    s.alive = false;
    --alive;
    needsCollect = true;
    // Stamping the next tween with this frame keeps it out of the rest of this pass, wherever it
    // stands in order; its carry makes up the time later.
    if (Slot* next = ResolveNext(s)) {
        next->waiting = false;
        next->createdFrame = engine.time.frameCount;
        next->carry = overflow;
    }
    // The slot stays as it is until Collect, so the callbacks may kill or create tweens.
    if (s.onUpdate) s.onUpdate();
    if (s.onComplete) s.onComplete();
}

void TweenSystem::KillSilently(Slot& s) {
    // Runs no callbacks. Tweens waiting on this one would never be released, so they end too,
    // whichever node owns them; a next tween that is no longer waiting is left running.
    for (Slot* cur = &s; cur && cur->alive;) {
        Slot* next = ResolveNext(*cur);
        cur->alive = false;
        --alive;
        needsCollect = true;
        cur = next && next->waiting ? next : nullptr;
    }
}

template <class Match>
int TweenSystem::KillMatching(Match match, bool complete) {
    int count = 0;
    if (!complete) {
        for (size_t i = 0; i < order.size(); ++i) {
            Slot& s = *slots[order[i]];
            if (!s.alive || !match(s)) continue;
            // Counted through alive because one call can end a whole chain, including tweens that
            // match does not select.
            const int before = alive;
            KillSilently(s);
            count += before - alive;
        }
        return count;
    }
    // Completing a tween may release the next one of its chain, so go round until only tweens
    // waiting on something else are left, then complete those too.
    for (bool progressed = true; progressed;) {
        // A chain may be listed against its running order: if A, B, C were created as C, B, A, the
        // first round finishes A, the second B and the third C.
        progressed = false;
        for (size_t i = 0; i < order.size(); ++i) {
            Slot& s = *slots[order[i]];
            if (!s.alive || s.waiting || !match(s)) continue;
            Finish(s, 0);
            ++count;
            progressed = true;
        }
    }
    for (size_t i = 0; i < order.size(); ++i) {
        Slot& s = *slots[order[i]];
        if (!s.alive || !match(s)) continue;
        Finish(s, 0);
        ++count;
    }
    return count;
}

int TweenSystem::KillTweensOf(const Node* node, bool complete) {
    if (!node) return 0;
    return KillMatching([node](const Slot& s) { return s.node == node; }, complete);
}

// Only tint and fade tweens carry an element, so a node's moves, scales and value tweens do not
// match.
int TweenSystem::KillTweensOf(const Behaviour* element, bool complete) {
    if (!element) return 0;
    return KillMatching([element](const Slot& s) { return s.element == element; }, complete);
}

int TweenSystem::CountOf(const Node* node) const {
    int n = 0;
    for (uint32_t i : order)
        if (slots[i]->alive && slots[i]->node == node) ++n;
    return n;
}

int TweenSystem::ActiveCount() const {
    return alive;
}

// Only marks tweens dead and leaves order as it is, so it can run in the middle of a walk over the
// list.
void TweenSystem::OnNodeDestroyed(Node& node) {
    if (alive == 0) return;
    for (size_t i = 0; i < order.size(); ++i) {
        Slot& s = *slots[order[i]];
        if (s.alive && s.node == &node) KillSilently(s);
    }
}

void TweenSystem::Collect() {
    if (!needsCollect) return;
    needsCollect = false;
    std::erase_if(order, [this](uint32_t index) {
        Slot& s = *slots[index];
        if (s.alive) return false;
        // Raising the generation makes the handles still pointing here stale before the slot is
        // reused. The functions are cleared now so that whatever they captured is released without
        // waiting for that reuse.
        ++s.generation;
        s.read = nullptr;
        s.write = nullptr;
        s.onUpdate = nullptr;
        s.onComplete = nullptr;
        s.node = nullptr;
        s.element = nullptr;
        freeSlots.push_back(index);
        return true;
    });
}

void TweenSystem::SetFrom(Slot& s, const float* value, int components) {
    // A single float spreads over all components, so From(0.0f) on a scale sets all three axes to
    // 0. Any other mismatch, such as a Vec2 for a three-component move, is ignored.
    if (s.started || (components != 1 && components != s.components)) return;
    for (int i = 0; i < s.components; ++i) s.from[i] = value[components == 1 ? 0 : i];
    s.hasFrom = true;
    if (s.node && s.node->IsDestroyed()) return;
    Write(s, s.from);
}

// ---- handles ----------------------------------------------------------------------------------

TweenSystem::Slot* TweenSystem::Resolve(const Tween& handle) {
    if (handle.slot >= slots.size()) return nullptr;
    Slot& s = *slots[handle.slot];
    // Both tests are needed: a finished tween keeps its generation until Collect runs, and a
    // reused slot is alive under a new one.
    return s.alive && s.generation == handle.generation ? &s : nullptr;
}

const TweenSystem::Slot* TweenSystem::Resolve(const Tween& handle) const {
    return const_cast<TweenSystem*>(this)->Resolve(handle);
}

TweenSystem::Slot* TweenSystem::ResolveNext(const Slot& s) {
    if (s.next == kNone) return nullptr;
    // The next tween may have been killed through its own handle and its slot reused; the stored
    // generation then gives null.
    return Resolve(Tween(this, s.next, s.nextGeneration));
}

}  // namespace bs
