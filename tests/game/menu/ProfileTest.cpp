#include <gtest/gtest.h>

#include "MenuRig.h"
#include "engine/core/Texture.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "menu/ProfileS.h"
#include "menu/RankItemS.h"
#include "menu/RankS.h"
#include "protocol/StandInName.h"
#include "startup/InputNameUserS.h"

namespace bs::menutest {

namespace {
// Stands for the player's backend id, so a label can be searched for it.
constexpr const char* rawId = "B3693399D008F227";
}

class ProfileTest : public MenuRig {
protected:
    InputNameUserS* Dialog() const { return menu->inputNameUserS->Get<InputNameUserS>(); }
    ProfileS* Card() const { return menu->profileS->Get<ProfileS>(); }
    // Returns without a step if the flag is already clear, so it belongs right after a press that
    // raises it.
    void AwaitAnswer() {
        StepUntil([&] { return !Global().isProgress; });
    }
};

TEST_F(ProfileTest, AReturningPlayerWithoutANameIsAskedAtEveryStartAndLaterKeepsAStandIn) {
    Global().isNewPlayer = 0;
    Global().userName = "";
    Global().backendID = rawId;
    // The second start shows that choosing later is not remembered: the dialog must open again.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        OpenMenu();
        ASSERT_TRUE(menu->inputNameUserS->ActiveSelf());
        EXPECT_EQ(Dialog()->titleT->text, "CHOOSE YOUR NAME");
        EXPECT_EQ(main->nameT->text, StandInName::For(rawId));
        ASSERT_TRUE(Dialog()->laterBtn->Press());
        engine.Step(1.0 / 60);
        EXPECT_FALSE(menu->inputNameUserS->ActiveSelf());
        EXPECT_EQ(main->nameT->text, StandInName::For(rawId));
        EXPECT_EQ(main->nameT->text.find(rawId), std::string::npos);
    }
    // The profile card says the same, with the generated picture the menu shows.
    ASSERT_TRUE(main->profileBtn->Press());
    engine.Step(1.0 / 60);
    ASSERT_TRUE(menu->profileS->ActiveSelf());
    EXPECT_EQ(Card()->nameT->text, StandInName::For(rawId));
    EXPECT_TRUE(Card()->hintT->node->ActiveSelf());
    ASSERT_NE(Card()->pictImg->picture, nullptr);
    // Compares the pixels and not the pointers, so the card may hold a texture of its own.
    EXPECT_EQ(Card()->pictImg->picture->pixels, main->pict->picture->pixels);
}

TEST_F(ProfileTest, TheProfileCardRenamesWithTheBackendsRules) {
    Global().EloRank = 42;
    OpenMenu();
    ASSERT_FALSE(menu->inputNameUserS->ActiveSelf());
    ASSERT_TRUE(main->profileBtn->Press());
    engine.Step(1.0 / 60);
    EXPECT_EQ(Card()->nameT->text, "Tester");
    EXPECT_EQ(Card()->levelT->text, "Lv.4");
    EXPECT_EQ(Card()->ratingT->text, "Rating 42");
    EXPECT_FALSE(Card()->hintT->node->ActiveSelf());

    ASSERT_TRUE(Card()->renameBtn->Press());
    engine.Step(1.0 / 60);
    ASSERT_TRUE(menu->inputNameUserS->ActiveSelf());
    EXPECT_EQ(Dialog()->titleT->text, "CHANGE YOUR NAME");
    EXPECT_EQ(Dialog()->inputNameT->GetText(), "Tester");

    // Refused by the backend: the reason under the field, the old name kept.
    Dialog()->inputNameT->SetText("ab");
    // Two characters, one below the minimum that the message names. The dialog stays open, so the
    // next attempt can use the same field.
    ASSERT_TRUE(Dialog()->confirmBtn->Press());
    AwaitAnswer();
    EXPECT_TRUE(Dialog()->errorT->node->ActiveSelf());
    EXPECT_NE(Dialog()->errorT->text.find("3 to 25"), std::string::npos) << Dialog()->errorT->text;
    EXPECT_EQ(Global().userName, "Tester");

    Dialog()->inputNameT->SetText("Nova Star");
    ASSERT_TRUE(Dialog()->confirmBtn->Press());
    AwaitAnswer();
    engine.Step(1.0 / 60);
    EXPECT_FALSE(menu->inputNameUserS->ActiveSelf());
    EXPECT_EQ(Global().userName, "Nova Star");
    EXPECT_EQ(main->nameT->text, "Nova Star");
    EXPECT_EQ(Card()->nameT->text, "Nova Star");
    // The dialog has closed by itself, so the back key now reaches the card beneath it.
    Back();
    EXPECT_FALSE(menu->profileS->ActiveSelf());
}

TEST_F(ProfileTest, TheLeaderboardWithTheBackendDownSaysSoAndFillsWhenItIsBack) {
    OpenMenu();
    // Somewhere nothing answers.
    client->SetBaseUrl("http://127.0.0.1:9");
    ASSERT_TRUE(main->rankBtn->Press());
    RankS* rank = menu->rankS->Get<RankS>();
    // The text is compared too, because emptyT also serves for a list with nobody in it.
    StepUntil([&] { return rank->emptyT->node->ActiveSelf() && rank->emptyT->text == RankS::failedText; });
    EXPECT_FALSE(Global().isProgress);  // closable meanwhile
    // A player with a rating, then the backend answers again: the next retry lists it.
    bool rated = false;
    client->SetBaseUrl(host->BackendUrl());
    client->ExecuteFunction(
        "updateELORank", {{"Rank", 30}}, [&](const ExecuteFunction::Answer&) { rated = true; },
        [&](const ErrorReport& e) { ADD_FAILURE() << e.Report(); });
    StepUntil([&] { return rated; });
    // Nothing is pressed here: the open panel must ask again by itself for a row to appear.
    StepUntil([&] { return rank->rectCont->ChildCount() > 0; });
    EXPECT_FALSE(rank->emptyT->node->ActiveSelf());
    auto* row = rank->rectCont->Child(0)->Get<RankItemS>();
    ASSERT_NE(row, nullptr);
    // This player has no name on the backend: listed by the stand-in.
    EXPECT_EQ(row->nameT->text.rfind("Player ", 0), 0u) << row->nameT->text;
}

}  // namespace bs::menutest
