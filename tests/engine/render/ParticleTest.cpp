/*
 * Checks when a particle effect emits, how its particles move and fade, and where they are drawn.
 * Most tests set a preset, start the effect and call Simulate with chosen time steps, so the
 * expected counts follow from the preset's burst, rate and lifetime. One test emits directly
 * without playing, and the last leaves the stepping to the engine. The fixture's camera has a
 * fixed, simple projection, which lets drawn positions be worked out by hand.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/render/Camera.h"
#include "engine/render/ParticleEffect.h"

using namespace bs;

namespace {

// Five particles at time 0 and ten a second for one second make 15 in a full cycle. The lifetime
// of 10 outlasts the cycle and the pool holds 100, so in these short runs the live count equals
// the number emitted.
ParticlePreset Counting() {
    ParticlePreset p;
    p.duration = 1;
    p.looping = false;
    p.rate = 10;
    p.bursts = {{0, 5}};
    p.lifetimeMin = p.lifetimeMax = 10;
    p.maxParticles = 100;
    return p;
}

class Particles : public ::testing::Test {
protected:
    Engine engine;
    Node* stage = engine.CreateNode("Stage");
    Camera* cam = stage->AddBehaviour<Camera>();
    Node* fxNode = stage->CreateChild("fx");
    ParticleEffect* fx = fxNode->AddBehaviour<ParticleEffect>();

    // One world unit is 100 pixels, and the world origin is drawn at (960, 540).
    void SetUp() override {
        cam->viewport = {0, 0, 1920, 1080};
        cam->focus = {0, 0, 0};
        cam->unitsPerPixel = 0.01f;
        cam->perspectiveDistance = 0;
    }
};

TEST_F(Particles, PlayEmitsBurstsAndRateUntilTheCycleEnds) {
    fx->SetPreset(Counting());
    fx->Simulate(0.5f);
    EXPECT_EQ(fx->Count(), 0u);  // not playing
    fx->Play();
    EXPECT_TRUE(fx->IsPlaying());
    fx->Simulate(0.5f);
    EXPECT_EQ(fx->Count(), 10u);  // the burst at 0 and half a second of rate
    // Runs past the end of the cycle at 1, so only the first half second of this step adds
    // particles.
    fx->Simulate(0.7f);
    EXPECT_EQ(fx->Count(), 15u);  // rate stops at the end of the one cycle
    EXPECT_FALSE(fx->IsPlaying());
    // Playing refers to emission, while an effect is alive as long as particles remain.
    EXPECT_TRUE(fx->IsAlive());
    fx->Simulate(1);
    EXPECT_EQ(fx->Count(), 15u);

    ParticlePreset looping = Counting();
    looping.looping = true;
    fx->SetPreset(looping);
    fx->Play();
    fx->Simulate(0.5f);
    fx->Simulate(0.5f);
    fx->Simulate(0.5f);  // the burst comes round again
    // Two bursts of 5 and 1.5 seconds at 10 a second make 25, so nothing is left of the earlier
    // run's 15.
    EXPECT_EQ(fx->Count(), 25u);
    EXPECT_TRUE(fx->IsPlaying());
}

TEST_F(Particles, StopEndsEmissionAndLiveParticlesFinish) {
    ParticlePreset p = Counting();
    p.looping = true;
    p.lifetimeMin = p.lifetimeMax = 1;
    fx->SetPreset(p);
    fx->Play();
    fx->Simulate(0.5f);
    const size_t live = fx->Count();
    ASSERT_GT(live, 0u);
    fx->Stop();
    EXPECT_FALSE(fx->IsPlaying());
    // The oldest particles are now 0.9 old, just short of their lifetime of 1.
    fx->Simulate(0.4f);
    EXPECT_EQ(fx->Count(), live);
    // Now 1.1 has passed since the stop, so even the youngest particle has run out.
    fx->Simulate(0.7f);
    EXPECT_EQ(fx->Count(), 0u);
    EXPECT_FALSE(fx->IsAlive());
}

TEST_F(Particles, RewindClearsAndGoesBackToTheStart) {
    fx->SetPreset(Counting());
    fx->Play();
    fx->Simulate(0.5f);
    fx->Rewind();  // then played: the burst at time 0 comes again
    EXPECT_EQ(fx->Count(), 0u);
    EXPECT_EQ(fx->Time(), 0.0f);
    EXPECT_TRUE(fx->IsPlaying());
    // At 10 a second this is only half a particle of rate, so the 5 come from the burst alone.
    fx->Simulate(0.05f);
    EXPECT_EQ(fx->Count(), 5u);

    fx->Rewind();  // and stopped: nothing shows and nothing comes
    fx->Stop();
    fx->Simulate(1);
    EXPECT_EQ(fx->Count(), 0u);

    fx->Play();  // a stopped effect plays from its start
    fx->Simulate(0.05f);
    EXPECT_EQ(fx->Count(), 5u);
}

TEST_F(Particles, ThePoolIsFixed) {
    ParticlePreset p = Counting();
    p.maxParticles = 8;
    p.rate = 1000;
    p.looping = true;
    fx->SetPreset(p);
    fx->Play();
    fx->Simulate(0.1f);
    // The address is compared after many more steps at a rate far beyond the pool of 8. Storage
    // that grew or was allocated anew would move it.
    const ParticleEffect::Particle* first = &fx->At(0);
    for (int i = 0; i < 30; ++i) fx->Simulate(0.1f);
    EXPECT_EQ(fx->Count(), 8u);
    EXPECT_EQ(fx->Capacity(), 8u);
    EXPECT_EQ(&fx->At(0), first);
}

TEST_F(Particles, ParticlesMoveWithVelocityAndGravityAndFadeOverTheirLife) {
    ParticlePreset p;
    p.direction = {0, 1, 0};
    p.speedMin = p.speedMax = 2;
    p.gravity = {0, -1, 0};
    p.lifetimeMin = p.lifetimeMax = 1;
    p.sizeMin = p.sizeMax = 0.2f;
    p.endSizeScale = 0;
    p.colors = {Color::Hex(0xFFD23F)};
    fx->SetPreset(p);
    fxNode->position = {3, 1, 0};
    // Emits without Play, and Simulate moves the particle all the same.
    fx->Emit(1);
    fx->Simulate(0.5f);
    ASSERT_EQ(fx->Count(), 1u);
    const auto& q = fx->At(0);
    EXPECT_NEAR(q.velocity.y, 1.5f, 1e-5);
    EXPECT_NEAR(q.position.x, 3, 1e-5);
    // The velocity is updated before the position: 2 - 0.5 = 1.5, then 1 + 1.5 * 0.5 = 1.75. The
    // other order would give 2.
    EXPECT_NEAR(q.position.y, 1.75f, 1e-5);
    EXPECT_NEAR(fx->SizeOf(q), 0.1f, 1e-5);
    const Color c = fx->ColorOf(q);
    // Half the lifetime has passed, so the opacity is halved, just as the size went from 0.2 to
    // 0.1.
    EXPECT_NEAR(c.a, 0.5f, 1e-5);
    EXPECT_NEAR(c.r, 1.0f, 1e-5);

    // World space: the particle stays where it was emitted when the node moves on.
    fxNode->position = {-3, 0, 0};
    std::vector<ParticleEffect::Drawn> drawn;
    fx->Draw(drawn);
    ASSERT_EQ(drawn.size(), 1u);
    // Drawn from x 3 and y 1.75 in the world: 960 + 300 and 540 - 175. The size of 0.1 becomes 10
    // pixels.
    EXPECT_NEAR(drawn[0].point.x, 1260, 1e-3);
    EXPECT_NEAR(drawn[0].point.y, 365, 1e-3);
    EXPECT_NEAR(drawn[0].pixelSize, 10, 1e-3);
}

TEST_F(Particles, ARingStartsOnItsCircleAndTheSeedDecidesEverything) {
    ParticlePreset p;
    p.shape = ParticlePreset::Shape::Ring;
    p.radius = 0.6f;
    p.speedMin = p.speedMax = 0;
    p.colors = {Color::Hex(0xFF3CAC), Color::Hex(0x2BD2FF)};
    p.maxParticles = 64;
    fx->SetPreset(p);
    // Rewinding first empties the pool, so each call returns 64 newly emitted particles and
    // nothing older.
    auto emitAll = [&] {
        fx->Rewind();
        fx->Emit(64);
        std::vector<Vec3> at;
        for (size_t i = 0; i < fx->Count(); ++i) at.push_back(fx->At(i).position);
        return at;
    };
    engine.random.Seed(7);
    const auto first = emitAll();
    int magenta = 0;
    for (size_t i = 0; i < fx->Count(); ++i) {
        const Vec3 q = fx->At(i).position;
        EXPECT_NEAR(std::sqrt(q.x * q.x + q.y * q.y), 0.6f, 1e-4);
        const Color col = fx->At(i).color;
        EXPECT_TRUE(col == p.colors[0] || col == p.colors[1]);
        magenta += col == p.colors[0];
    }
    EXPECT_GT(magenta, 0);
    EXPECT_LT(magenta, 64);
    // The same seed has to repeat every position exactly, which holds only while the effect draws
    // its random numbers from the engine's generator.
    engine.random.Seed(7);
    const auto again = emitAll();
    ASSERT_EQ(first.size(), again.size());
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i], again[i]);
}

TEST_F(Particles, TheEngineStepsThemAndPlayOnAwakeStartsThem) {
    ParticlePreset p = Counting();
    p.playOnAwake = true;
    ParticleEffect* effect = nullptr;
    {
        // Awake waits until this scope closes. The effect is therefore still idle inside the
        // braces and playing right after them.
        Engine::BuildScope build(engine);  // the preset is in place before Awake
        effect = stage->CreateChild("auto")->AddBehaviour<ParticleEffect>();
        effect->SetPreset(p);
        EXPECT_FALSE(effect->IsPlaying());
    }
    EXPECT_TRUE(effect->IsPlaying());
    engine.Step(0.5);
    EXPECT_EQ(effect->Count(), 10u);
    EXPECT_EQ(fx->Count(), 0u);  // the other effect was never played
}

}  // namespace
