#include <gtest/gtest.h>

#include "ShopTestRig.h"
#include "engine/ui/Button.h"
#include "menu/FreeCoinVideoAdS.h"
#include "menu/MenuS.h"
#include "online/ProgressOutbox.h"
#include "platform/AdvertLocal.h"
#include "platform/AdvertOverlay.h"

namespace bs::shoptest {
namespace {

class FreeCoinDialog : public ShopRig {
protected:
    void SetUp() override {
        ShopRig::SetUp();
        // A fatal failure in the base SetUp returns only from that function; without this check
        // the lines below would run on a half-built rig.
        if (HasFatalFailure()) return;
        advert = engine.AddSystem<AdvertLocal>(engine, AdvertLocal::Options{1, 1, 2, true});
        // The main menu's coin counter and free-coin button, the parts the reward reaches.
        Node* main = engine.CreateNode("MenuS");
        menuS = main->AddBehaviour<MenuS>();
        menuS->coinT = main->CreateChild("Coins")->AddBehaviour<Text>();
        menuS->freeCoinBtn = main->CreateChild("FreeCoin")->AddBehaviour<Button>();
        menu->menuS = menuS;
        Node* panel = FreeCoinVideoAdS::BuildPanel(engine, engine.Root());
        freeCoin = panel->Get<FreeCoinVideoAdS>();
        ASSERT_NE(freeCoin, nullptr);
        menu->freeCoinVideoAdS = panel;
        menu->ShowFreeCoinS(true);
        Frame();
        SignIn();
        GiveCoins(120);
        menu->DisplayCoin();
        // Frames enough for the counter to finish its roll, so that no test starts while the
        // number is still moving.
        for (int i = 0; i < 40; ++i) Frame();
        ASSERT_EQ(menuS->coinT->text, "120");
        StopSfx();
    }
    // Plays the rewarded video to its end.
    void WatchToTheEnd() {
        // Without this check a video that never started would pass the wait below at once, with
        // nothing watched.
        ASSERT_NE(advert->Showing(), nullptr);
        ASSERT_TRUE(StepUntil([&] { return advert->Showing() == nullptr; }));
    }
    bool Shown() const { return freeCoin->node->ActiveSelf(); }

