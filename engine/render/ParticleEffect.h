#pragma once
#include <vector>

#include "engine/core/Behaviour.h"
#include "engine/core/Math.h"
#include "engine/render/ParticlePreset.h"

namespace bs {

// A particle emitter with a fixed pool (no allocation while it runs). Simulated in Update with
// the frame time. Randomness comes from the engine's seedable random source.
//
//  Play    starts emitting from time 0 (nothing when already playing); bursts at time 0 fire
//          on the next step.
//  Stop    stops emitting; live particles finish their lives.
//  Rewind  kills every particle and goes back to time 0, keeping the play state; so
//          Rewind + Play restarts the effect and Rewind + Stop clears it.
//  Clear   kills every particle, time unchanged.
// A cycle that does not loop stops emitting at its end.
//
// On a stage (below a Camera's node) positions are world units; with worldSpace they are world
// positions, otherwise offsets from the node. Off-stage they are canvas pixels from the node's
// pivot, y up. Draw() gives the renderer each particle's canvas point, pixel size and colour.
class ParticleEffect : public Behaviour {
public:
    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age = 0;
        float lifetime = 1;
        float size = 0.1f;
        Color color;  // start colour
    };
    struct Drawn {
        Vec2 point;       // canvas pixels
        float pixelSize;  // diameter in canvas pixels
        Color color;
    };

    bool useUnscaledTime = false;

    void SetPreset(ParticlePreset value);
    const ParticlePreset& Preset() const { return preset; }

    void Play();
    void Stop();
    void Rewind();
    void Clear() { alive = 0; }
    bool IsPlaying() const { return playing; }  // emitting, between Play and Stop / the end
    bool IsAlive() const { return playing || alive > 0; }
    float Time() const { return time; }  // seconds into the current cycle

    size_t Count() const { return alive; }
    size_t Capacity() const { return pool.size(); }
    const Particle& At(size_t i) const { return pool[i]; }
    Color ColorOf(const Particle& p) const;
    float SizeOf(const Particle& p) const;

    // Emits count particles now (pool permitting).
    void Emit(int count);
    // One step of dt seconds.
    void Simulate(float dt);

    // Fills out (cleared first) with the live particles as drawn on the canvas.
    void Draw(std::vector<Drawn>& out) const;

protected:
    void Awake() override;
    void Update() override;

private:
    void Spawn(Vec3 origin);
    void EmitOver(float from, float to);

    ParticlePreset preset;
    std::vector<Particle> pool;
    size_t alive = 0;
    bool playing = false;
    float time = 0;
    float rateCarry = 0;
};

}  // namespace bs
