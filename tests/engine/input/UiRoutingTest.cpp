#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/input/InputSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"

using namespace bs;

namespace {

// Buttons that write their name into a shared log when clicked.
class UiRouting : public ::testing::Test {
protected:
    std::vector<std::string> clicks;  // outlives the engine, whose end may still call listeners
    Engine engine;
    // Must stay declared after the engine: members are initialised in order, and this one needs an
    // engine that is already built.
    InputSystem& input = InputSystem::Ensure(engine);

    // The position counts from the parent's (0, 0) corner, or the canvas's without a parent. At
    // the default size a button at (500, 500) covers x 400 to 600 and y 450 to 550.
    Button* MakeButton(Node* parent, const std::string& name, Vec2 centre, Vec2 size = {200, 100}) {
        Node* n = parent ? parent->CreateChild(name) : engine.CreateNode(name);
        n->anchorMin = n->anchorMax = {0, 0};
        n->anchoredPosition = centre;
        n->size = size;
        auto* b = n->AddBehaviour<Button>();
        // The name is captured by value, because the parameter is a reference that may be gone by
        // the time of a click.
        b->AddListener([this, name] { clicks.push_back(name); });
        return b;
    }
    // Clearing the log first makes the result hold this press alone, so calls can follow each
    // other in one test.
    std::vector<std::string> PressAt(float x, float y) {
        clicks.clear();
        input.QueuePointerDown(x, y, engine.time.unscaledTime);
        engine.Step(1.0 / 60);
        return clicks;
    }
    using Log = std::vector<std::string>;
};

TEST_F(UiRouting, TheTopmostButtonUnderThePointWins) {
    MakeButton(nullptr, "below", {500, 500});
    MakeButton(nullptr, "above", {600, 500});
    // Covers x 1300 to 1700 and y 300 to 700, while its child takes only the middle 50 pixels, so
    // (1400, 400) is left to the parent.
    Button* parent = MakeButton(nullptr, "parent", {1500, 500}, {400, 400});
    MakeButton(parent->node, "child", {200, 200}, {50, 50});  // at the parent's centre

    EXPECT_EQ(PressAt(550, 500), Log{"above"});  // overlap: the later sibling is drawn on top
    EXPECT_EQ(PressAt(420, 500), Log{"below"});
    EXPECT_EQ(PressAt(1500, 500), Log{"child"});
    EXPECT_EQ(PressAt(1400, 400), Log{"parent"});
    EXPECT_EQ(PressAt(50, 50), Log{});
}

TEST_F(UiRouting, ButtonsThatCannotBePressedAreSkipped) {
    MakeButton(nullptr, "below", {500, 500});
    // Lies exactly over the other button, so "below" can only be clicked when this one is passed
    // over. Each obstacle is undone before the next, which leaves one cause at a time.
    Button* above = MakeButton(nullptr, "above", {500, 500});

    above->node->SetActive(false);
    EXPECT_EQ(PressAt(500, 500), Log{"below"});
    above->node->SetActive(true);
    above->interactable = false;
    EXPECT_EQ(PressAt(500, 500), Log{"below"});
    above->interactable = true;
    above->SetEnabled(false);
    EXPECT_EQ(PressAt(500, 500), Log{"below"});
    above->SetEnabled(true);
    above->node->AddBehaviour<CanvasGroup>()->interactable = false;
    EXPECT_EQ(PressAt(500, 500), Log{"below"});
    clicks.clear();
    // The group from the step above is still in place: a direct call is refused like a routed one
    // and runs no listener.
    EXPECT_FALSE(above->Press());
    EXPECT_TRUE(clicks.empty());
}

TEST_F(UiRouting, AGroupThatTakesAllTouchesBlocksWhatIsBelowButNotItsOwn) {
    MakeButton(nullptr, "menu", {300, 300});
    Node* loading = engine.CreateNode("loading");
    RectLayout::Stretch(*loading);
    auto* group = loading->AddBehaviour<CanvasGroup>();
    group->blocksRaycasts = true;
    group->alpha = 0;  // a transparent group still takes touches
    MakeButton(loading, "inside", {1200, 600});
    MakeButton(nullptr, "later", {1700, 900});  // drawn after the group, so on top of it

    EXPECT_EQ(PressAt(300, 300), Log{});  // even far from anything of the group
    EXPECT_EQ(PressAt(1200, 600), Log{"inside"});
    EXPECT_EQ(PressAt(1700, 900), Log{"later"});

    // The flag, the node's activity and the behaviour's enabled state are switched off in turn,
    // and any one of them is enough to let touches through.
    group->blocksRaycasts = false;
    EXPECT_EQ(PressAt(300, 300), Log{"menu"});
    group->blocksRaycasts = true;
    loading->SetActive(false);
    EXPECT_EQ(PressAt(300, 300), Log{"menu"});
    loading->SetActive(true);
    group->SetEnabled(false);
    EXPECT_EQ(PressAt(300, 300), Log{"menu"});
}

TEST_F(UiRouting, ARaycastTargetPictureOnTopSwallowsPressesOnlyWhereItLies) {
    Button* behind = MakeButton(nullptr, "behind", {500, 500});
    Node* panel = engine.CreateNode("panel");
    panel->anchorMin = panel->anchorMax = {0, 0};
    panel->anchoredPosition = {500, 500};
    // The panel covers 450 to 550 both ways, so x 420 is still on the button but beside the panel.
    panel->size = {100, 100};
    auto* glass = panel->AddBehaviour<Image>();

    EXPECT_EQ(PressAt(500, 500), Log{"behind"});  // not a raycast target by default
    glass->raycastTarget = true;
    EXPECT_EQ(PressAt(500, 500), Log{});
    EXPECT_EQ(PressAt(420, 500), Log{"behind"});  // outside the panel
    glass->color.a = 0;
    EXPECT_EQ(PressAt(500, 500), Log{"behind"});  // invisible things catch nothing

    // A picture inside a button is part of it and never blocks it.
    Node* icon = behind->node->CreateChild("icon");
    icon->AddBehaviour<Image>()->raycastTarget = true;
    // Visible again, so it is the inactive panel, not a clear colour, that lets the next press
    // through.
    glass->color.a = 1;
    panel->SetActive(false);
    EXPECT_EQ(PressAt(500, 500), Log{"behind"});
}

TEST_F(UiRouting, ListenersCanBeAddedAndAllRemoved) {
    Button* b = MakeButton(nullptr, "b", {500, 500});
    int second = 0;
    b->AddListener([&] { ++second; });
    EXPECT_EQ(PressAt(500, 500), Log{"b"});
    EXPECT_EQ(second, 1);

    // A listener that removes every listener: the press still reaches the others once.
    b->AddListener([b] { b->RemoveAllListeners(); });
    // Stands after the removing listener, so it would be missed if the removal cut the running
    // press short. Both counting listeners run, which takes the count from 1 to 3.
    b->AddListener([&] { ++second; });
    EXPECT_EQ(PressAt(500, 500), Log{"b"});
    EXPECT_EQ(second, 3);
    EXPECT_EQ(b->ListenerCount(), 0u);
    EXPECT_EQ(PressAt(500, 500), Log{});
    EXPECT_EQ(second, 3);

    b->AddListener([&] { ++second; });
    EXPECT_TRUE(b->Press());
    EXPECT_EQ(second, 4);
}

// Each press of a frame reaches the listener with its own instant (not the frame's), and with
// where it landed or which key it was; a press from code comes at the frame's time.
TEST_F(UiRouting, ListenersAreGivenTheirPressWithItsOwnTimeAndTheButtonShowsIt) {
    Button* b = MakeButton(nullptr, "b", {500, 500});
    input.Bind("beat", {"Space"});
    b->keyAction = "beat";
    std::vector<PressEvent> seen;
    b->AddListener([&](const PressEvent& press) { seen.push_back(press); });
    engine.Step(1.0 / 60);
    input.QueuePointerDown(520, 480, 0.004);
    input.QueueKeyDown("Space", 0.011);
    input.QueuePointerDown(450, 510, 0.013);
    engine.Step(1.0 / 60);
    b->Press();
    struct Want {
        PressEvent::Source source;
        double time;
        Vec2 point;
        std::string key;
    };
    const Want want[] = {{PressEvent::Source::Pointer, 0.004, {520, 480}, ""},
                         {PressEvent::Source::Key, 0.011, {}, "Space"},
                         {PressEvent::Source::Pointer, 0.013, {450, 510}, ""},
                         {PressEvent::Source::Direct, engine.time.unscaledTime, {}, ""}};
    ASSERT_EQ(seen.size(), std::size(want));
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].source, want[i].source);
        EXPECT_DOUBLE_EQ(seen[i].time, want[i].time);
        EXPECT_EQ(seen[i].point, want[i].point);
        EXPECT_EQ(seen[i].key, want[i].key);
    }
    // The listeners that take no press still run, once a press.
    EXPECT_EQ(clicks, Log(4, "b"));

    EXPECT_GT(b->PressAmount(), 0.5f);
    EXPECT_LT(b->VisualScale(), 1.0f);
    engine.Advance(1.0);
    EXPECT_EQ(b->PressAmount(), 0.0f);
    EXPECT_EQ(b->VisualScale(), 1.0f);
    b->interactable = false;
    EXPECT_EQ(b->VisualTint(), b->disabledTint);
}

