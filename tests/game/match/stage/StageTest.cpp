#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Engine.h"
#include "engine/core/Texture.h"
#include "engine/render/Camera.h"
#include "engine/render/FontCache.h"
#include "engine/render/RendererSurface.h"
#include "match/stage/StageBackdrop.h"
#include "match/stage/StageBeat.h"
#include "match/stage/StageCrowd.h"
#include "match/stage/StageFloor.h"
#include "match/stage/StageSpotlights.h"
#include "tests/engine/audio/AudioTestRig.h"

using namespace bs;

namespace {

TEST(StageBeat, FollowsThePlayingTrackElseTheEngineClock) {
    audiotest::HeadlessRig rig;
    auto* source = rig.engine.CreateNode("Music")->AddBehaviour<AudioSource>(rig.audio);
    source->SetClip(audiotest::ConstantClip(10, 0));
    StageBeat beat{source, 160};

    rig.Run(0.5);  // nothing plays yet: the engine's clock
    EXPECT_NEAR(beat.Seconds(rig.engine), 0.5, 1e-9);
    source->Play();
    rig.Run(0.375);  // one beat of the track
    EXPECT_NEAR(beat.Seconds(rig.engine), source->Time(), 1e-9);
    EXPECT_NEAR(beat.Beats(rig.engine), source->Time() * 160 / 60, 1e-6);
    EXPECT_GE(beat.Phase(rig.engine), 0.0);
    EXPECT_LT(beat.Phase(rig.engine), 1.0);
}

TEST(StageBeat, TheKickIsFullOnTheBeatAndFadesBeforeTheNext) {
    Engine engine;
    StageBeat beat{nullptr, 120};  // a beat every half second
    engine.Step(1.0);
    EXPECT_FLOAT_EQ(beat.Kick(engine), 1.0f);
    engine.Step(0.25);
    const float half = beat.Kick(engine);
    engine.Step(0.2);
    EXPECT_LT(beat.Kick(engine), half);
    EXPECT_LT(half, 1.0f);
}

TEST(StageLights, TheFloorRingRunsOutFromTheCentre) {
    // On the beat the centre tile is lit; later in the beat the ring has moved outwards.
    EXPECT_GT(StageFloor::RingLight(0, 0, 0.0), 0.9f);
    EXPECT_EQ(StageFloor::RingLight(5, 0, 0.0), 0.0f);
    EXPECT_GT(StageFloor::RingLight(5, 0, 0.7), StageFloor::RingLight(0, 0, 0.7));
    EXPECT_EQ(StageFloor::RingLight(0, 0, 0.7), 0.0f);
}

TEST(StageLights, SpotlightsSwingWithinTheirRangeOverTwoBars) {
    StageSpotlights lights;
    StageSpotlights::Light a{{0, 8, 0}, {0, 0, 0}, Color{}, 14, 0};
    StageSpotlights::Light b = a;
    b.phase = 0.5f;
    float widest = 0;
    for (double beats = 0; beats < 16; beats += 0.25) {
        widest = std::max(widest, std::fabs(lights.SwayAt(a, beats)));
        EXPECT_NEAR(lights.SwayAt(a, beats), lights.SwayAt(a, beats + 8), 1e-3);
        EXPECT_NEAR(lights.SwayAt(a, beats), -lights.SwayAt(b, beats), 1e-3);  // half a swing apart
    }
    EXPECT_NEAR(widest, 14, 0.1);
}

TEST(StageLights, LightTowersPeakOnTheBeatAndStayInRange) {
    StageBackdrop back;
    for (double beats = 0; beats < 8; beats += 0.125) {
        for (int tower = 0; tower < 2; ++tower) {
            const int lit = back.LitBars(tower, beats);
            EXPECT_GE(lit, 1);
            EXPECT_LE(lit, back.barsPerTower);
        }
    }
    EXPECT_EQ(back.LitBars(0, 4.0), back.barsPerTower);  // the bar's first beat
    EXPECT_LT(back.LitBars(0, 4.9), back.LitBars(0, 4.0));
}

TEST(StageLights, TheCrowdBouncesOnAndOffTheBeat) {
    StageCrowd crowd;
    EXPECT_GT(crowd.BobAt(0, 2.0), crowd.BobAt(0, 2.5));  // even places jump on the beat
    EXPECT_GT(crowd.BobAt(1, 2.5), crowd.BobAt(1, 2.0));  // odd places on the off-beat
}

TEST(StageLights, APersonOfTheCrowdIsSolidInsideSoftAtTheEdgeAndClearAround) {
    StageCrowd crowd;
    const Texture& person = crowd.Silhouette();
    const int cx = person.width / 2;
    const float k = StageCrowd::maxScale;
    const int anchor = static_cast<int>(crowd.SilhouetteAnchorY());
    auto alpha = [&](int x, int y) { return person.PixelAt(x, y) & 0xFF; };
    // The head's centre and the shoulders are solid; the corners beside the head are clear.
    EXPECT_EQ(alpha(cx, anchor - static_cast<int>(crowd.height * 0.62f * k)), 255u);
    EXPECT_EQ(alpha(cx, anchor - 10), 255u);
    EXPECT_EQ(alpha(2, 2), 0u);
    EXPECT_EQ(alpha(person.width - 3, 2), 0u);
    // Across the head's top edge the coverage falls through partial values.
    const int headTop = anchor - static_cast<int>(std::lround((crowd.height * 0.62f + 31) * k));
    bool soft = false;
    for (int y = headTop - 2; y <= headTop + 2; ++y) soft |= alpha(cx, y) > 0 && alpha(cx, y) < 255;
    EXPECT_TRUE(soft);
    // A taller crowd makes a taller person.
    const int before = person.height;
    crowd.height = 130;
    EXPECT_GT(crowd.Silhouette().height, before);
}

// The whole stage drawn through the camera: it is lit by the beat clock alone, so two frames
// two bars apart look the same, and frames between them do not.
class StageRender : public ::testing::Test {
protected:
    StageRender() {
        Node* stage = engine.CreateNode("Stage");
        camera = stage->AddBehaviour<Camera>();
        backdrop = stage->CreateChild("Backdrop")->AddBehaviour<StageBackdrop>();
        backdrop->sortingOrder = -200;
        stage->CreateChild("Floor")->AddBehaviour<StageFloor>()->sortingOrder = -100;
        auto* lights = stage->CreateChild("Lights")->AddBehaviour<StageSpotlights>();
        lights->cone = Texture::Solid(8, 16, 255, 255, 255, 200);
        lights->lights = {{{-5, 7, 3}, {-1, 0, 0.5f}, Color::Hex(0xFF3CAC), 16, 0}};
        stage->CreateChild("Crowd")->AddBehaviour<StageCrowd>()->sortingOrder = 100;
    }
    // The largest difference of any channel between two frames.
    int Difference(const RendererSurface& a, const RendererSurface& b) const {
        int worst = 0;
        for (int y = 0; y < a.Height(); y += 2)
            for (int x = 0; x < a.Width(); x += 2) {
                const uint32_t p = a.PixelAt(x, y), q = b.PixelAt(x, y);
                for (int shift = 8; shift < 32; shift += 8)
                    worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                                     static_cast<int>((q >> shift) & 0xFF)));
            }
        return worst;
    }
    // As bench_imagediff counts: pixels where a channel differs by more than 8.
    static int Beyond8(const RendererSurface& a, const RendererSurface& b) {
        int count = 0;
        for (int y = 0; y < a.Height(); ++y)
            for (int x = 0; x < a.Width(); ++x) {
                const uint32_t p = a.PixelAt(x, y), q = b.PixelAt(x, y);
                for (int shift = 8; shift < 32; shift += 8)
                    if (std::abs(static_cast<int>((p >> shift) & 0xFF) -
                                 static_cast<int>((q >> shift) & 0xFF)) > 8) {
                        ++count;
                        break;
                    }
            }
        return count;
    }
    // The frame as it is drawn with the arch's caches, and again shape by shape.
    void CachedAndStraight(RendererSurface& cached, RendererSurface& straight) {
        backdrop->cacheArch = true;
        cached.Render(engine);
        backdrop->cacheArch = false;
        straight.Render(engine);
        backdrop->cacheArch = true;
    }

    static FontCache& Fonts() {
        static FontCache fonts;
        return fonts;
    }
    Engine engine;
    Camera* camera = nullptr;
    StageBackdrop* backdrop = nullptr;
};

