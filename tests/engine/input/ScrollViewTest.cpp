#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/ScrollView.h"

using namespace bs;

namespace {

Node* PlaceTopLeft(Node* n, Vec2 topLeft, Vec2 size) {
    n->anchorMin = n->anchorMax = {0, 0};
    n->pivot = {0, 0};
    n->anchoredPosition = topLeft;
    n->size = size;
    return n;
}

// A 400x500 viewport at (100, 100) over twenty 90-unit rows, 100 apart, each a button that
// writes its name into a log: the content is 2006 long (the rows and the end padding).
class ScrollViewTest : public ::testing::Test {
protected:
    ScrollViewTest() {
        Node* viewport = PlaceTopLeft(engine.CreateNode("List"), {100, 100}, {400, 500});
        Node* content = PlaceTopLeft(viewport->CreateChild("Content"), {0, 0}, {400, 500});
        for (int i = 0; i < 20; ++i) {
            const std::string name = "row" + std::to_string(i);
            Node* row = PlaceTopLeft(content->CreateChild(name), {0, 100.0f * i}, {400, 90});
            row->AddBehaviour<Button>()->AddListener([this, name] { clicks.push_back(name); });
        }
        view = viewport->AddBehaviour<ScrollView>();
        view->content = content;
        // The direction actions the arrow keys move the selection by, as a program binds them.
        input.Bind("left", {"Left"});
        input.Bind("up", {"Up"});
        input.Bind("right", {"Right"});
        input.Bind("down", {"Down"});
        engine.Step(1.0 / 60);
    }
    void Frame() { engine.Step(1.0 / 60); }
    // The canvas centre of row i where it is drawn now.
    Vec2 RowCentre(int i) const { return RectLayout::Of(*view->Item(i)).CanvasCenter(); }
    bool RowWhollyShown(int i) const {
        const Rect row = RectLayout::Of(*view->Item(i)).CanvasBounds();
        return row.y >= 100 - 0.5f && row.y + row.h <= 600 + 0.5f;
    }
    void Tap(Vec2 at) {
        input.QueuePointerDown(at.x, at.y, engine.time.unscaledTime);
        input.QueuePointerUp(at.x, at.y, engine.time.unscaledTime);
        Frame();
    }

