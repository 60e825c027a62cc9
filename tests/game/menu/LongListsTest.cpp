/*
 * Checks that the track list and the dancer grid stay usable with twenty entries each. The fixture
 * pads both catalogs before the menu opens, and the tests then scroll by wheel, keys or finger
 * drag and pick entries through queued input events instead of calling the buttons. Positions are
 * compared as drawn on the canvas, so clipping and layout are tested along with the selection.
 * Events take effect only when the engine steps, and Settle lets the scrolling come to rest before
 * anything is measured.
 */
#include <gtest/gtest.h>

#include <string>

#include "MenuRig.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectLayout.h"
#include "engine/ui/ScrollView.h"
#include "menu/CharaSelectItemS.h"
#include "menu/CharaSelectS.h"
#include "menu/TrackItemS.h"
#include "menu/TrackS.h"

using namespace bs;
using namespace bs::menutest;

namespace {

// The shipped catalogs grown to twenty tracks and twenty dancers: the lists must scroll to the
// last one, which is pressed where it is drawn, inside its panel.
class LongLists : public MenuRig {
protected:
    void SetUp() override {
        MenuRig::SetUp();
        auto& tracks = ListTrack::Instance->DtTrackList;
        auto& dancers = ListCharacter::Instance->DtCharacterList;
        ASSERT_FALSE(tracks.empty());
        ASSERT_FALSE(dancers.empty());
        for (size_t i = tracks.size(); i < 20; ++i) {
            // A copy by value, since push_back may move the vector's storage and leave a reference
            // dangling. The sources are the first six entries in turn: i = 7 copies entry 1.
            DataTrack t = tracks[i % 6];
            t._Title = "Extra Track " + std::to_string(i + 1);
            tracks.push_back(t);
        }
        for (size_t i = dancers.size(); i < 20; ++i) {
            DataCharacter c = dancers[i % 6];
            c._id = "extra" + std::to_string(i);
            c._Name = "Extra " + std::to_string(i + 1);
            // Set whatever the copied entry says, so no extra dancer inherits a locked state.
            c._isOwned = true;
            dancers.push_back(c);
        }
        // The menu opens only after the catalogs have grown, so its panels show all twenty
        // entries.
        OpenMenu();
    }
    void Settle(double seconds = 1) { engine.Advance(seconds); }
    Rect Drawn(const Node* n) const { return RectLayout::Of(*n).CanvasBounds(); }
    // Half a unit of slack on each side absorbs rounding in the layout: an inner edge at 9.6 still
    // counts as inside an outer edge at 10.
    static bool Inside(const Rect& inner, const Rect& outer) {
        return inner.x >= outer.x - 0.5f && inner.y >= outer.y - 0.5f &&
               inner.x + inner.w <= outer.x + outer.w + 0.5f && inner.y + inner.h <= outer.y + outer.h + 0.5f;
    }
    // Whether a touch at the node's centre would reach its button.
    bool Reachable(Node* n) const {
        // Asks the input system for the target, so a row that is clipped or covered does not count
        // even if its rectangle is in place.
        return InputSystem::Of(engine)->TargetAt(Drawn(n).Center()) == n->Get<Button>();
    }
    // Press and release are queued at one point and handled in a single frame, so the tap takes
    // the same hit test as a real touch.
    void Tap(Node* n) {
        const Vec2 at = Drawn(n).Center();
        InputSystem::Ensure(engine).QueuePointerDown(at.x, at.y, engine.time.unscaledTime);
        InputSystem::Ensure(engine).QueuePointerUp(at.x, at.y, engine.time.unscaledTime);
        engine.Step(1.0 / 60);
    }
};

TEST_F(LongLists, TheTrackListScrollsToTheLastOfTwentyTracksAndPicksIt) {
    menu->ShowTrackS(true);
    Settle();
    TrackS* track = menu->trackS->Get<TrackS>();
    ASSERT_EQ(track->rectCont->ChildCount(), 20u);
    ScrollView* list = track->scroll;
    ASSERT_NE(list, nullptr);
    Node* last = track->rectCont->Child(19);
    // At first the last row lies past the list's edge: clipped and out of reach.
    EXPECT_FALSE(Inside(Drawn(last), Drawn(list->node)));
    EXPECT_FALSE(Reachable(last));

    const Vec2 over = Drawn(list->node).Center();
    // Far more notches than the list needs, so the offset has to stop at its maximum and not run
    // past it.
    for (int i = 0; i < 30; ++i)
        InputSystem::Ensure(engine).QueueWheel(over.x, over.y, -1, engine.time.unscaledTime);
    Settle();
    EXPECT_FLOAT_EQ(list->Offset(), list->MaxOffset());
    EXPECT_TRUE(Inside(Drawn(last), Drawn(list->node)));
    EXPECT_TRUE(Inside(Drawn(list->node), Drawn(track->node->Find("Box"))));
    ASSERT_TRUE(Reachable(last));
    Tap(last);
    // The index counts from zero, so the twentieth track is 19.
    EXPECT_EQ(Global().songID, 19);
    EXPECT_FALSE(menu->trackS->ActiveSelf());

    // Shown again, the list opens on the current track, marked, and the keys walk back up.
    menu->ShowTrackS(true);
    Settle();
    EXPECT_TRUE(last->Get<TrackItemS>()->IsCurrent());
    EXPECT_FALSE(track->rectCont->Child(0)->Get<TrackItemS>()->IsCurrent());
    EXPECT_TRUE(Inside(Drawn(last), Drawn(list->node)));
    // The selection starts at 19, so nineteen presses, one per frame, bring it to 0.
    for (int i = 0; i < 19; ++i) {
        InputSystem::Ensure(engine).QueueKeyDown("Up", engine.time.unscaledTime);
        engine.Step(1.0 / 60);
    }
    Settle();
    EXPECT_EQ(list->Selected(), 0);
    EXPECT_TRUE(Inside(Drawn(track->rectCont->Child(0)), Drawn(list->node)));
    InputSystem::Ensure(engine).QueueKeyDown("Return", engine.time.unscaledTime);
    engine.Step(1.0 / 60);
    EXPECT_EQ(Global().songID, 0);
}

TEST_F(LongLists, TheDancerGridScrollsToTheLastOfTwentyDancersByDrag) {
    menu->ShowCharaSelectS(true);
    Settle();
    CharaSelectS* chara = menu->charaSelectS->Get<CharaSelectS>();
    ASSERT_EQ(chara->rectCont->ChildCount(), 20u);
    ScrollView* grid = chara->scroll;
    ASSERT_NE(grid, nullptr);
    Node* last = chara->rectCont->Child(19);
    EXPECT_FALSE(Reachable(last));

    // Flicks upwards on the grid, as a finger would, until it rests at its end.
    auto& input = InputSystem::Ensure(engine);
    const Rect view = Drawn(grid->node);
    for (int flick = 0; flick < 6; ++flick) {
        const double t = engine.time.unscaledTime;
        // Each flick starts in the middle of the grid's width, 40 units above its lower edge; y
        // grows downwards, so the moves below subtract.
        const float x = view.x + view.w / 2, y = view.y + view.h - 40;
        input.QueuePointerDown(x, y, t);
        // Five moves of 100 units, 15 ms apart, reach y - 500 at 75 ms, and the release follows at
        // 80 ms. The time stamps give the drag its speed although all the events are queued before
        // one step.
        for (int k = 1; k <= 5; ++k) input.QueuePointerMove(x, y - 100.0f * k, t + 0.015 * k);
        input.QueuePointerUp(x, y - 500, t + 0.08);
        engine.Step(1.0 / 60);
        Settle(0.5);
    }
    Settle(2);
    EXPECT_FLOAT_EQ(grid->Offset(), grid->MaxOffset());
    EXPECT_TRUE(Inside(Drawn(last), Drawn(grid->node)));
    // No flick chose a dancer.
    EXPECT_EQ(Global().charaID, 0);
    ASSERT_TRUE(Reachable(last));
    Tap(last);
    EXPECT_EQ(Global().charaID, 19);
    EXPECT_TRUE(last->Get<CharaSelectItemS>()->IsShownChosen());
    EXPECT_FALSE(chara->rectCont->Child(0)->Get<CharaSelectItemS>()->IsShownChosen());
    // The choice is stored while the busy flag is up, so the stored value is read only after it
    // clears.
    StepUntil([&] { return !Global().isProgress; });
    EXPECT_EQ(Stored({"charaID"})["charaID"], "19");
}

}  // namespace
