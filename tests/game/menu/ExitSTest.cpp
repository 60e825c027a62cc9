/*
 * Checks the dialog that asks before the game is left. Its count decides what a confirmation does:
 * at 0 an advert is shown and the count rises to 1, and the next confirmation quits. Each new
 * showing starts from 0. The quit and the opening of pages are recorded by the rig, so the test
 * process lives on.
 */
#include <gtest/gtest.h>

#include "MenuRig.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectLayout.h"
#include "menu/ExitS.h"

using namespace bs;
using namespace bs::menutest;

namespace {

class ExitSTest : public MenuRig {
protected:
    // With no other panel open, the back key brings up this dialog.
    ExitS* OpenExit() {
        OpenMenu();
        Back();
        EXPECT_TRUE(menu->exitS->ActiveSelf());
        return menu->exitS->Get<ExitS>();
    }
};

TEST_F(ExitSTest, FirstConfirmShowsAnAdvertTheSecondQuits) {
    ExitS* exit = OpenExit();
    StopClickSound();
    ASSERT_TRUE(exit->OkBtn->Press());
    EXPECT_TRUE(ClickSounded());
    EXPECT_EQ(advert->interstitials, 1);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(exit->count, 1);
    EXPECT_TRUE(menu->exitS->ActiveSelf());
    ASSERT_TRUE(exit->OkBtn->Press());
    EXPECT_EQ(quits, 1);
    EXPECT_EQ(advert->interstitials, 1);
}

TEST_F(ExitSTest, CancelThenReopenStartsTheCountOver) {
    ExitS* exit = OpenExit();
    ASSERT_TRUE(exit->OkBtn->Press());
    ASSERT_TRUE(exit->NoBtn->Press());
    EXPECT_FALSE(menu->exitS->ActiveSelf());
    Back();
    ASSERT_TRUE(menu->exitS->ActiveSelf());
    EXPECT_EQ(exit->count, 0);
    ASSERT_TRUE(exit->OkBtn->Press());
    // One advert for each showing: the second confirmation came after a reopening, so it counts as
    // a first one again.
    EXPECT_EQ(advert->interstitials, 2);
    EXPECT_EQ(quits, 0);
}

TEST_F(ExitSTest, PromotedGamesOpenTheirStorePagesAndLeaveTheCount) {
    ExitS* exit = OpenExit();
    ASSERT_TRUE(exit->OkBtn->Press());
    ASSERT_TRUE(exit->mgBtn0->Press());
    ASSERT_TRUE(exit->mgBtn1->Press());
    EXPECT_EQ(opened, (std::vector<std::string>{"test:game1", "test:game2"}));
    EXPECT_EQ(exit->count, 1);
    EXPECT_TRUE(menu->exitS->ActiveSelf());
    ASSERT_TRUE(exit->OkBtn->Press());
    EXPECT_EQ(quits, 1);
}

// Both confirmations work while a call is marked as running, so a stuck call cannot keep the
// player in the game.
TEST_F(ExitSTest, TheDialogIgnoresTheBusyFlag) {
    ExitS* exit = OpenExit();
    Global().isProgress = true;
    ASSERT_TRUE(exit->OkBtn->Press());
    ASSERT_TRUE(exit->OkBtn->Press());
    EXPECT_EQ(advert->interstitials, 1);
    EXPECT_EQ(quits, 1);
    Global().isProgress = false;
}

}  // namespace

namespace {

// The header's round close button, reached by a touch at its centre, closes the dialog as STAY
// does, and the next showing starts the count over.
TEST_F(ExitSTest, TheRoundCloseButtonClosesTheDialogLikeStay) {
    ExitS* exit = OpenExit();
    // Lets half a second pass, 30 steps of 1/60, before the button's position is measured.
    for (int i = 0; i < 30; ++i) engine.Step(1.0 / 60);
    ASSERT_TRUE(exit->OkBtn->Press());
    Node* close = menu->exitS->Find("Box/Header/Close");
    ASSERT_NE(close, nullptr);
    auto& input = InputSystem::Ensure(engine);
    const Vec2 at = RectLayout::Of(*close).CanvasCenter();
    // Makes sure that nothing lies over the button, so the touch below really goes to it.
    ASSERT_EQ(input.TargetAt(at), close->Get<Button>());
    StopClickSound();
    input.QueuePointerDown(at.x, at.y, engine.time.unscaledTime);
    input.QueuePointerUp(at.x, at.y, engine.time.unscaledTime);
    engine.Step(1.0 / 60);
    EXPECT_FALSE(menu->exitS->ActiveSelf());
    EXPECT_TRUE(ClickSounded());
    EXPECT_EQ(quits, 0);
    Back();
    EXPECT_EQ(exit->count, 0);
}

}  // namespace
