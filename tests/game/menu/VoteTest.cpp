/*
 * Checks the menu's vote button and what the player is told when a page cannot be opened.
 * isDoneVote chooses the path: at 0 the button pulses and a press sends an update, with the post
 * opened only on success; at 1 the button is still and a press opens the post directly. The tests
 * of the pulse set the value before OpenMenu, and addresses are collected in opened.
 */
#include <gtest/gtest.h>

#include "MenuRig.h"
#include "engine/anim/Tween.h"
#include "engine/ui/Button.h"
#include "menu/MenuLinks.h"

using namespace bs;
using namespace bs::menutest;

namespace {

class VoteTest : public MenuRig {
protected:
    Node* Vote() const { return main->voteBtn->node; }
    // The pulse is running when the button's scale still moves.
    bool Pulsing() { return TweenCount(Vote()) > 0; }
};

TEST_F(VoteTest, TheFirstPressRecordsTheVoteStopsThePulseAndOpensThePost) {
    Global().isDoneVote = 0;
    OpenMenu();
    engine.Advance(0.3);
    EXPECT_TRUE(Pulsing());
    EXPECT_GT(Vote()->scale.x, 1.0f);
    StopClickSound();
    ASSERT_TRUE(main->voteBtn->Press());
    EXPECT_TRUE(ClickSounded());
    EXPECT_FALSE(Global().isProgress);  // the vote sets no busy flag
    EXPECT_TRUE(opened.empty());        // the post waits for the backend
    StepUntil([&] { return Global().isDoneVote == 1; });
    EXPECT_EQ(opened, std::vector<std::string>{"test:post"});
    EXPECT_FALSE(Pulsing());
    EXPECT_EQ(Vote()->scale, Vec3::One());
    EXPECT_EQ(Stored({"isDoneVote"})["isDoneVote"], "1");
}

TEST_F(VoteTest, LaterPressesOpenThePostAtOnceWithoutTheBackend) {
    Global().isDoneVote = 1;
    OpenMenu();
    engine.Advance(0.3);
    EXPECT_FALSE(Pulsing());
    EXPECT_EQ(Vote()->scale, Vec3::One());
    ASSERT_TRUE(main->voteBtn->Press());
    EXPECT_EQ(opened, std::vector<std::string>{"test:post"});
    ASSERT_TRUE(main->voteBtn->Press());
    EXPECT_EQ(opened.size(), 2u);
    engine.Advance(0.3);
    // The extra time gives a stray update the chance to arrive before the backend is asked; no
    // stored value means neither press sent one.
    EXPECT_EQ(Stored({"isDoneVote"}).count("isDoneVote"), 0u);
}

TEST_F(VoteTest, TwoQuickPressesSendTwoUpdatesAndEachSuccessOpensThePost) {
    Global().isDoneVote = 0;
    OpenMenu();
    ASSERT_TRUE(main->voteBtn->Press());
    // No frame runs between the presses, so isDoneVote is still 0 and this one also goes to the
    // backend.
    ASSERT_TRUE(main->voteBtn->Press());
    StepUntil([&] { return opened.size() == 2; });
    EXPECT_EQ(Global().isDoneVote, 1);
}

TEST_F(VoteTest, AFailedUpdateKeepsThePulseAndOpensNothing) {
    Global().isDoneVote = 0;
    OpenMenu();
    // Stopped only once the menu is open, so it is the vote's update that fails.
    host->Stop();
    ASSERT_TRUE(main->voteBtn->Press());
    StepUntil([&] { return !PopupText().empty(); });
    engine.Advance(0.2);
    EXPECT_EQ(Global().isDoneVote, 0);
    EXPECT_TRUE(Pulsing());
    EXPECT_TRUE(opened.empty());
}

}  // namespace

namespace {

// A link that opens nothing says so, instead of leaving the player pressing a dead button.
TEST_F(VoteTest, ALinkWithoutAnAddressOrABrowserTellsThePlayer) {
    MenuScene::Config().studioPageUrl = "";
    OpenMenu();
    ASSERT_TRUE(main->fbBtn->Press());
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(PopupText(), MenuLinks::noAddressText);

    InfoS::Instance->HideInfo();
    // Takes the place of the recording opener; its reason appears in the popup after the address.
    Browser::SetOpener([](const std::string&, std::string& error) {
        error = "no browser is installed";
        return false;
    });
    // With the vote already done the press skips the backend, so the popup can be read straight
    // away.
    Global().isDoneVote = 1;
    ASSERT_TRUE(main->voteBtn->Press());
    EXPECT_EQ(PopupText(), "Cannot open the page test:post: no browser is installed");
}

}  // namespace