    std::vector<std::string> clicks;  // outlives the engine
    Engine engine;
    InputSystem& input = InputSystem::Ensure(engine);
    ScrollView* view = nullptr;
};

TEST_F(ScrollViewTest, TheWheelScrollsByNotchesWithinTheEnds) {
    EXPECT_FLOAT_EQ(view->ContentLength(), 2006);
    EXPECT_FLOAT_EQ(view->MaxOffset(), 1506);
    input.QueueWheel(300, 300, -2, 0);
    engine.Advance(1);
    EXPECT_FLOAT_EQ(view->Offset(), 240);
    EXPECT_FLOAT_EQ(view->content->anchoredPosition.y, -240);
    // Outside the viewport the wheel moves nothing.
    input.QueueWheel(700, 300, -2, 0);
    engine.Advance(1);
    EXPECT_FLOAT_EQ(view->Offset(), 240);
    // Far past either end, it stops there.
    input.QueueWheel(300, 300, -100, 0);
    engine.Advance(1);
    EXPECT_FLOAT_EQ(view->Offset(), 1506);
    EXPECT_TRUE(RowWhollyShown(19));
    input.QueueWheel(300, 300, 100, 0);
    engine.Advance(1);
    EXPECT_FLOAT_EQ(view->Offset(), 0);
}

TEST_F(ScrollViewTest, AFlickGlidesOnAndComesToRestWhileAHeldStopDoesNot) {
    // Up by 300 in 60 ms, released at once: the content follows the finger, then glides on.
    input.QueuePointerDown(300, 500, 0.00);
    input.QueuePointerMove(300, 400, 0.02);
    input.QueuePointerMove(300, 300, 0.04);
    input.QueuePointerMove(300, 200, 0.06);
    input.QueuePointerUp(300, 200, 0.065);
    Frame();
    const float released = view->Offset();
    EXPECT_GE(released, 300);
    EXPECT_GT(view->Velocity(), 0);
    engine.Advance(0.2);
    EXPECT_GT(view->Offset(), released + 50);
    engine.Advance(3);
    EXPECT_FLOAT_EQ(view->Velocity(), 0);
    EXPECT_LE(view->Offset(), view->MaxOffset());
    // The drag started on a row, but it was a drag: nothing was clicked.
    EXPECT_TRUE(clicks.empty());

    // The same drag held still before the release stays where the finger left it.
    view->SetOffset(0);
    input.QueuePointerDown(300, 500, 10.00);
    input.QueuePointerMove(300, 400, 10.02);
    input.QueuePointerMove(300, 300, 10.04);
    input.QueuePointerMove(300, 200, 10.06);
    input.QueuePointerUp(300, 200, 10.50);
    Frame();
    engine.Advance(1);
    EXPECT_FLOAT_EQ(view->Offset(), 300);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(ScrollViewTest, ATapClicksTheRowAndRowsOutsideTheViewportCannotBePressed) {
    Tap(RowCentre(2));
    EXPECT_EQ(clicks, std::vector<std::string>{"row2"});
    // A small wobble is still a tap.
    clicks.clear();
    const Vec2 at = RowCentre(3);
    input.QueuePointerDown(at.x, at.y, 0);
    input.QueuePointerMove(at.x, at.y + 6, 0.01);
    input.QueuePointerUp(at.x, at.y + 6, 0.02);
    Frame();
    EXPECT_EQ(clicks, std::vector<std::string>{"row3"});

    // Row 5 runs from 600 to 690 on the canvas: below the viewport's edge, clipped away.
    clicks.clear();
    EXPECT_EQ(input.TargetAt({300, 645}), nullptr);
    Tap({300, 645});
    EXPECT_TRUE(clicks.empty());
    // Scrolled into view, it is pressed where it now stands.
    view->SetOffset(300);
    Frame();
    Tap(RowCentre(5));
    EXPECT_EQ(clicks, std::vector<std::string>{"row5"});
}

TEST_F(ScrollViewTest, TheArrowKeysMoveTheSelectionIntoViewAndConfirmPressesIt) {
    view->Select(0);
    for (int i = 0; i < 25; ++i) {
        input.QueueKeyDown("Down", 0);
        Frame();
    }
    EXPECT_EQ(view->Selected(), 19);
    engine.Advance(1);
    EXPECT_TRUE(RowWhollyShown(19));
    EXPECT_FALSE(RowWhollyShown(0));
    input.QueueKeyDown("Return", 0);
    Frame();
    EXPECT_EQ(clicks, std::vector<std::string>{"row19"});

    input.QueueKeyDown("Up", 0);
    input.QueueKeyDown("Home", 0);
    engine.Advance(1);
    EXPECT_EQ(view->Selected(), 18);
    EXPECT_FLOAT_EQ(view->Offset(), 0);
    input.QueueKeyDown("End", 0);
    engine.Advance(1);
    EXPECT_FLOAT_EQ(view->Offset(), view->MaxOffset());

    // A grid of four columns: across by one, down by a row.
    view->columns = 4;
    view->Select(5);
    input.QueueKeyDown("Right", 0);
    Frame();
    EXPECT_EQ(view->Selected(), 6);
    input.QueueKeyDown("Down", 0);
    Frame();
    EXPECT_EQ(view->Selected(), 10);
}

// Inside a list a press waits for the release (it may turn into a drag): the row is pressed with
// the release's instant and point; the confirm key presses the selected row with its own instant.
TEST_F(ScrollViewTest, ARowIsPressedWithTheReleaseOrTheConfirmKeyAndItsTime) {
    std::vector<PressEvent> seen;
    view->Item(2)->Get<Button>()->AddListener([&](const PressEvent& press) { seen.push_back(press); });
    const Vec2 at = RowCentre(2);
    input.QueuePointerDown(at.x, at.y, 0.001);
    input.QueuePointerUp(at.x + 3, at.y, 0.009);
    view->Select(2);
    input.QueueKeyDown("Return", 0.012);
    Frame();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].source, PressEvent::Source::Pointer);
    EXPECT_DOUBLE_EQ(seen[0].time, 0.009);
    EXPECT_EQ(seen[0].point, (Vec2{at.x + 3, at.y}));
    EXPECT_EQ(seen[1].source, PressEvent::Source::Key);
    EXPECT_DOUBLE_EQ(seen[1].time, 0.012);
    EXPECT_EQ(seen[1].key, "Return");
    EXPECT_EQ(clicks, (std::vector<std::string>{"row2", "row2"}));
}

