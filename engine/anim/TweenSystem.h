#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "engine/anim/Tween.h"
#include "engine/core/Engine.h"

namespace bs {

class Graphic;
class CanvasGroup;

// Runs every tween of an engine, once a frame after the updates, routines and delayed calls.
// Tweens live in a pool of stable slots that are reused, so a steady frame allocates nothing;
// creating a tween may. The free functions of Tween.h reach it through Of(node->GetEngine()).
class TweenSystem : public EngineSystem {
public:
    explicit TweenSystem(Engine& engine);
    ~TweenSystem() override;

    // The engine's tween system, added on first use.
    static TweenSystem& Of(Engine& engine);

    Tween Scale(Node* node, Vec3 to, float duration);
    Tween Position(Node* node, Vec3 to, float duration);
    Tween AnchoredPos(Node* node, Vec2 to, float duration);
    Tween AnchoredX(Node* node, float to, float duration);
    Tween AnchoredY(Node* node, float to, float duration);
    Tween Tint(Graphic* graphic, Color to, float duration);
    Tween Fade(Graphic* graphic, float alpha, float duration);
    Tween Fade(CanvasGroup* group, float alpha, float duration);
    Tween PunchScale(Node* node, Vec3 punch, float duration, int vibrato, float elasticity);
    Tween Value(Node* target, std::function<void(float*)> read, std::function<void(const float*)> write,
                const float* to, int components, bool integer, float duration);

    int KillTweensOf(const Node* node, bool complete);
    int KillTweensOf(const Behaviour* element, bool complete);
    int CountOf(const Node* node) const;
    // Every active tween of the engine.
    int ActiveCount() const;

    void AfterUpdate() override;
    void OnNodeDestroyed(Node& node) override;

private:
    friend class Tween;

    enum class Kind : uint8_t {
        Scale,
        Position,
        AnchoredPos,
        AnchoredX,
        AnchoredY,
        GraphicColor,
        GraphicAlpha,
        GroupAlpha,
        Value,
        Punch,
    };
    static constexpr uint32_t kNone = UINT32_MAX;

    struct Slot {
        uint32_t generation = 0;
        bool alive = false;
        bool waiting = false;  // held until the tween before it in a chain completes
        bool started = false;  // start value read
        bool unscaled = false;
        bool snapping = false;
        bool integer = false;
        bool hasFrom = false;  // From gave the start value
        Kind kind = Kind::Value;
        Ease ease = Ease::OutQuad;
        LoopType loopType = LoopType::Restart;
        uint8_t components = 1;
        int loops = 1;
        uint64_t createdFrame = 0;
        float duration = 0;
        float delay = 0;
        float carry = 0;     // time left over by the tween before it in a chain
        double elapsed = 0;  // since the end of the delay, over all loops
        float from[4] = {};  // the start value (for a punch: the rest scale)
        float to[4] = {};    // the end value (for a punch: the punch)
        float vibrato = 10;
        float elasticity = 1;
        Node* node = nullptr;              // owner: the tween dies with it
        const void* element = nullptr;     // the graphic or group moved, if any
        std::function<void(float*)> read;  // Value tweens only
        std::function<void(const float*)> write;
        std::function<void()> onUpdate;
        std::function<void()> onComplete;
        uint32_t next = kNone;  // chained tween
        uint32_t nextGeneration = 0;
    };

    Tween Create(Kind kind, Node* node, const void* element, const float* to, int components, float duration);
    Slot* Resolve(const Tween& handle);
    const Slot* Resolve(const Tween& handle) const;
    Slot* ResolveNext(const Slot& s);
    void Advance(Slot& s, float dt);
    void Begin(Slot& s);
    void Finish(Slot& s, float overflow);
    void KillSilently(Slot& s);
    void Read(const Slot& s, float* out) const;
    void Write(Slot& s, const float* value);
    void WriteAt(Slot& s, float eased);
    void WriteFinal(Slot& s);
    template <class Match>
    int KillMatching(Match match, bool complete);
    void SetFrom(Slot& s, const float* value, int components);
    void Collect();

    Engine& engine;
    std::vector<std::unique_ptr<Slot>> slots;  // stable addresses: callbacks may create tweens
    std::vector<uint32_t> freeSlots;
    std::vector<uint32_t> order;  // live slots in creation order, the order they update in
    int alive = 0;
    bool needsCollect = false;
};

}  // namespace bs
