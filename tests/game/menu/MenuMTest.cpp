/*
 * Tests the main menu: what it shows on entry, what its buttons open and how the back key unwinds
 * the panels. Each test sets the global player state first and then calls OpenMenu, because entry
 * is when the profile, the badge and the coin counter are filled from it. After that, menu leads
 * to the panels and main to the widgets of the front page. Busy state lives in the global
 * isProgress flag, which blocks the back key, so tests that start a request wait for it to clear.
 */
#include <gtest/gtest.h>

#include "MenuRig.h"
#include "engine/anim/Tween.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "menu/CalibrationS.h"
#include "menu/MenuM.h"
#include "menu/MenuS.h"
#include "menu/SettingS.h"
#include "menu/TrackS.h"
#include "online/RoomService.h"
#include "protocol/StandInName.h"

using namespace bs;
using namespace bs::menutest;

namespace {

// Adds nothing to the rig and only gives these tests a suite name of their own.
class MenuMTest : public MenuRig {};

TEST_F(MenuMTest, ShowsTheProfileOnEntry) {
    Global().charaID = 1;
    Global().songID = 2;
    Global().pictSp = ListCharacter::Instance->DtCharacterList[0]._pictSprite;
    ASSERT_NE(Global().pictSp, nullptr);
    OpenMenu();
    EXPECT_EQ(main->pict->picture, Global().pictSp);
    EXPECT_TRUE(main->pict->node->ActiveSelf());
    EXPECT_EQ(main->nameT->text, "Tester");
    EXPECT_EQ(main->levelT->text, "Lv.4");
    EXPECT_EQ(main->expT->text, "3/12");
    // The bar is the share of the level's experience: 3 of 12 fills a quarter.
    EXPECT_FLOAT_EQ(main->expImg->fillAmount, 3.0f / 12.0f);
    EXPECT_EQ(main->songT->text, ListTrack::Instance->GetSong());
    EXPECT_NE(main->songT->text.find(ListTrack::Instance->DtTrackList[2]._Title), std::string::npos);
    ASSERT_NE(menu->charaPlayer, nullptr);
    // The dancer is placed beside the posChara marker, under the same parent, and not as its
    // child.
    EXPECT_EQ(menu->charaPlayer->Parent(), menu->posChara->Parent());
    EXPECT_FALSE(menu->inputNameUserS->ActiveSelf());
}

TEST_F(MenuMTest, ANewPlayerSeesTheNameDialogAndStartClearsTheFlag) {
    Global().isNewPlayer = 1;
    Global().userName = "";
    Global().backendID = "B3693399D008F227";
    OpenMenu();
    EXPECT_TRUE(menu->inputNameUserS->ActiveSelf());
    // Until a name is chosen, the stand-in, never the account id; a guest's generated picture.
    EXPECT_EQ(main->nameT->text, StandInName::For("B3693399D008F227"));
    EXPECT_TRUE(main->pict->node->ActiveSelf());
    ASSERT_NE(main->pict->picture, nullptr);
    EXPECT_FALSE(main->pict->picture->Empty());
    Back();  // the name dialog holds the back key
    EXPECT_TRUE(menu->inputNameUserS->ActiveSelf());
    EXPECT_FALSE(menu->exitS->ActiveSelf());

    // Set to 1 so that the reset to 0 by the start button can be seen.
    Global().modeGame = 1;
    ASSERT_TRUE(main->startBtn->Press());
    EXPECT_EQ(Global().isNewPlayer, 0);
    EXPECT_EQ(Global().modeGame, 0);
    EXPECT_TRUE(RoomService::Of(engine).OfflineMode());
    EXPECT_EQ(SceneS::Instance->nameScene, "GameS");  // through the loader and its loading screen
    // The scene change takes several frames, so its results are checked only once the game scene
    // is active.
    StepUntil([&] { return engine.ActiveScene() == "GameS"; });
    EXPECT_NE(engine.FindNode("MatchStandIn"), nullptr);
    EXPECT_EQ(MenuM::Instance, nullptr);
}

TEST_F(MenuMTest, BackKeyTakesTheFirstShownPanelInOrder) {
    OpenMenu();
    // Each case: the panels shown, then the one the back key hides (null: none).
    struct Case {
        // Pointers to members let the table name panels without a menu at hand; they are resolved
        // with menu->*p in the loop.
        std::vector<Node * MenuM::*> shown;
        Node* MenuM::*hidden;
    };
    // Each of the first seven rows shows a panel together with one that comes later in the order,
    // so swapping two neighbours fails a row. The last row shows that the name dialog blocks the
    // key even for a panel that would otherwise close.
    const std::vector<Case> cases = {
        {{&MenuM::creditS, &MenuM::trackS, &MenuM::exitS}, &MenuM::creditS},
        {{&MenuM::trackS, &MenuM::couponS}, &MenuM::trackS},
        {{&MenuM::couponS, &MenuM::freeCoinVideoAdS}, &MenuM::couponS},
        {{&MenuM::freeCoinVideoAdS, &MenuM::rankS}, &MenuM::freeCoinVideoAdS},
        {{&MenuM::rankS, &MenuM::buyS}, &MenuM::rankS},
        {{&MenuM::buyS, &MenuM::charaSelectS}, &MenuM::buyS},
        {{&MenuM::charaSelectS, &MenuM::exitS}, &MenuM::charaSelectS},
        {{&MenuM::exitS}, &MenuM::exitS},
        {{&MenuM::inputNameUserS, &MenuM::creditS}, nullptr},
    };
    Node* MenuM::*all[] = {&MenuM::creditS,          &MenuM::trackS, &MenuM::couponS,
                           &MenuM::freeCoinVideoAdS, &MenuM::rankS,  &MenuM::buyS,
                           &MenuM::charaSelectS,     &MenuM::exitS,  &MenuM::inputNameUserS};
    for (size_t c = 0; c < cases.size(); ++c) {
        // Clears the panels that the case before left open.
        for (auto p : all) (menu->*p)->SetActive(false);
        for (auto p : cases[c].shown) (menu->*p)->SetActive(true);
        // The leaderboard asks the backend when shown, and the back key waits for it.
        StepUntil([&] { return !Global().isProgress; });
        Back();
        for (auto p : all) {
            const bool wasShown =
                std::find(cases[c].shown.begin(), cases[c].shown.end(), p) != cases[c].shown.end();
            // A panel stays up if it was shown and is not the one to hide. In the first case
            // creditS goes while trackS and exitS stay; with a null entry nothing goes.
            const bool expect = wasShown && p != cases[c].hidden;
            EXPECT_EQ((menu->*p)->ActiveSelf(), expect) << "case " << c << ", panel " << (menu->*p)->name;
        }
    }
}

TEST_F(MenuMTest, TheGearOpensTheSettingsAndTheBackKeyClosesTheCalibrationThenThePanel) {
    OpenMenu();
    ASSERT_NE(menu->settingS, nullptr);
    Node* gear = engine.FindNode("Canvas/MenuS/SettingBtn");
    ASSERT_NE(gear, nullptr);
    gear->Get<Button>()->Press();
    EXPECT_TRUE(menu->settingS->node->ActiveSelf());
    menu->settingS->calibrateBtn->Press();
    EXPECT_TRUE(menu->settingS->calibrationCont->ActiveSelf());
    // The first back key ends the calibration and leaves the panel open; it takes the second to
    // close the panel.
    Back();
    EXPECT_FALSE(menu->settingS->calibrationCont->ActiveSelf());
    EXPECT_FALSE(menu->settingS->calibrationS->IsRunning());
    EXPECT_TRUE(menu->settingS->node->ActiveSelf());
    Back();
    EXPECT_FALSE(menu->settingS->node->ActiveSelf());
    EXPECT_FALSE(menu->exitS->ActiveSelf());  // the back key closed the panel, nothing more
}

TEST_F(MenuMTest, BackKeyOpensAndClosesTheExitDialogButNotWhileBusy) {
    OpenMenu();
    Back();
    EXPECT_TRUE(menu->exitS->ActiveSelf());
    Back();
    EXPECT_FALSE(menu->exitS->ActiveSelf());
    // While busy the key is ignored, and the press is not kept for later: the dialog is still
    // closed when the flag drops.
    Global().isProgress = true;
    Back();
    EXPECT_FALSE(menu->exitS->ActiveSelf());
    Global().isProgress = false;
    // Silences earlier clicks, so the check below hears only what the back key does.
    StopClickSound();
    Back();
    EXPECT_TRUE(menu->exitS->ActiveSelf());
    EXPECT_FALSE(ClickSounded());  // the back key is silent
}

TEST_F(MenuMTest, BackKeyWithThePvpPanelActsOnlyInARoom) {
    OpenMenu();
    // A plain node is enough here, as the back key only has to find the PvP panel shown.
    Node* pvp = engine.CreateNode("PvpPanelStandIn");
    menu->pvpS = pvp;
    Back();
    EXPECT_TRUE(pvp->ActiveSelf());  // not in a room: nothing
    EXPECT_FALSE(menu->exitS->ActiveSelf());
}

TEST_F(MenuMTest, PvpGateRefusesBelowLevelThreeAndUntilThePanelExists) {
    struct Case {
        int level;
        bool withPanel;
        bool opens;
    };
    // Both conditions are tried apart: without a panel even level 5 is refused, and with one,
    // level 2 is refused while level 3 opens.
    const Case cases[] = {{1, false, false}, {2, false, false}, {3, false, false}, {5, false, false},
                          {2, true, false},  {3, true, true},   {4, true, true}};
    OpenMenu();
    Node* pvp = engine.CreateNode("PvpPanelStandIn");
    for (const Case& c : cases) {
        // Popup, panel and mode are reset for each case, or a refusal could pass on what the last
        // case left behind.
        InfoS::Instance->HideInfo();
        pvp->SetActive(false);
        menu->pvpS = c.withPanel ? pvp : nullptr;
        Global().levelPlayer = c.level;
        Global().modeGame = 0;
        ASSERT_TRUE(main->pvpBtn->Press());
        engine.Step(1.0 / 60);
        SCOPED_TRACE(testing::Message()
                     << "level " << c.level << (c.withPanel ? " with" : " without") << " panel");
        if (c.opens) {
            EXPECT_TRUE(pvp->ActiveSelf());
            EXPECT_EQ(Global().modeGame, 1);
            EXPECT_EQ(PopupText(), "");
        } else {
            EXPECT_FALSE(pvp->ActiveSelf());
            EXPECT_EQ(Global().modeGame, 0);
            // Both refusals use the same text, so level 5 without a panel is also told about level
            // 3.
            EXPECT_EQ(PopupText(), MenuS::pvpLevelText);
            // A search backwards from position 0 can match only at the start, so this tests the
            // beginning of the text.
            EXPECT_EQ(PopupText().rfind("You need at least level 3 to play PVP", 0), 0u);
        }
    }
}

TEST_F(MenuMTest, PvpBadgeIsDroppedFromLevelFive) {
    for (int level : {3, 4, 5, 9}) {
        Global().levelPlayer = level;
        // The menu is opened anew for each level, since the badge is set on entry. Levels 4 and 5
        // lie on either side of the limit.
        OpenMenu();
        // The badge is found by its place, so it has to remain the button's third child.
        EXPECT_EQ(main->pvpBtn->node->Child(2)->ActiveSelf(), level < 5) << "level " << level;
    }
}

TEST_F(MenuMTest, CoinCounterRollsUpOnEntryAndAgainAfterUpdateCoin) {
    OpenMenu();
    // A quarter of a second in, the counter is still on its way from 0 to 120; at 0.55 seconds it
    // has arrived.
    engine.Advance(0.25);
    const int midway = std::stoi(main->coinT->text);
    EXPECT_GT(midway, 0);
    EXPECT_LT(midway, 120);
    engine.Advance(0.3);
    EXPECT_EQ(main->coinT->text, "120");
    EXPECT_EQ(main->cointTemp, 120);
    engine.Advance(0.3);
    EXPECT_FLOAT_EQ(main->coinT->node->scale.x, 1.0f);  // the pop went up and back

    // The total jumps at once, 120 + 50 = 170, and only the displayed number takes time to catch
    // up.
    menu->UpdateCoin(50);
    EXPECT_EQ(Global().totCoin, 170);
    engine.Step(1.0 / 60);
    engine.Step(1.0 / 60);
    // A value from 120 up shows that the second roll starts at the number on display and not at
    // zero again.
    const int start = std::stoi(main->coinT->text);
    EXPECT_GE(start, 120);
    EXPECT_LT(start, 170);
    engine.Advance(0.15);
    // The number is enlarged while it rolls, the first half of the pop whose end was checked
    // above.
    EXPECT_GT(main->coinT->node->scale.x, 1.0f);
    engine.Advance(0.4);
    EXPECT_EQ(main->coinT->text, "170");
}

TEST_F(MenuMTest, FreeCoinButtonFollowsTheRewardedVideo) {
    advert->rewardedReady = false;
    OpenMenu();
    EXPECT_FALSE(main->freeCoinBtn->node->ActiveSelf());
    // The readiness has changed, and CheckFreeCoin is what carries it over to the button.
    advert->rewardedReady = true;
    menu->CheckFreeCoin();
    EXPECT_TRUE(main->freeCoinBtn->node->ActiveSelf());
}

TEST_F(MenuMTest, MainButtonsOpenTheirPanelsWithTheClick) {
    OpenMenu();
    struct Case {
        Button* MenuS::*button;
        Node* MenuM::*panel;
    };
    const Case cases[] = {
        {&MenuS::trackBtn, &MenuM::trackS},   {&MenuS::selectCharaBtn, &MenuM::charaSelectS},
        {&MenuS::rankBtn, &MenuM::rankS},     {&MenuS::buyBtn, &MenuM::buyS},
        {&MenuS::creditBtn, &MenuM::creditS}, {&MenuS::couponBtn, &MenuM::couponS}};
    for (const Case& c : cases) {
        Node* panel = menu->*c.panel;
        // Stops the previous click, so the sound heard below comes from this button.
        StopClickSound();
        ASSERT_TRUE((main->*c.button)->Press()) << panel->name;
        EXPECT_TRUE(panel->ActiveSelf()) << panel->name;
        EXPECT_TRUE(ClickSounded()) << panel->name;
        // Hidden directly, so the next button is pressed on the bare menu without involving the
        // back key.
        panel->SetActive(false);
        engine.Step(1.0 / 60);
    }
    // Kept out of the table because this button shows only while a rewarded video is ready.
    advert->rewardedReady = true;
    menu->CheckFreeCoin();
    ASSERT_TRUE(main->freeCoinBtn->Press());
    EXPECT_TRUE(menu->freeCoinVideoAdS->ActiveSelf());
    menu->freeCoinVideoAdS->SetActive(false);
    ASSERT_TRUE(main->fbBtn->Press());
    // Compares the whole list, so it also shows that none of the other buttons opened a page.
    EXPECT_EQ(opened, std::vector<std::string>{"test:page"});
}

}  // namespace
