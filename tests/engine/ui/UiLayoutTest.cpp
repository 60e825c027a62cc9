/*
 * Checks how a node's rectangle follows from its anchors, pivot, position and size, how scale,
 * rotation and opacity pass down the tree, and how the canvas is fitted into a window. The canvas
 * is 1920 by 1080 with y growing downwards. No engine is stepped here: the layout is worked out
 * from the nodes' fields at the moment it is asked for. The window size is the exception to each
 * test having its own state, as it is static and outlives the engines.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Screen.h"

using namespace bs;

namespace {

void ExpectRect(const Rect& r, Rect want, float tol = 1e-3f) {
    EXPECT_NEAR(r.x, want.x, tol);
    EXPECT_NEAR(r.y, want.y, tol);
    EXPECT_NEAR(r.w, want.w, tol);
    EXPECT_NEAR(r.h, want.h, tol);
}

// One row of the table: the node's settings, then the expected rectangle as left, top, width and
// height in canvas units.
struct LayoutCase {
    const char* what;
    Vec2 anchorMin, anchorMax, pivot, pos, size;
    Rect want;
};

TEST(UiLayout, RectanglesFromAnchorsPivotAndSizeOnTheCanvas) {
    // The size is added to the span between the anchors, and the position moves the pivot away
    // from the matching point of that span. With insets the width is 1920 - 40 = 1880 and the
    // pivot stays at 960, so the left edge is 960 - 940 = 20. With the pivot at the bottom left, x
    // is 960 + 10 = 970 and y is 540 - 20 - 50 = 470.
    const LayoutCase cases[] = {
        {"centred default",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 100},
         {910, 490, 100, 100}},
        {"top-left corner", {0, 0}, {0, 0}, {0, 0}, {20, 30}, {200, 50}, {20, 30, 200, 50}},
        {"bottom-right corner", {1, 1}, {1, 1}, {1, 1}, {-10, -10}, {100, 40}, {1810, 1030, 100, 40}},
        {"fills the parent", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0, 1920, 1080}},
        {"stretch with insets", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -40}, {20, 20, 1880, 1040}},
        {"top bar", {0, 0}, {1, 0}, {0.5f, 0}, {0, 0}, {0, 120}, {0, 0, 1920, 120}},
        {"pivot bottom-left, moved",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 1},
         {10, -20},
         {100, 50},
         {970, 470, 100, 50}},
        {"stretch, pivot moves it", {0, 0}, {1, 0}, {0, 0}, {15, 5}, {-30, 60}, {15, 5, 1890, 60}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        Node* n = engine.CreateNode("n");
        n->anchorMin = c.anchorMin;
        n->anchorMax = c.anchorMax;
        n->pivot = c.pivot;
        n->anchoredPosition = c.pos;
        n->size = c.size;
        ExpectRect(RectLayout::Of(*n).rect, c.want);
    }
}

TEST(UiLayout, NestedRectanglesFollowTheirParents) {
    Engine engine;
    Node* panel = engine.CreateNode("panel");
    panel->anchorMin = panel->anchorMax = {0, 0};
    panel->pivot = {0, 0};
    panel->anchoredPosition = {100, 200};
    panel->size = {400, 300};
    Node* inner = panel->CreateChild("inner");
    // The insets are left, top, right, bottom: x is 100 + 10, y is 200 + 20, the width 400 - 10 -
    // 30 = 360 and the height 300 - 20 - 40 = 240.
    RectLayout::Stretch(*inner, 10, 20, 30, 40);
    Node* dot = inner->CreateChild("dot");
    // Anchors and pivot keep their centred defaults, so the dot sits around the middle of its
    // parent, (290, 340), and starts 25 before it on each axis.
    dot->size = {50, 50};

    ExpectRect(RectLayout::Of(*inner).rect, {110, 220, 360, 240});
    ExpectRect(RectLayout::Of(*dot).rect, {265, 315, 50, 50});
    // The walk a renderer does gives the same answer as going up from the node.
    const auto walked =
        RectLayout::Child(RectLayout::Child(RectLayout::Child(RectLayout::Root(), *panel), *inner), *dot);
    ExpectRect(walked.rect, RectLayout::Of(*dot).rect);
}

TEST(UiLayout, ScaleAndRotationActAboutThePivotAndCarryToChildren) {
    Engine engine;
    Node* box = engine.CreateNode("box");
    box->anchorMin = box->anchorMax = {0, 0};
    box->pivot = {0, 0};
    box->anchoredPosition = {100, 100};
    box->size = {200, 100};
    box->scale = {2, 2, 1};
    Node* child = box->CreateChild("child");
    child->anchorMin = child->anchorMax = {1, 1};  // at the box's bottom-right corner
    child->size = {10, 10};

    const auto place = RectLayout::Of(*box);
    ExpectRect(place.CanvasBounds(), {100, 100, 400, 200});
    EXPECT_TRUE(place.Contains({450, 250}));  // only inside because of the scale
    EXPECT_FALSE(place.Contains({90, 150}));
    // Before scaling, the box's bottom-right corner is at (300, 200). Doubling its distance from
    // the pivot at (100, 100) takes it to (500, 300), and the child's centre goes with it.
    EXPECT_NEAR(RectLayout::Of(*child).CanvasCenter().x, 500, 1e-3);
    EXPECT_NEAR(RectLayout::Of(*child).CanvasCenter().y, 300, 1e-3);
    EXPECT_NEAR(place.Scale(), 2, 1e-5);

    // A quarter turn counter-clockwise: the right edge's middle goes up.
    Node* turned = engine.CreateNode("turned");
    turned->size = {200, 100};
    turned->rotation.z = 90;
    Vec2 c[4];
    RectLayout::Of(*turned).Corners(c);
    EXPECT_NEAR(c[1].x, 910, 1e-3);  // top-right corner (1060,490) -> (910,440)
    EXPECT_NEAR(c[1].y, 440, 1e-3);
    // The bounds are those of the turned shape: 200 by 100 becomes 100 by 200 around the unchanged
    // centre (960, 540).
    ExpectRect(RectLayout::Of(*turned).CanvasBounds(), {910, 440, 100, 200});

    Node* flat = engine.CreateNode("flat");
    flat->scale = {0, 1, 1};
    // The point is the node's own centre. A zero scale cannot be inverted to bring the point into
    // the node's space, so the answer has to be no even there.
    EXPECT_FALSE(RectLayout::Of(*flat).Contains({960, 540}));
}

TEST(UiLayout, OpacityMultipliesEnabledGroupsAndVisibilityFollowsActivation) {
    Engine engine;
    Node* outer = engine.CreateNode("outer");
    Node* middle = outer->CreateChild("middle");
    Node* leaf = middle->CreateChild("leaf");
    outer->AddBehaviour<CanvasGroup>()->alpha = 0.5f;
    auto* mid = middle->AddBehaviour<CanvasGroup>();
    mid->alpha = 0.4f;
    // The leaf has no group of its own and gets the product of those above it, 0.5 * 0.4.
    EXPECT_NEAR(RectLayout::EffectiveAlpha(*leaf), 0.2f, 1e-6);
    EXPECT_NEAR(RectLayout::Of(*leaf).alpha, 0.2f, 1e-6);
    // A disabled group counts as fully opaque, which leaves the outer 0.5 alone.
    mid->SetEnabled(false);
    EXPECT_NEAR(RectLayout::EffectiveAlpha(*leaf), 0.5f, 1e-6);

    EXPECT_TRUE(RectLayout::Visible(*leaf));
    outer->SetActive(false);
    EXPECT_FALSE(RectLayout::Visible(*leaf));
    // Switched on again first, so that only the destroyed parent can make the leaf invisible
    // below.
    outer->SetActive(true);
    middle->Destroy();
    EXPECT_FALSE(RectLayout::Visible(*leaf));
}

TEST(UiLayout, PlaceAtPutsThePivotOnACanvasPointUnderAScaledParent) {
    Engine engine;
    Node* hud = engine.CreateNode("hud");
    RectLayout::Stretch(*hud);
    hud->scale = {0.5f, 0.5f, 1};
    Node* label = hud->CreateChild("label");
    label->pivot = {0.5f, 1};
    RectLayout::PlaceAt(*label, {300, 200});
    const auto p = RectLayout::Of(*label);
    // The rectangle is in coordinates from before the scaling, so the pivot, here the middle of
    // the bottom edge, must go through toCanvas before it can be compared with the requested
    // point.
    const Vec2 pivot = p.toCanvas.Apply({p.rect.x + 0.5f * p.rect.w, p.rect.y + p.rect.h});
    EXPECT_NEAR(pivot.x, 300, 1e-3);
    EXPECT_NEAR(pivot.y, 200, 1e-3);
}

TEST(UiLayout, ScreenFitsTheCanvasIntoTheWindow) {
    // The scale is the smaller of w / 1920 and h / 1080, and the space left over is split evenly.
    // For 2560 by 1080 that is 1 with (2560 - 1920) / 2 = 320 at the sides; for 960 by 1080 it is
    // 0.5 with (1080 - 540) / 2 = 270 above and below.
    struct Case {
        int w, h;
        float scale;
        Vec2 offset;
    } cases[] = {{1280, 720, 2.0f / 3, {0, 0}}, {2560, 1080, 1, {320, 0}}, {960, 1080, 0.5f, {0, 270}}};
    for (const auto& c : cases) {
        Screen::SetWindowSize(c.w, c.h);
        EXPECT_EQ(Screen::Height(), c.h);
        EXPECT_NEAR(Screen::CanvasScale(), c.scale, 1e-6);
        EXPECT_NEAR(Screen::CanvasOffset().x, c.offset.x, 1e-3);
        EXPECT_NEAR(Screen::CanvasOffset().y, c.offset.y, 1e-3);
        // The round trip uses the far corner of the canvas, where an error in the scale shows
        // most.
        const Vec2 back = Screen::WindowToCanvas(Screen::CanvasToWindow({1920, 1080}));
        EXPECT_NEAR(back.x, 1920, 1e-2);
        EXPECT_NEAR(back.y, 1080, 1e-2);
    }
    // Keeps later tests in the same process from inheriting the last row's window.
    Screen::SetWindowSize(1280, 720);
}

}  // namespace