TEST_F(StageRender, FramesTwoBarsApartMatchAndFramesBetweenDiffer) {
    RendererSurface first(480, 270, Fonts()), between(480, 270, Fonts()), later(480, 270, Fonts());
    engine.Step(0.4);
    first.Render(engine);
    engine.Step(0.2);
    between.Render(engine);
    engine.Step(2.8);  // 3 s after the first frame: 8 beats at 160 BPM
    later.Render(engine);
    EXPECT_LE(Difference(first, later), 2);
    EXPECT_GT(Difference(first, between), 40);
}

// The arch comes from its caches at every kick, from the beat to just before the next, and
// looks as drawn shape by shape; the kick alone never makes it draw them again.
TEST_F(StageRender, TheCachedArchLooksAsTheArchDrawnShapeByShape) {
    RendererSurface cached(640, 360, Fonts()), straight(640, 360, Fonts());
    // Seconds into the clock at 160 BPM: on a beat, and on through the kick's fall.
    for (double at : {0.375, 0.40, 0.45, 0.55, 0.74}) {
        SCOPED_TRACE(at);
        engine.Step(at - engine.time.time);
        CachedAndStraight(cached, straight);
        EXPECT_LE(Difference(cached, straight), 6);
        EXPECT_EQ(Beyond8(cached, straight), 0);
    }
    EXPECT_EQ(backdrop->ArchRedraws(), 2);
}

