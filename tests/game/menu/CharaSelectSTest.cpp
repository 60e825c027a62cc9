/*
 * Checks the panel where the player picks a dancer: which cells are locked, what their labels say,
 * and what a press does to the chosen id, the stored data and the dancer on the menu's stage.
 * Ownership comes from the shared character list, whose order is also the order of the cells, so
 * one index serves for both. A choice changes the local state at once and is then stored by a call
 * that holds isProgress until it ends.
 */
#include <gtest/gtest.h>

#include "MenuRig.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "match/CharaS.h"
#include "menu/BuyS.h"
#include "menu/CharaSelectItemS.h"
#include "menu/CharaSelectS.h"

using namespace bs;
using namespace bs::menutest;

namespace {

class CharaSelectSTest : public MenuRig {
protected:
    void SetUp() override {
        MenuRig::SetUp();
        auto& list = ListCharacter::Instance->DtCharacterList;
        ASSERT_GE(list.size(), 4u);
        // The list is shared through Instance, so flags left by an earlier test are cleared first.
        // The tests then count on 0 and 2 being owned, 1 and 3 locked, and 0 chosen.
        for (auto& c : list) c._isOwned = false;
        list[0]._isOwned = true;
        list[2]._isOwned = true;
        Global().charaID = 0;
    }
    CharaSelectS* OpenCells() {
        OpenMenu();
        EXPECT_TRUE(main->selectCharaBtn->Press());
        // One frame passes after the press before the cells are read.
        engine.Step(1.0 / 60);
        return menu->charaSelectS->Get<CharaSelectS>();
    }
    CharaSelectItemS* Cell(CharaSelectS* panel, size_t i) {
        return panel->rectCont->Child(i)->Get<CharaSelectItemS>();
    }
    std::string Label(CharaSelectS* panel, size_t i) { return Cell(panel, i)->BtnLabel()->text; }
};

TEST_F(CharaSelectSTest, CellsShowOwnedAndLockedDancersWithTheirLabels) {
    CharaSelectS* panel = OpenCells();
    const auto& list = ListCharacter::Instance->DtCharacterList;
    ASSERT_EQ(panel->rectCont->ChildCount(), list.size());
    for (size_t i = 0; i < list.size(); ++i) {
        CharaSelectItemS* cell = Cell(panel, i);
        EXPECT_EQ(cell->GetID(), list[i]._id);
        EXPECT_EQ(cell->GetName(), list[i]._Name);
        EXPECT_EQ(cell->img->picture, list[i]._pictSprite);
        EXPECT_EQ(cell->IsLocked(), !list[i]._isOwned) << i;
        EXPECT_EQ(cell->selectCont->ActiveSelf(), list[i]._isOwned) << i;
    }
    EXPECT_EQ(Label(panel, 0), "Selected");
    EXPECT_EQ(Label(panel, 2), "Select");
    EXPECT_EQ(Label(panel, 1), "Select");  // a locked cell keeps the template's label
}

TEST_F(CharaSelectSTest, ChoosingAnOwnedDancerStoresItAndRebuildsTheStageDancer) {
    CharaSelectS* panel = OpenCells();
    ASSERT_NE(menu->charaPlayer, nullptr);
    const std::string before = menu->charaPlayer->name;
    ASSERT_TRUE(Cell(panel, 2)->GetBtn()->Press());
    EXPECT_EQ(Global().charaID, 2);
    EXPECT_TRUE(Global().isProgress);
    // Both labels change while the call is still running, not when it succeeds.
    EXPECT_EQ(Label(panel, 0), "Select");
    EXPECT_EQ(Label(panel, 2), "Selected");
    StepUntil([&] { return !Global().isProgress; });
    EXPECT_FALSE(menu->charaSelectS->ActiveSelf());
    EXPECT_EQ(Stored({"charaID"})["charaID"], "2");
    ASSERT_NE(menu->charaPlayer, nullptr);
    const std::string id = ListCharacter::Instance->DtCharacterList[2]._id;
    EXPECT_NE(menu->charaPlayer->name, before);
    EXPECT_NE(menu->charaPlayer->name.find(id), std::string::npos);
    auto* chara = menu->charaPlayer->Get<CharaS>();
    ASSERT_NE(chara, nullptr);
    // The menu's dancer carries the match behaviour, but disabled.
    EXPECT_FALSE(chara->Enabled());
}

TEST_F(CharaSelectSTest, ALockedDancerLeadsToTheShopsCharacterTab) {
    CharaSelectS* panel = OpenCells();
    // Opening the panel was a button press too, so its sound is stopped before listening for the
    // next one.
    StopClickSound();
    ASSERT_TRUE(Cell(panel, 3)->GetBtn()->Press());
    EXPECT_FALSE(menu->charaSelectS->ActiveSelf());
    EXPECT_TRUE(ClickSounded());
    EXPECT_TRUE(menu->buyS->ActiveSelf());
    EXPECT_EQ(menu->buyS->Get<BuyS>()->slideTab, 1);
    EXPECT_EQ(Global().charaID, 0);
    StepUntil([&] { return !Global().isProgress; });
    EXPECT_EQ(Stored({"charaID"}).count("charaID"), 0u);
}

TEST_F(CharaSelectSTest, ClicksWaitForARunningCall) {
    CharaSelectS* panel = OpenCells();
    Global().isProgress = true;
    // Press still returns true: the button takes the click, and its handler drops it because a
    // call is running.
    ASSERT_TRUE(Cell(panel, 2)->GetBtn()->Press());
    panel->ClickClose();
    EXPECT_EQ(Global().charaID, 0);
    EXPECT_TRUE(menu->charaSelectS->ActiveSelf());
    Global().isProgress = false;
    // Time for a store request sent by mistake to arrive before the backend is asked.
    engine.Advance(0.2);
    EXPECT_EQ(Stored({"charaID"}).count("charaID"), 0u);
}

TEST_F(CharaSelectSTest, AFailedStoreShowsTheReportAndKeepsThePanelOpen) {
    CharaSelectS* panel = OpenCells();
    // Stopped only after the menu is open, so the one call that fails is the storing of the
    // choice.
    host->Stop();
    ASSERT_TRUE(Cell(panel, 2)->GetBtn()->Press());
    StepUntil([&] { return !Global().isProgress; });
    EXPECT_NE(PopupText(), "");
    EXPECT_TRUE(menu->charaSelectS->ActiveSelf());
    // The choice is not rolled back: the failed call leaves the new id and label in place locally.
    EXPECT_EQ(Global().charaID, 2);
    EXPECT_EQ(Label(panel, 2), "Selected");
}

TEST_F(CharaSelectSTest, ADancerOwnedLaterIsUnlockedAtTheNextShowing) {
    CharaSelectS* panel = OpenCells();
    EXPECT_TRUE(Cell(panel, 3)->IsLocked());
    menu->ShowCharaSelectS(false);
    ListCharacter::Instance->DtCharacterList[3]._isOwned = true;
    // The cells are the same objects as before; showing the panel again makes them read the
    // ownership anew.
    menu->ShowCharaSelectS(true);
    EXPECT_FALSE(Cell(panel, 3)->IsLocked());
    EXPECT_EQ(Label(panel, 3), "Select");
    // Cells are never locked again.
    menu->ShowCharaSelectS(false);
    ListCharacter::Instance->DtCharacterList[3]._isOwned = false;
    menu->ShowCharaSelectS(true);
    EXPECT_FALSE(Cell(panel, 3)->IsLocked());
}

TEST_F(CharaSelectSTest, TheBackendsListUnlocksCellsByName) {
    CharaSelectS* panel = OpenCells();
    EXPECT_TRUE(Cell(panel, 1)->IsLocked());
    panel->GetListCharacter();
    EXPECT_TRUE(Global().isProgress);
    StepUntil([&] { return !Global().isProgress; });
    // A new account owns the starting dancers of the backend's catalog.
    const auto& list = ListCharacter::Instance->DtCharacterList;
    EXPECT_FALSE(Cell(panel, 0)->IsLocked()) << list[0]._Name;
    // This cell was locked by SetUp, so only the backend's answer can have opened it; cell 0 was
    // open from the start.
    EXPECT_FALSE(Cell(panel, 1)->IsLocked()) << list[1]._Name;
    EXPECT_EQ(Label(panel, 1), "Select");
}

}  // namespace
