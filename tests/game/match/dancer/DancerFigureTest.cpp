#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/CameraTargetGroup.h"
#include "engine/render/FontCache.h"
#include "engine/render/RendererSurface.h"
#include "match/DancerTemplates.h"
#include "match/dancer/DancerFigure.h"
#include "match/dancer/DancerMoves.h"
#include "match/dancer/DancerPose.h"

using namespace bs;

namespace {

FontCache& Fonts() {
    static FontCache fonts;
    return fonts;
}

std::string Catalog() {
    std::ifstream in(Paths::ContentFile("characters.json"));
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::vector<std::string> Ids(const std::string& catalog) {
    std::vector<std::string> ids;
    size_t at = 0;
    while ((at = catalog.find("\"id\":\"", at)) != std::string::npos) {
        at += 6;
        ids.push_back(catalog.substr(at, catalog.find('"', at) - at));
    }
    return ids;
}

// Pictures for a person to look at, written only when BS_DANCER_SHOTS names a directory.
void MaybeSave(const RendererSurface& frame, const std::string& name) {
    const char* dir = std::getenv("BS_DANCER_SHOTS");
    if (!dir || !*dir) return;
    std::string error;
    frame.SavePng(std::string(dir) + "/" + name + ".png", error);
}

class DancerFigureTest : public ::testing::Test {
protected:
    Engine engine;
    RendererSurface frame{1920, 1080, Fonts()};
    Node* stage = nullptr;
    Camera* camera = nullptr;
    std::string catalog = Catalog();

    void SetUp() override {
        stage = engine.CreateNode("Stage");
        camera = stage->AddBehaviour<Camera>();
    }
    Node* Dancer(const std::string& id, Vec3 at) {
        Node* d = DancerTemplates::Build(engine, stage, id, DancerLook::FromCatalog(catalog, id));
        d->position = at;
        d->Get<Animator>()->SetEnabled(false);  // posed by hand here
        return d;
    }
};

// The dancers are told apart at a glance: drawn alone in the same pose and place, any two
// differ over a large part of the figure.
TEST_F(DancerFigureTest, EveryDancerLooksDifferent) {
    const auto ids = Ids(catalog);
    ASSERT_GE(ids.size(), 6u);
    camera->focus = {0, 1.25f, 0};
    camera->unitsPerPixel = 1.0f / 150;
    std::vector<std::vector<uint32_t>> shots;
    for (const std::string& id : ids) {
        Node* d = Dancer(id, {0, 0, 0});
        frame.Render(engine);
        std::vector<uint32_t> px;
        for (int y = 300; y < 800; y += 2)
            for (int x = 760; x < 1160; x += 2) px.push_back(frame.PixelAt(x, y));
        shots.push_back(std::move(px));
        d->Destroy();
        engine.Step(0);
    }
    for (size_t a = 0; a < shots.size(); ++a)
        for (size_t b = a + 1; b < shots.size(); ++b) {
            int differ = 0;
            for (size_t i = 0; i < shots[a].size(); ++i) {
                const uint32_t p = shots[a][i], q = shots[b][i];
                int d = 0;
                for (int k = 8; k < 32; k += 8)
                    d = std::max(d, std::abs(int((p >> k) & 0xFF) - int((q >> k) & 0xFF)));
                if (d > 48) ++differ;
            }
            EXPECT_GT(differ, 2000) << ids[a] << " vs " << ids[b];
        }
    // The line-up, for a person to look at.
    for (size_t i = 0; i < ids.size(); ++i)
        Dancer(ids[i], {(static_cast<float>(i) - (ids.size() - 1) * 0.5f) * 2.0f, 0, 0});
    frame.Render(engine);
    MaybeSave(frame, "lineup");
}

// Pixels that differ from the background (the gradient is the same along each row). The darkest
// hair (jaz's) stands 38 to 41 levels off the background at the top of the frame, so the bar sits
// below that: at 40 the measured height hung on a single pixel's rounding.
struct Bounds {
    int minX = 1 << 30, minY = 1 << 30, maxX = -1, maxY = -1;
    int count = 0;
};
Bounds Drawn(const RendererSurface& f) {
    Bounds b;
    for (int y = 0; y < f.Height(); y += 1) {
        const uint32_t bg = f.PixelAt(2, y);
        for (int x = 0; x < f.Width(); x += 2) {
            const uint32_t p = f.PixelAt(x, y);
            int d = 0;
            for (int k = 8; k < 32; k += 8)
                d = std::max(d, std::abs(int((p >> k) & 0xFF) - int((bg >> k) & 0xFF)));
            if (d > 30) {
                b.minX = std::min(b.minX, x);
                b.maxX = std::max(b.maxX, x);
                b.minY = std::min(b.minY, y);
                b.maxY = std::max(b.maxY, y);
                ++b.count;
            }
        }
    }
    return b;
}

int CountNear(const RendererSurface& f, Color c, int tolerance) {
    const int r = static_cast<int>(c.r * 255 + 0.5f), g = static_cast<int>(c.g * 255 + 0.5f),
              b = static_cast<int>(c.b * 255 + 0.5f);
    int n = 0;
    for (int y = 0; y < f.Height(); y += 2)
        for (int x = 0; x < f.Width(); x += 2) {
            const uint32_t p = f.PixelAt(x, y);
            if (std::abs(int(p >> 24) - r) <= tolerance && std::abs(int((p >> 16) & 0xFF) - g) <= tolerance &&
                std::abs(int((p >> 8) & 0xFF) - b) <= tolerance)
                ++n;
        }
    return n;
}

// Framed as the match frames it (one member of radius 1.7 at the follow point), a dancer stands
// about 460 px tall on the 1080 px canvas, feet on its floor point.
TEST_F(DancerFigureTest, StandsAbout460PixelsTallWhenFramedLikeTheMatch) {
    auto* group = stage->AddBehaviour<CameraTargetGroup>();
    camera->group = group;
    for (const std::string& id : Ids(catalog)) {
        SCOPED_TRACE(id);
        Node* d = Dancer(id, {0, 0, 0});
        group->SetTarget(0, d->Find("FXCombo"));
        camera->SnapToTargets();
        frame.Render(engine);
        const Bounds b = Drawn(frame);
        const Vec2 floor = camera->WorldToScreen({0, 0, 0});
        EXPECT_GT(b.maxY - b.minY, 420);
        EXPECT_LT(b.maxY - b.minY, 500);
        EXPECT_NEAR(b.maxY, floor.y, 16);  // the shadow and soles
        EXPECT_NEAR((b.minX + b.maxX) / 2.0f, floor.x, 40);
        d->Destroy();
        engine.Step(0);
    }
}

TEST_F(DancerFigureTest, WearsTheColoursOfItsLook) {
    camera->focus = {0, 1.25f, 0};
    camera->unitsPerPixel = 1.0f / 176;
    for (const std::string& id : Ids(catalog)) {
        SCOPED_TRACE(id);
        const DancerLook look = DancerLook::FromCatalog(catalog, id);
        Node* d = Dancer(id, {0, 0, 0});
        frame.Render(engine);
        EXPECT_GT(CountNear(frame, look.top, 6), 400);
        EXPECT_GT(CountNear(frame, look.bottom, 6), 400);
        EXPECT_GT(CountNear(frame, look.skin, 6), 250);
        // Hair behind the head is a shade darker than in front of it.
        const Color behind{look.hair.r * 0.92f, look.hair.g * 0.92f, look.hair.b * 0.92f, 1};
        EXPECT_GT(CountNear(frame, look.hair, 6) + CountNear(frame, behind, 6), 60);
        EXPECT_GT(CountNear(frame, look.shoes, 6), 30);
        d->Destroy();
        engine.Step(0);
    }
}

// Two dancers of one look are told apart: the marked one has a ring of the mark's colour on the
// floor around its feet, the other none of that colour at all.
TEST_F(DancerFigureTest, AMarkedDancerStandsInARingOfItsColour) {
    camera->focus = {0, 1.25f, 0};
    camera->unitsPerPixel = 1.0f / 176;
    const Color cyan{0x2B / 255.0f, 0xD2 / 255.0f, 0xFF / 255.0f, 1};
    Node* d = Dancer("nova", {0, 0, 0});
    frame.Render(engine);
    const int unmarked = CountNear(frame, cyan, 6);
    d->Get<DancerFigure>()->mark = cyan;
    frame.Render(engine);
    const int marked = CountNear(frame, cyan, 6);
    EXPECT_GT(marked - unmarked, 300);
    // The ring lies on the floor: below the knees, around the feet.
    const Vec2 floor = camera->WorldToScreen({0, 0, 0});
    int above = 0;
    for (int y = 0; y < static_cast<int>(floor.y) - 60; y += 2)
        for (int x = 0; x < frame.Width(); x += 2) {
            const uint32_t p = frame.PixelAt(x, y);
            if (std::abs(int(p >> 24) - 0x2B) <= 6 && std::abs(int((p >> 16) & 0xFF) - 0xD2) <= 6 &&
                std::abs(int((p >> 8) & 0xFF) - 0xFF) <= 6)
                ++above;
        }
    EXPECT_LE(above, unmarked);
    MaybeSave(frame, "marked");
}

TEST_F(DancerFigureTest, FaceFollowsTheReaction) {
    Node* d = Dancer("nova", {0, 0, 0});
    auto* animator = d->Get<Animator>();
    animator->SetEnabled(true);
    auto* figure = d->Get<DancerFigure>();
    EXPECT_EQ(figure->CurrentMood(), DancerFigure::Mood::Happy);
    const std::pair<const char*, DancerFigure::Mood> cases[] = {{"Wrong", DancerFigure::Mood::Gasp},
                                                                {"Lose", DancerFigure::Mood::Sad},
                                                                {"Win", DancerFigure::Mood::Grin}};
    for (const auto& [trigger, mood] : cases) {
        animator->SetTrigger(trigger);
        engine.Step(1.0 / 60);
        EXPECT_EQ(figure->CurrentMood(), mood) << trigger;
    }
}

}  // namespace