// Whatever the arch shows besides the kick draws its caches again: a stale one would keep the
// old arch on screen.
TEST_F(StageRender, TheArchCacheFollowsWhatTheArchShows) {
    struct Change {
        const char* what;
        std::function<void(StageBackdrop&, Camera&)> apply;
    };
    const std::vector<Change> changes = {
        {"arch colour", [](StageBackdrop& b, Camera&) { b.arch = Color::Hex(0x40FF60); }},
        {"inner colour", [](StageBackdrop& b, Camera&) { b.archInner = Color::Hex(0xFFD040); }},
        {"radius", [](StageBackdrop& b, Camera&) { b.archRadius = 3.1f; }},
        {"depth", [](StageBackdrop& b, Camera&) { b.depth = 6; }},
        {"camera moved", [](StageBackdrop&, Camera& c) { c.focus.x += 1.5f; }},
        {"camera zoomed", [](StageBackdrop&, Camera& c) { c.unitsPerPixel *= 1.4f; }},
    };
    RendererSurface cached(640, 360, Fonts()), straight(640, 360, Fonts()), before(640, 360, Fonts());
    engine.Step(0.45);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        cached.Render(engine);  // the cache holds the arch as it was
        backdrop->cacheArch = false;
        before.Render(engine);
        backdrop->cacheArch = true;
        const long redraws = backdrop->ArchRedraws();
        change.apply(*backdrop, *camera);
        CachedAndStraight(cached, straight);
        EXPECT_GT(Difference(before, straight), 40);  // the change shows
        EXPECT_EQ(Beyond8(cached, straight), 0);
        EXPECT_GT(backdrop->ArchRedraws(), redraws);
    }
    // Another size of output: the caches are made again at its size.
    RendererSurface large(960, 540, Fonts()), largeStraight(960, 540, Fonts());
    CachedAndStraight(large, largeStraight);
    EXPECT_EQ(Beyond8(large, largeStraight), 0);
}

}  // namespace