    AdvertLocal* advert = nullptr;
    MenuS* menuS = nullptr;
    FreeCoinVideoAdS* freeCoin = nullptr;
};

TEST_F(FreeCoinDialog, AWatchedVideoCreditsOneHundredCoinsAndClosesTheDialog) {
    // The first round goes from 120 to 220 coins and the second from 220 to 320, so the credit is
    // shown not to depend on a further video being ready.
    for (bool readyAfter : {true, false}) {
        SCOPED_TRACE(readyAfter);
        menu->ShowFreeCoinS(true);
        const int before = var->totCoin;
        ASSERT_TRUE(freeCoin->yesBtn->Press());
        // Changed only after the press, because Yes is ignored when no video is ready.
        advert->MutableOptions().rewardedReady = readyAfter;
        EXPECT_EQ(var->totCoin, before);
        WatchToTheEnd();
        // The end of the video credits nothing by itself; the game stays busy until the backend
        // has answered.
        EXPECT_TRUE(var->isProgress);
        AwaitIdle();
        EXPECT_EQ(var->totCoin, before + 100);
        EXPECT_EQ(BackendCoins(), before + 100);
        EXPECT_FALSE(Shown());
        EXPECT_TRUE(SfxPlaying(SoundS::sfxButton));
        EXPECT_EQ(InfoText(), "");
        // The menu's counter rolls to the new total; the button follows the advert's readiness.
        for (int i = 0; i < 40; ++i) Frame();
        EXPECT_EQ(menuS->coinT->text, std::to_string(before + 100));
        EXPECT_EQ(menuS->freeCoinBtn->node->ActiveSelf(), readyAfter);
        advert->MutableOptions().rewardedReady = true;
        StopSfx();
    }
}

// The reward shows itself as it arrives: "+100" rises from the counter and then goes.
TEST_F(FreeCoinDialog, TheRewardFloatsUpAsPlusOneHundredFromTheCounter) {
    Node* gain = menuS->coinT->node->Parent()->CreateChild("Gain");
    menuS->coinGainT = gain->AddBehaviour<Text>();
    menuS->coinGainFrom = {0, 0};
    gain->SetActive(false);
    ASSERT_TRUE(freeCoin->yesBtn->Press());
    WatchToTheEnd();
    EXPECT_FALSE(gain->ActiveSelf());  // not before the backend has credited the coins
    AwaitIdle();
    ASSERT_TRUE(gain->ActiveSelf());
    EXPECT_EQ(menuS->coinGainT->text, "+100");
    // Half the span catches the label midway, where a rise from 0 makes y negative. The full span
    // added next brings it to one and a half, past the end.
    engine.Advance(MenuS::coinGainSeconds / 2);
    EXPECT_LT(gain->anchoredPosition.y, 0);  // rising
    engine.Advance(MenuS::coinGainSeconds);
    EXPECT_FALSE(gain->ActiveSelf());
}

TEST_F(FreeCoinDialog, AVideoClosedEarlyFailsWithTheFixedTextAndCloses) {
    freeCoin->ClickYes();
    ASSERT_NE(advert->Showing(), nullptr);
    advert->Showing()->ClickClose();
    // No frame runs between the close and these checks, so the failure has to take effect within
    // ClickClose itself.
    EXPECT_EQ(InfoText(), "Failed To Watch Rewarded Ads");
    EXPECT_FALSE(Shown());
    EXPECT_FALSE(var->isProgress);
    // Leaves time for a stray request to go out before the count is read.
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(Requests("/v1/functions/execute"), 1);  // only the test's own addCoin
    EXPECT_EQ(var->totCoin, 120);
}

TEST_F(FreeCoinDialog, YesIsIgnoredWithNoVideoReadyOrWhileBusy) {
    // The two refusals are tried apart, first no video while idle and then a ready video while
    // busy, so each condition has to hold alone.
    advert->MutableOptions().rewardedReady = false;
    freeCoin->ClickYes();
    EXPECT_EQ(advert->Showing(), nullptr);
    advert->MutableOptions().rewardedReady = true;
    var->isProgress = true;
    freeCoin->ClickYes();
    EXPECT_EQ(advert->Showing(), nullptr);
    EXPECT_TRUE(Shown());
    EXPECT_EQ(InfoText(), "");
    EXPECT_FALSE(SfxPlaying(SoundS::sfxButton));
    MaybeShoot("free-coins");
}

TEST_F(FreeCoinDialog, NoDuringTheCallDoesNothingAndAfterItCloses) {
    freeCoin->ClickYes();
    WatchToTheEnd();
    ASSERT_TRUE(var->isProgress);
    // The button does take the press; it is the handler that leaves the dialog open while the call
    // runs.
    ASSERT_TRUE(freeCoin->noBtn->Press());
    EXPECT_TRUE(Shown());
    AwaitIdle();
    EXPECT_FALSE(Shown());
    menu->ShowFreeCoinS(true);
    StopSfx();
    freeCoin->noBtn->Press();
    EXPECT_FALSE(Shown());
    EXPECT_TRUE(SfxPlaying(SoundS::sfxButton));
}

// The video was watched while the backend is away: the coins are the player's at once, kept on
// the device, and credited once when the backend answers again.
TEST_F(FreeCoinDialog, CoinsOfAVideoWatchedWhileTheBackendIsAwayArriveOnceLater) {
    const std::string backendUrl = client->BaseUrl();
    client->SetBaseUrl("http://127.0.0.1:9");  // nothing listens there
    ASSERT_TRUE(freeCoin->yesBtn->Press());
    WatchToTheEnd();
    AwaitIdle();
    EXPECT_EQ(var->totCoin, 220);
    EXPECT_FALSE(Shown());
    EXPECT_EQ(InfoText(), "");
    auto& outbox = ProgressOutbox::Of(engine);
    EXPECT_EQ(outbox.OwedTo(client->PlayerId()).coins, 100);

    client->SetBaseUrl(backendUrl);
    ASSERT_TRUE(StepUntil([&] { return outbox.Pending(client->PlayerId()).empty(); }));
    EXPECT_EQ(BackendCoins(), 220);
    EXPECT_EQ(var->totCoin, 220);
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(menuS->coinT->text, "220");
}

class FreeCoinWithLowCap : public FreeCoinDialog {
protected:
    // The cap lies between the 120 coins of the setup, which must pass, and the 200 of the test,
    // which must not.
    void ConfigureServer(ServerSettings& s) override { s.addCoinCap = 150; }
};

TEST_F(FreeCoinWithLowCap, AFailedAddCoinShowsTheReportAndKeepsTheDialogOpen) {
    // A reward larger than one addCoin may add: the backend refuses it.
    freeCoin->freeCoinVal = 200;
    freeCoin->ClickYes();
    WatchToTheEnd();
    AwaitIdle();
    EXPECT_EQ(InfoText(), "AddCoin adds at most 150 coins per call, not 200.");
    EXPECT_TRUE(Shown());
    EXPECT_EQ(var->totCoin, 120);
    EXPECT_EQ(BackendCoins(), 120);
    for (int i = 0; i < 40; ++i) Frame();
    EXPECT_EQ(menuS->coinT->text, "120");
}

// Shown while the backend was away, then refused when it answered: the coins are taken back and
// the player is told.
TEST_F(FreeCoinWithLowCap, CoinsShownWhileAwayAndThenRefusedAreTakenBack) {
    const std::string backendUrl = client->BaseUrl();
    client->SetBaseUrl("http://127.0.0.1:9");
    freeCoin->freeCoinVal = 200;
    freeCoin->ClickYes();
    WatchToTheEnd();
    AwaitIdle();
    EXPECT_EQ(var->totCoin, 320);
    EXPECT_FALSE(Shown());
    client->SetBaseUrl(backendUrl);
    ASSERT_TRUE(StepUntil([&] { return !InfoText().empty(); }));
    EXPECT_EQ(InfoText(), "AddCoin adds at most 150 coins per call, not 200.");
    EXPECT_EQ(var->totCoin, 120);
    EXPECT_EQ(BackendCoins(), 120);
    EXPECT_TRUE(ProgressOutbox::Of(engine).Pending(client->PlayerId()).empty());
}

}  // namespace
}  // namespace bs::shoptest
