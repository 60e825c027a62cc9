/*
 * Pins down what the UiKit helpers build: where children are placed, how text, glass and plates
 * are styled, and how a panel's tree is laid out and shown. Most tests build nodes on a fresh
 * engine and compare fields and computed rectangles directly, without stepping a frame; the pop-in
 * test is the one that needs time to pass. The wide button tests also switch the content
 * directory, which is shared by the process and so has to be put back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/Text.h"
#include "ui/AnimShowUI.h"
#include "ui/UiKit.h"

using namespace bs;
namespace fs = std::filesystem;

namespace {

// A parent rectangle away from the canvas corner, so placements that ignore it show.
Node* Parent(Engine& engine) {
    Node* p = engine.CreateNode("Parent");
    // With both anchors and the pivot at zero, anchoredPosition is the rectangle's own top-left
    // corner, so it covers x 100 to 500 and y 50 to 350.
    p->anchorMin = p->anchorMax = {0, 0};
    p->pivot = {0, 0};
    p->anchoredPosition = {100, 50};
    p->size = {400, 300};
    return p;
}

Rect Drawn(const Node* n) {
    // Worked out from the node's layout fields at the time of the call, so a test can change a
    // size and measure again without stepping the engine.
    return RectLayout::Of(*n).rect;
}

void ExpectRect(const Rect& r, Rect want) {
    EXPECT_FLOAT_EQ(r.x, want.x);
    EXPECT_FLOAT_EQ(r.y, want.y);
    EXPECT_FLOAT_EQ(r.w, want.w);
    EXPECT_FLOAT_EQ(r.h, want.h);
}

TEST(UiKit, PlacementsPutTheChildWhereTheirNameSays) {
    const struct {
        const char* what;
        std::function<Node*(Node*)> place;
        Rect want;
    } cases[] = {
        {"top-left",
         [](Node* p) {
             // The offset counts from the parent's top-left corner: 100 + 10 = 110 and 50 + 20 =
             // 70.
             return UiKit::Place(p, "N", {10, 20}, {50, 40});
         },
         {110, 70, 50, 40}},
        {"centred",
         [](Node* p) {
             // The offset moves the child's centre from the parent's centre. That centre is (300,
             // 200), the offset makes it (310, 220), and taking off half of 50 by 40 gives the
             // corner (285, 200).
             return UiKit::PlaceCentred(p, "N", {10, 20}, {50, 40});
         },
         {285, 200, 50, 40}},
        {"fill", [](Node* p) { return UiKit::Fill(p, "N"); }, {100, 50, 400, 300}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Engine engine;
        Node* parent = Parent(engine);
        Node* n = c.place(parent);
        EXPECT_EQ(n->Parent(), parent);
        EXPECT_EQ(n->name, "N");
        ExpectRect(Drawn(n), c.want);
    }
}

TEST(UiKit, AFilledChildFollowsItsParentsSize) {
    Engine engine;
    Node* parent = Parent(engine);
    Node* n = UiKit::Fill(parent, "N");
    // Resized after the child was made: a fill that had merely copied the parent's size would
    // still measure 400 by 300.
    parent->size = {640, 120};
    ExpectRect(Drawn(n), {100, 50, 640, 120});
}

TEST(UiKit, LabelsShrinkToHalfTheirSizeAndWrittenTextOnlyWhenAsked) {
    Engine engine;
    Node* parent = Parent(engine);
    Text* label =
        UiKit::Label(parent, "L", "Hello", 40, Text::FontFace::Title, UiKit::gold, {4, 6}, {200, 50});
    ExpectRect(Drawn(label->node), {104, 56, 200, 50});
    EXPECT_EQ(label->text, "Hello");
    EXPECT_EQ(label->font, Text::FontFace::Title);
    EXPECT_EQ(label->color, UiKit::gold);
    EXPECT_EQ(label->hAlign, Text::HAlign::Left);
    EXPECT_TRUE(label->bestFit);
    // Best fit may shrink the text to half the size asked for: 40 gives 20 here, and 30 gives 15
    // below.
    EXPECT_FLOAT_EQ(label->minFontSize, 20);
    EXPECT_EQ(label->outlineWidth, 0);

    // Write styles a node that already exists and leaves best fit off; the separate BestFit call
    // below turns it on and derives the minimum from the font size.
    Text* written = UiKit::Write(UiKit::Fill(parent, "W"), "Hi", 30, Text::FontFace::Body, UiKit::white,
                                 Text::HAlign::Right, 3);
    EXPECT_FALSE(written->bestFit);
    EXPECT_EQ(written->hAlign, Text::HAlign::Right);
    EXPECT_EQ(written->outlineWidth, 3);
    EXPECT_EQ(written->outlineColor, UiKit::outline);
    UiKit::BestFit(written);
    EXPECT_TRUE(written->bestFit);
    EXPECT_FLOAT_EQ(written->minFontSize, 15);
}

TEST(UiKit, GlassAndPlatesCarryThePanelLook) {
    Engine engine;
    Node* parent = Parent(engine);
    Image* glass = UiKit::Glass(UiKit::Fill(parent, "G"));
    EXPECT_EQ(glass->color, UiKit::glass);
    // Checks the number as well as the named colour, so a change to the shared glass constant
    // shows up here.
    EXPECT_FLOAT_EQ(glass->color.a, 0.85f);
    EXPECT_EQ(glass->cornerRadius, 24);
    EXPECT_EQ(glass->outlineWidth, 2);
    EXPECT_EQ(glass->outlineColor, UiKit::border);
    // The second argument replaces the default corner radius of 24.
    EXPECT_EQ(UiKit::Glass(UiKit::Fill(parent, "Card"), 16)->cornerRadius, 16);

    Image* plate = UiKit::Plate(UiKit::Fill(parent, "P"), UiKit::cyan.WithAlpha(0.3f));
    EXPECT_EQ(plate->color, UiKit::cyan.WithAlpha(0.3f));
    EXPECT_EQ(plate->cornerRadius, 0);
    EXPECT_EQ(plate->outlineWidth, 0);
    EXPECT_EQ(plate->picture, nullptr);

    Image* back = UiKit::Background(parent, "B");
    EXPECT_TRUE(back->gradient);
    EXPECT_EQ(back->gradientTop, UiKit::backgroundTop);
    EXPECT_EQ(back->gradientBottom, UiKit::backgroundBottom);
    ExpectRect(Drawn(back->node), {100, 50, 400, 300});
}

// The wide button with the generated content, and over an empty content directory.
class WideButtonTest : public ::testing::Test {
protected:
    // The process id keeps test processes running at the same time from sharing, and deleting,
    // each other's directory.
    fs::path empty = fs::temp_directory_path() / ("bs-uikit-" + std::to_string(::getpid()));
    void SetUp() override { fs::create_directories(empty); }
    void TearDown() override {
        // Drops the directory set by the test, which would otherwise stay in force for later tests
        // in this process after being deleted.
        Paths::SetContentDir({});
        fs::remove_all(empty);
    }
};

// The two colours are alternatives: tint colours the picture when it loads, and plain fills the
// plate when it doesn't. The corner radius of 28 is checked on the plate, while the picture has
// 40-unit borders instead. The first half therefore needs the generated content to be in place.
TEST_F(WideButtonTest, TheSkinIsTintedAndWithoutThePictureAPlainPlateStandsIn) {
    const Color tint = UiKit::cyan;
    const Color plain = UiKit::magenta;
    {
        SCOPED_TRACE("with the picture");
        Engine engine;
        Node* n = UiKit::Fill(Parent(engine), "Btn");
        Button* button = UiKit::WideButton(n, tint, plain, 28);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->node, n);
        auto* img = n->Get<Image>();
        ASSERT_NE(img->picture, nullptr);
        EXPECT_EQ(img->color, tint);
        EXPECT_EQ(img->border.left, 40);
        EXPECT_EQ(img->border.bottom, 40);
    }
    {
        SCOPED_TRACE("without it");
        // Switched before the second engine is made, so this button is built entirely against the
        // empty directory.
        Paths::SetContentDir(empty);
        Engine engine;
        Node* n = UiKit::Fill(Parent(engine), "Btn");
        UiKit::WideButton(n, tint, plain, 28);
        auto* img = n->Get<Image>();
        EXPECT_EQ(img->picture, nullptr);
        EXPECT_EQ(img->color, plain);
        EXPECT_EQ(img->cornerRadius, 28);
        EXPECT_FALSE(img->border.Any());
    }
}

TEST(UiKitPanel, BuildsTheNamedTreeHiddenAndTakingEveryTouch) {
    Engine engine;
    Node* canvas = engine.CreateNode("Canvas");
    RectLayout::Stretch(*canvas);
    const UiKit::Panel p = UiKit::MakePanel(canvas, "Shop", "SHOP", {1000, 600});

    // Find reaches the panel although it is inactive, so the whole tree can be checked without
    // showing it. This is an ASSERT because the lines below go through p.root.
    ASSERT_EQ(p.root, canvas->Find("Shop"));
    EXPECT_FALSE(p.root->ActiveSelf());
    EXPECT_EQ(p.box, canvas->Find("Shop/Box"));
    EXPECT_EQ(p.body, canvas->Find("Shop/Box/Body"));
    ASSERT_NE(p.close, nullptr);
    EXPECT_EQ(p.close->node, canvas->Find("Shop/Box/Header/Close"));
    Node* title = canvas->Find("Shop/Box/Header/Title");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->Get<Text>()->text, "SHOP");
    ASSERT_NE(canvas->Find("Shop/Box/Header/Close/X"), nullptr);

    // The dimmed layer covers the canvas and stops touches reaching what lies below.
    ExpectRect(Drawn(p.root), {0, 0, 1920, 1080});
    EXPECT_TRUE(p.root->Get<CanvasGroup>()->blocksRaycasts);
    EXPECT_TRUE(p.root->Get<Image>()->raycastTarget);
    // The animation sits on the root but acts on the box, so the dimmed layer keeps its full size
    // while the box pops in.
    EXPECT_EQ(p.root->Get<AnimShowUI>()->rect, p.box);

    // The box at the centre; the close button inside the header's right end; the body under it.
    ExpectRect(Drawn(p.box), {460, 240, 1000, 600});
    // The box is centred on a 1920 by 1080 canvas, so its corner is at (460, 240). The button
    // starts 86 in from the box's right edge and is 64 wide, which leaves a gap of 22.
    ExpectRect(Drawn(p.close->node), {460 + 1000 - 86, 240 + 16, 64, 64});
    // The body keeps 40 free on either side and starts 120 below the box's top. It is 450 high, so
    // it ends at 810, 30 above the box's bottom edge at 840.
    ExpectRect(Drawn(p.body), {460 + 40, 240 + 120, 1000 - 80, 600 - 150});
}

TEST(UiKitPanel, WithoutCloseTheHeaderHasNoButton) {
    Engine engine;
    Node* canvas = engine.CreateNode("Canvas");
    RectLayout::Stretch(*canvas);
    const UiKit::Panel p = UiKit::MakePanel(canvas, "Ask", "LEAVE?", {800, 400}, false);
    // Without the button the close pointer is null, so code that hooks up a panel made this way
    // must not go through it.
    EXPECT_EQ(p.close, nullptr);
    EXPECT_EQ(canvas->Find("Ask/Box/Header/Close"), nullptr);
    ASSERT_NE(canvas->Find("Ask/Box/Header/Title"), nullptr);
}

TEST(UiKitPanel, ShowingThePanelPopsTheBoxIn) {
    Engine engine;
    Node* canvas = engine.CreateNode("Canvas");
    RectLayout::Stretch(*canvas);
    const UiKit::Panel p = UiKit::MakePanel(canvas, "Shop", "SHOP", {1000, 600});
    p.root->SetActive(true);
    engine.Step(1.0 / 60);
    // One frame in, the box must still be below full size, which shows that activating the panel
    // started the animation.
    EXPECT_LT(p.box->scale.x, 1.0f);
    // Another 120 frames are two seconds of game time, enough for the pop-in to finish; scale and
    // alpha must then rest at 1.
    for (int i = 0; i < 120; ++i) engine.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(p.box->scale.x, 1.0f);
    EXPECT_FLOAT_EQ(p.root->Get<CanvasGroup>()->alpha, 1.0f);
}

}  // namespace