// Fingers are pointers of their own: the list follows the first one; a second finger on it
// presses nothing and its release does not end the first one's press; one finger's drag is not
// another's tap.
TEST_F(ScrollViewTest, TheListFollowsOneFingerAndEachFingerEndsOnlyItsOwnPress) {
    const InputSystem::PointerId first = 3, second = 8;
    const Vec2 row2 = RowCentre(2), row4 = RowCentre(4);
    input.QueuePointerDown(row2.x, row2.y, 0.01, first);
    input.QueuePointerDown(row4.x, row4.y, 0.02, second);
    input.QueuePointerMove(row4.x, row4.y - 200, 0.03, second);
    input.QueuePointerUp(row4.x, row4.y - 200, 0.04, second);
    Frame();
    // The second finger moved nothing and pressed nothing; the first still holds row 2.
    EXPECT_FLOAT_EQ(view->Offset(), 0);
    EXPECT_TRUE(clicks.empty());
    input.QueuePointerUp(row2.x, row2.y, 0.05, first);
    Frame();
    EXPECT_EQ(clicks, std::vector<std::string>{"row2"});

    // The first finger drags the list while a second one comes and goes outside it: still a drag.
    clicks.clear();
    input.QueuePointerDown(row2.x, row2.y, 1.00, first);
    input.QueuePointerDown(700, 300, 1.01, second);
    input.QueuePointerMove(row2.x, row2.y - 150, 1.02, first);
    input.QueuePointerUp(700, 300, 1.03, second);
    input.QueuePointerUp(row2.x, row2.y - 150, 1.50, first);
    Frame();
    EXPECT_FLOAT_EQ(view->Offset(), 150);
    EXPECT_TRUE(clicks.empty());
}

TEST_F(ScrollViewTest, AButtonBoundToTheKeyAndAPanelOverTheListKeepTheListStill) {
    // A button that carries the action takes the key; the selection stays.
    view->Select(0);
    Node* other = PlaceTopLeft(engine.CreateNode("Other"), {900, 100}, {100, 100});
    auto* bound = other->AddBehaviour<Button>();
    bound->keyAction = "down";
    bound->AddListener([this] { clicks.push_back("bound"); });
    input.QueueKeyDown("Down", 0);
    Frame();
    EXPECT_EQ(clicks, std::vector<std::string>{"bound"});
    EXPECT_EQ(view->Selected(), 0);
    other->SetActive(false);

    // A panel that takes every touch, drawn over the list: neither wheel nor keys reach it.
    Node* panel = PlaceTopLeft(engine.CreateNode("Panel"), {0, 0}, {1920, 1080});
    panel->AddBehaviour<CanvasGroup>()->blocksRaycasts = true;
    Frame();
    EXPECT_EQ(input.ScrollAt({300, 300}), nullptr);
    EXPECT_EQ(input.ScrollForKeys(), nullptr);
    input.QueueWheel(300, 300, -2, 0);
    input.QueueKeyDown("Down", 0);
    engine.Advance(1);
    EXPECT_FLOAT_EQ(view->Offset(), 0);
    EXPECT_EQ(view->Selected(), 0);
}

}  // namespace

namespace {

// A sideways strip (the shop's offers): the wheel and a drag move it along x, and the arrow keys
// step through it one item at a time whichever arrow is pressed along the strip.
TEST(ScrollViewStrip, AHorizontalStripScrollsSidewaysAndItsKeysStepOneByOne) {
    Engine engine;
    InputSystem& input = InputSystem::Ensure(engine);
    // The direction actions, as a program binds them.
    input.Bind("left", {"Left"});
    input.Bind("up", {"Up"});
    input.Bind("right", {"Right"});
    input.Bind("down", {"Down"});
    Node* viewport = PlaceTopLeft(engine.CreateNode("Strip"), {100, 100}, {700, 300});
    Node* content = PlaceTopLeft(viewport->CreateChild("Offers"), {0, 0}, {700, 300});
    for (int i = 0; i < 10; ++i) PlaceTopLeft(content->CreateChild("Offer"), {200.0f * i, 0}, {180, 300});
    auto* view = viewport->AddBehaviour<ScrollView>();
    view->content = content;
    view->axis = ScrollView::Axis::Horizontal;
    view->endPadding = 0;
    engine.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(view->ContentLength(), 1980);
    EXPECT_FLOAT_EQ(view->MaxOffset(), 1280);

    input.QueueWheel(400, 250, -1, 0);
    engine.Advance(1);
    EXPECT_FLOAT_EQ(view->Offset(), 120);
    EXPECT_FLOAT_EQ(content->anchoredPosition.x, -120);
    EXPECT_FLOAT_EQ(content->anchoredPosition.y, 0);

    // A drag to the left by 200 shows what lies to the right.
    input.QueuePointerDown(600, 250, 10.0);
    input.QueuePointerMove(500, 250, 10.1);
    input.QueuePointerMove(400, 250, 10.2);
    input.QueuePointerUp(400, 250, 10.6);
    engine.Advance(1);
    EXPECT_FLOAT_EQ(view->Offset(), 320);

    view->Select(0);
    input.QueueKeyDown("Down", 0);
    engine.Step(1.0 / 60);
    EXPECT_EQ(view->Selected(), 1);
    for (int i = 0; i < 12; ++i) {
        input.QueueKeyDown("Right", 0);
        engine.Step(1.0 / 60);
    }
    EXPECT_EQ(view->Selected(), 9);
    engine.Advance(1);
    EXPECT_FLOAT_EQ(view->Offset(), view->MaxOffset());
}

}  // namespace