TEST_F(UiRouting, ScaledButtonsAreHitWhereTheyAreDrawn) {
    Button* b = MakeButton(nullptr, "b", {500, 500}, {100, 100});
    // Twice 100 pixels wide reaches from 400 to 600, so 590 hits. At a scale of 0.2 only 490 to
    // 510 is left, and 530 misses.
    b->node->scale = {2, 2, 1};
    EXPECT_EQ(PressAt(590, 500), Log{"b"});
    b->node->scale = {0.2f, 0.2f, 1};
    EXPECT_EQ(PressAt(530, 500), Log{});
    EXPECT_EQ(input.TargetAt({500, 500}), b);
}

TEST_F(UiRouting, AButtonDestroyedByAnEarlierPressOfTheFrameIsNotPressed) {
    Button* first = MakeButton(nullptr, "first", {500, 500});
    MakeButton(nullptr, "second", {1000, 500});
    Node* secondNode = engine.FindNode("second");
    first->AddListener([secondNode] { secondNode->Destroy(); });
    clicks.clear();
    // Both presses wait in the queue for the same step, so the second is routed after the first
    // one's listener has destroyed its button.
    input.QueuePointerDown(500, 500, 0);
    input.QueuePointerDown(1000, 500, 0);
    engine.Step(1.0 / 60);
    EXPECT_EQ(clicks, Log{"first"});
}

}  // namespace
