/*
 * Drives the shop panel against a test backend and compares three views of the same event: what
 * the panel shows, what the menu's state holds and what the backend recorded. The base fixture
 * builds the panel, hooks it into the menu and signs in; a test then opens a tab, presses a button
 * or calls its handler, and steps frames until the running call is over. Request counts by path
 * show whether a call was sent, so an added call in a helper shifts the expected numbers. Two
 * derived fixtures change the server's settings so that a step after the payment is refused.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "ShopTestRig.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "menu/BuyS.h"
#include "menu/CharaShopItemS.h"
#include "menu/CoinShopItemS.h"
#include "menu/MenuS.h"
#include "online/ProgressOutbox.h"
#include "platform/InAppStoreLocal.h"
#include "platform/InAppStoreOverlay.h"
#include "tests/support/FailingForwarder.h"

namespace bs::shoptest {
namespace {

class ShopPanel : public ShopRig {
protected:
    void SetUp() override {
        ShopRig::SetUp();
        // An ASSERT that fails in the base SetUp leaves only that function. Without this check the
        // panel would be built on a rig that is not complete.
        if (HasFatalFailure()) return;
        Node* panel = BuyS::BuildPanel(engine, engine.Root());
        buy = panel->Get<BuyS>();
        ASSERT_NE(buy, nullptr);
        menu->buyS = panel;
        // The tab number given to ShowBuyS reaches the panel through this hook: 0 is the coin
        // page, 1 the characters. The lambda holds the fixture, so the menu may call it only while
        // the fixture lives.
        menu->buySlide = [this](int tab) { buy->SetSlide(tab); };
        // The main menu's coin counter, which the shop asks the menu to refresh.
        Node* main = engine.CreateNode("MenuS");
        menuS = main->AddBehaviour<MenuS>();
        menuS->coinT = main->CreateChild("Coins")->AddBehaviour<Text>();
        menu->menuS = menuS;
        // One frame runs with the whole menu wired up before the sign-in starts.
        Frame();
        SignIn();
    }
    // The offers now listed (the ones of an earlier load are gone after a frame).
    std::vector<CharaShopItemS*> Offers() const {
        std::vector<CharaShopItemS*> out;
        for (size_t i = 0; i < buy->rectContCharaShop->ChildCount(); ++i) {
            Node* n = buy->rectContCharaShop->Child(i);
            // Dropping destroyed rows keeps the index of a result equal to the place in the
            // current list, which the tests rely on when they ask for at(0) or at(1).
            if (!n->IsDestroyed()) out.push_back(n->Get<CharaShopItemS>());
        }
        return out;
    }
    // Opens the shop on the character tab and waits out the load of the store. The sounds are
    // stopped last, so that a later SfxPlaying check hears only what the test itself set off.
    void OpenDancers() {
        menu->ShowBuyS(true, 1);
        AwaitIdle();
        StopSfx();
    }
    bool Shown() const { return buy->node->ActiveSelf(); }
    // What the counter shows once its roll (half a second) is over.
    std::string CounterAfterRoll() {
        for (int i = 0; i < 40; ++i) Frame();
        return menuS->coinT->text;
    }

    BuyS* buy = nullptr;
    MenuS* menuS = nullptr;
};

TEST_F(ShopPanel, TheCharacterPageListsTheStoreWithPricesAndBuyButtons) {
    OpenDancers();
    EXPECT_TRUE(Shown());
    EXPECT_TRUE(buy->rectCont->Child(1)->ActiveSelf());
    EXPECT_FALSE(buy->rectCont->Child(0)->ActiveSelf());
    auto offers = Offers();
    ASSERT_EQ(offers.size(), 4u);
    // The order counts as well as the prices: other tests reach kiko at index 0, jaz at 1 and rex
    // at 2.
    const std::vector<std::pair<std::string, int>> expected = {
        {"kiko", 100}, {"jaz", 500}, {"rex", 800}, {"luna", 1200}};
    for (size_t i = 0; i < offers.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(offers[i]->GetID(), expected[i].first);
        EXPECT_EQ(offers[i]->GetPrice(), expected[i].second);
        EXPECT_EQ(offers[i]->nameT->text, *catalog->GetNameByID(expected[i].first));
        EXPECT_EQ(offers[i]->img->picture, catalog->GetSpriteByID(expected[i].first));
        EXPECT_TRUE(offers[i]->priceCont->ActiveSelf());
        EXPECT_EQ(offers[i]->priceCont->Child(0)->Get<Text>()->text, std::to_string(expected[i].second));
        EXPECT_TRUE(offers[i]->GetBtn()->node->ActiveSelf());
        // Exactly one listener, since a second one would handle the same press twice.
        EXPECT_EQ(offers[i]->GetBtn()->ListenerCount(), 1u);
    }
    MaybeShoot("shop-dancers");
}

TEST_F(ShopPanel, BuyingADancerSpendsTheReportedPriceOwnsItAndStoresTheOwnedListOnce) {
    // Kiko costs 100, so 150 - 100 = 50 is expected in the question, in the menu's total, at the
    // backend and on the counter. Giving the coins is itself one call to the execute path, which
    // the count further down includes.
    GiveCoins(150);
    OpenDancers();
    ASSERT_EQ(Offers().at(0)->GetID(), "kiko");
    ASSERT_TRUE(Offers().at(0)->GetBtn()->Press());
    EXPECT_TRUE(SfxPlaying(SoundS::sfxButton));
    // One question first, with the price and what is left after it; nothing is sent yet.
    ASSERT_TRUE(buy->IsAsking());
    EXPECT_EQ(buy->confirmT->text, "Kiko for 100 coins?\nYour balance after: 50");
    EXPECT_FALSE(var->isProgress);
    // A frame passes before the count, so that a purchase sent without waiting for the answer has
    // a chance to show up.
    Frame();
    EXPECT_EQ(Requests("/v1/store/purchase"), 0);
    ASSERT_TRUE(buy->confirmYesBtn->Press());
    EXPECT_FALSE(buy->IsAsking());
    EXPECT_TRUE(var->isProgress);
    // The list is rebuilt at the end of the chain; the owned list is written beside it.
    ASSERT_TRUE(StepUntil([&] { return !var->isProgress && Requests("/v1/player/data") == 1; }));
    Frame();
    EXPECT_EQ(InfoText(), "");
    EXPECT_EQ(var->totCoin, 50);
    EXPECT_EQ(BackendCoins(), 50);
    EXPECT_EQ(CounterAfterRoll(), "50");
    EXPECT_TRUE(catalog->GetDataCharacterByID("kiko")->_isOwned);
    auto offers = Offers();
    ASSERT_EQ(offers.size(), 4u);
    EXPECT_EQ(offers[0]->GetID(), "kiko");
    EXPECT_FALSE(offers[0]->priceCont->ActiveSelf());
    EXPECT_FALSE(offers[0]->GetBtn()->node->ActiveSelf());
    EXPECT_TRUE(offers[0]->ownedMark->ActiveSelf());
    // One load for the opening and one for the rebuild after the purchase.
    EXPECT_EQ(Requests("/v1/store/items"), 2);
    EXPECT_EQ(Requests("/v1/store/purchase"), 1);
    EXPECT_EQ(Requests("/v1/characters/grant"), 1);
    EXPECT_EQ(Requests("/v1/functions/execute"), 2);  // the test's addCoin, then the revoke
    // The backend's copy must equal the catalog's own text, character for character.
    EXPECT_EQ(StoredData("ListOwnedChara"), catalog->GetListOwned());
    EXPECT_NE(catalog->GetListOwned().find(R"({"id":"kiko", "isOwned":"1"})"), std::string::npos);
    // The backend granted it: the dancer is the player's, the bought item is gone.
    auto list = Await<ListCharacters>([&](auto s, auto f) { client->ListCharacters(s, f); });
    ASSERT_TRUE(list);
    bool granted = false;
    for (auto& c : list->characters) granted |= c.characterId == "kiko";
    EXPECT_TRUE(granted);
    // Counted again after another round trip to the backend, which gives a second write of the
    // owned list time to be noticed.
    EXPECT_EQ(Requests("/v1/player/data"), 1);
    MaybeShoot("shop-dancers-bought");
}

// Paid for, but the grant cannot get through: the player is told it is saved, the dancer stays
// locked until the backend grants it, and then it is theirs, paid once.
TEST_F(ShopPanel, ADancerPaidForWhileTheGrantCannotGetThroughUnlocksOnceTheBackendAnswers) {
    GiveCoins(150);
    // The forwarder takes the client's present address as its target, and only then is the client
    // pointed at the forwarder.
    test::FailingForwarder forwarder(client->BaseUrl());
    client->SetBaseUrl(forwarder.Url());
    // Only the grant is held back. The purchase still passes, so the coins are really spent while
    // the backend has counted no grant.
    forwarder.Fail("characterName", test::FailingForwarder::Answer::Unavailable);
    OpenDancers();
    ASSERT_TRUE(Offers().at(0)->GetBtn()->Press());
    ASSERT_TRUE(buy->confirmYesBtn->Press());
    AwaitIdle();
    EXPECT_NE(InfoText().find("paid for and saved on this device"), std::string::npos) << InfoText();
    EXPECT_EQ(var->totCoin, 50);
    EXPECT_EQ(BackendCoins(), 50);
    EXPECT_FALSE(catalog->GetDataCharacterByID("kiko")->_isOwned) << "not before the backend granted it";
    EXPECT_EQ(Requests("/v1/characters/grant"), 0);
    info->Clickback();

    forwarder.Heal();
    auto& outbox = ProgressOutbox::Of(engine);
    // Nothing is pressed again: once the way is open the outbox delivers the grant by itself. Its
    // waiting entries are looked up by player id.
    ASSERT_TRUE(StepUntil([&] { return outbox.Pending(client->PlayerId()).empty(); }));
    AwaitIdle();
    EXPECT_TRUE(catalog->GetDataCharacterByID("kiko")->_isOwned);
    EXPECT_EQ(Requests("/v1/characters/grant"), 1);
    // Still one purchase: the later delivery repeats the grant and not the payment, so the balance
    // stays at 50.
    EXPECT_EQ(Requests("/v1/store/purchase"), 1);
    EXPECT_EQ(BackendCoins(), 50);
    EXPECT_EQ(StoredData("ListOwnedChara"), catalog->GetListOwned());
    // The list open meanwhile shows it owned.
    ASSERT_TRUE(StepUntil([&] { return !Offers().empty() && Offers()[0]->ownedMark->ActiveSelf(); }));
    EXPECT_EQ(InfoText(), "");
}

// Each coin pack shows its own picture: a pile that grows with the coins it holds.
TEST_F(ShopPanel, EveryCoinPackShowsAPileThatGrowsWithThePack) {
    Node* page = buy->rectCont->Child(0);
    // Starting from zero makes the first pack hold at least one coin and show at least one in its
    // pile. The comparisons are strict, so packs must be listed from small to large and two
    // neighbours with equal piles fail.
    int previousCoins = 0, previousPile = 0;
    ASSERT_GE(page->ChildCount(), 2u);
    for (size_t i = 0; i < page->ChildCount(); ++i) {
        auto* pack = page->Child(i)->Get<CoinShopItemS>();
        ASSERT_NE(pack, nullptr);
        Node* pile = page->Child(i)->Find("Pile");
        ASSERT_NE(pile, nullptr);
        const int coins = static_cast<int>(pile->ChildCount());
        EXPECT_EQ(coins, CoinShopItemS::PileSize(pack->coins));
        EXPECT_GT(pack->coins, previousCoins);
        EXPECT_GT(coins, previousPile) << pack->productId;
        previousCoins = pack->coins;
        previousPile = coins;
    }
}

TEST_F(ShopPanel, TooFewCoinsPlaysTheRefusalAndSendsNothing) {
    GiveCoins(90);
    OpenDancers();
    ASSERT_EQ(Offers().at(0)->GetPrice(), 100);
    // The handler is called directly, so its own check of the balance is tested: 90 coins against
    // a price of 100.
    buy->ClickCharaItemBuy(0);
    EXPECT_TRUE(SfxPlaying(SoundS::sfxRefuse));
    EXPECT_FALSE(SfxPlaying(SoundS::sfxButton));
    EXPECT_FALSE(var->isProgress);
    // The frames give a request sent by mistake time to reach the backend before it is counted.
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(Requests("/v1/store/purchase"), 0);
    EXPECT_EQ(Requests("/v1/store/purchase", 409), 0);
    EXPECT_EQ(InfoText(), "");
    EXPECT_EQ(var->totCoin, 90);
    EXPECT_FALSE(catalog->GetDataCharacterByID("kiko")->_isOwned);
}

TEST_F(ShopPanel, AnOfferThePlayerCannotPayForIsDimmedWithTheShortfallAndCancelBuysNothing) {
    GiveCoins(150);
    OpenDancers();
    Frame();
    auto offers = Offers();
    ASSERT_EQ(offers.size(), 4u);
    // Kiko costs 100: bright; Jaz 500: dimmed, 350 short.
    EXPECT_TRUE(offers[0]->IsShownAffordable());
    EXPECT_EQ(offers[0]->BuyCaption(), "BUY");
    EXPECT_FALSE(offers[1]->IsShownAffordable());
    EXPECT_EQ(offers[1]->BuyCaption(), "NEED 350 MORE");
    EXPECT_NE(offers[0]->GetBtn()->node->Get<Image>()->color, offers[1]->GetBtn()->node->Get<Image>()->color);
    // More coins arrive: the button follows the balance.
    var->totCoin = 500;
    // The button takes up a new balance as frames run, so one must pass between changing the total
    // and reading the caption.
    Frame();
    EXPECT_TRUE(offers[1]->IsShownAffordable());
    EXPECT_EQ(offers[1]->BuyCaption(), "BUY");
    var->totCoin = 150;
    Frame();

    // The question, answered no: nothing is bought, and it is asked again next time.
    ASSERT_TRUE(offers[0]->GetBtn()->Press());
    ASSERT_TRUE(buy->IsAsking());
    Frame();
    ASSERT_TRUE(buy->confirmNoBtn->Press());
    EXPECT_FALSE(buy->IsAsking());
    for (int i = 0; i < 20; ++i) Frame();
    // Counted after twenty frames, so that a purchase started by the "no" button would have had
    // time to arrive.
    EXPECT_EQ(Requests("/v1/store/purchase"), 0);
    EXPECT_FALSE(catalog->GetDataCharacterByID("kiko")->_isOwned);
    // The shop closed while asking opens without the question.
    ASSERT_TRUE(offers[0]->GetBtn()->Press());
    ASSERT_TRUE(buy->IsAsking());
    menu->ShowBuyS(false, 0);
    menu->ShowBuyS(true, 1);
    EXPECT_FALSE(buy->IsAsking());
}

TEST_F(ShopPanel, ABackendRefusalShowsItsReportAndLeavesTheDancerLocked) {
    // The menu believes in coins the backend does not have: the backend's refusal decides.
    var->totCoin = 1000;
    OpenDancers();
    // Jaz costs 500. The menu's 1000 lets the click through to the question, while the backend's
    // balance is 0, so the refusal can come only from there.
    buy->ClickCharaItemBuy(1);
    buy->ConfirmPurchase();
    AwaitIdle();
    // The backend's own sentence, in the game's words; its code stays in the log.
    EXPECT_EQ(InfoText(), "You have 0 CO but this costs 500 CO.");
    // The refusal takes nothing from the menu's total, but does not correct it to the backend's 0
    // either.
    EXPECT_EQ(var->totCoin, 1000);
    EXPECT_FALSE(catalog->GetDataCharacterByID("jaz")->_isOwned);
    EXPECT_EQ(Requests("/v1/characters/grant"), 0);
    EXPECT_EQ(Requests("/v1/player/data"), 0);
}

TEST_F(ShopPanel, AnOwnedDancerIsListedWithoutPriceOrBuyButton) {
    // Set before the shop opens, because the rows are built from the ownership known when the list
    // loads.
    catalog->GetDataCharacterByID("rex")->_isOwned = true;
    OpenDancers();
    auto offers = Offers();
    ASSERT_EQ(offers.size(), 4u);
    EXPECT_EQ(offers[2]->GetID(), "rex");
    // An owned row reports 0 and not the store's 800, so its price cannot be used to learn what
    // the dancer costs.
    EXPECT_EQ(offers[2]->GetPrice(), 0);
    EXPECT_FALSE(offers[2]->priceCont->ActiveSelf());
    EXPECT_FALSE(offers[2]->GetBtn()->node->ActiveSelf());
    EXPECT_EQ(offers[2]->GetBtn()->ListenerCount(), 0u);
    EXPECT_TRUE(offers[1]->GetBtn()->node->ActiveSelf());
}

// Notes, as its offer goes, how many listeners the offer's buy button still has.
struct ListenerProbe : Behaviour {
    Button* btn = nullptr;
    int* listenersAtEnd = nullptr;
    // Reads the button while the offer is being destroyed, so the button has to be alive at this
    // point. The count goes to a place outside the node, because the probe goes with it.
    void OnDestroy() override { *listenersAtEnd = static_cast<int>(btn->ListenerCount()); }
};

TEST_F(ShopPanel, EveryOpeningOfTheCharacterTabLoadsTheStoreAndReplacesTheList) {
    OpenDancers();
    auto first = Offers();
    ASSERT_EQ(first.size(), 4u);
    // The -1 marks a probe that never ran, so a row that was not destroyed fails the check for 0
    // too. The vector gets its full size here because the probes keep pointers to its elements,
    // which growing it would break.
    std::vector<int> listenersAtEnd(first.size(), -1);
    for (size_t i = 0; i < first.size(); ++i) {
        auto* probe = first[i]->node->AddBehaviour<ListenerProbe>();
        probe->btn = first[i]->GetBtn();
        probe->listenersAtEnd = &listenersAtEnd[i];
    }
    buy->ClickTabBuyCoin();
    EXPECT_TRUE(buy->rectCont->Child(0)->ActiveSelf());
    EXPECT_FALSE(buy->rectCont->Child(1)->ActiveSelf());
    buy->ClickTabBuyChara();
    AwaitIdle();
    for (size_t i = 0; i < first.size(); ++i) EXPECT_EQ(listenersAtEnd[i], 0) << i;
    EXPECT_EQ(Offers().size(), 4u);
    // The raw child count, unlike Offers(), includes destroyed rows that still hang in the list.
    // Four here means the old ones have really left.
    EXPECT_EQ(buy->rectContCharaShop->ChildCount(), 4u);
    for (auto* offer : Offers()) EXPECT_EQ(offer->GetBtn()->ListenerCount(), 1u);
    EXPECT_EQ(Requests("/v1/store/items"), 2);
}

TEST_F(ShopPanel, TabsAndBuyButtonsWaitForARunningCallButCloseDoesNot) {
    GiveCoins(1000);
    OpenDancers();
    // The flag is raised by hand and no call runs behind it, so it stays up until the test lowers
    // it.
    var->isProgress = true;
    buy->ClickTabBuyCoin();
    EXPECT_EQ(buy->slideTab, 1);
    EXPECT_FALSE(SfxPlaying(SoundS::sfxButton));
    buy->ClickCharaItemBuy(0);
    // Silence shows that the click was dropped before the button sound, and so before a question
    // or a request.
    EXPECT_FALSE(SfxPlaying(SoundS::sfxButton));
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(Requests("/v1/store/purchase"), 0);
    buy->ClickClose();
    EXPECT_TRUE(SfxPlaying(SoundS::sfxButton));
    EXPECT_FALSE(Shown());
    // It opens again on the tab the menu asks for.
    var->isProgress = false;
    menu->ShowBuyS(true, 0);
    EXPECT_TRUE(buy->rectCont->Child(0)->ActiveSelf());
}

TEST_F(ShopPanel, ACompletedCoinPackIsCreditedAfterAddCoinAndClosesTheShop) {
    menu->ShowBuyS(true, 0);
    Frame();
    // The cast to a reference throws std::bad_cast if the engine has another kind of store, which
    // ends the test here.
    auto& store = dynamic_cast<InAppStoreLocal&>(InAppStore::Of(engine));
    ASSERT_FALSE(store.Packs().empty());
    const CoinPack pack = store.Packs().front();
    buy->ClickBuyCoinPack(pack.productId);
    EXPECT_TRUE(SfxPlaying(SoundS::sfxButton));
    ASSERT_NE(store.Showing(), nullptr);
    for (int i = 0; i < 10; ++i) Frame();
    EXPECT_EQ(var->totCoin, 0);
    store.Showing()->confirmBtn->Press();
    EXPECT_TRUE(var->isProgress);
    // The amount waits in valTemp while AddCoin runs. The total follows only when the backend has
    // answered, so a failed call has nothing to take back.
    EXPECT_EQ(buy->valTemp, pack.coins);
    EXPECT_EQ(var->totCoin, 0);
    AwaitIdle();
    EXPECT_EQ(var->totCoin, pack.coins);
    EXPECT_EQ(BackendCoins(), pack.coins);
    EXPECT_EQ(CounterAfterRoll(), std::to_string(pack.coins));
    EXPECT_FALSE(Shown());
    EXPECT_EQ(InfoText(), "");
}

TEST_F(ShopPanel, ACancelledCoinPackAddsNothing) {
    menu->ShowBuyS(true, 0);
    Frame();
    auto& store = dynamic_cast<InAppStoreLocal&>(InAppStore::Of(engine));
    buy->ClickBuyCoinPack(store.Packs().front().productId);
    ASSERT_NE(store.Showing(), nullptr);
    store.Showing()->cancelBtn->Press();
    for (int i = 0; i < 20; ++i) Frame();
    EXPECT_EQ(store.Showing(), nullptr);
    EXPECT_FALSE(var->isProgress);
    // This test gives itself no coins, so the expected count is 0 and a single AddCoin would show.
    EXPECT_EQ(Requests("/v1/functions/execute"), 0);
    EXPECT_EQ(var->totCoin, 0);
    EXPECT_TRUE(Shown());
    MaybeShoot("shop-coins");
}

class ShopWithLowCoinCap : public ShopPanel {
protected:
    // With a cap of 100, the 500 coins credited by the test below are refused by the backend
    // itself.
    void ConfigureServer(ServerSettings& s) override { s.addCoinCap = 100; }
};

TEST_F(ShopWithLowCoinCap, AFailedAddCoinShowsTheReportAndAddsNoCoins) {
    menu->ShowBuyS(true, 0);
    Frame();
    // Enters the chain where the store has already reported success, so no store window is
    // involved.
    buy->OnSuccessBuyCoin(500);
    AwaitIdle();
    EXPECT_EQ(InfoText(), "AddCoin adds at most 100 coins per call, not 500.");
    EXPECT_EQ(var->totCoin, 0);
    EXPECT_EQ(BackendCoins(), 0);
    // A credited pack closes the shop; after a failure it stays open.
    EXPECT_TRUE(Shown());
}

}  // namespace
}  // namespace bs::shoptest

namespace bs::shoptest {
namespace {

// The backend's catalog names the dancer otherwise than the game's, so its grant is refused
// after the purchase went through.
class ShopWithOtherDancerName : public ShopPanel {
protected:
    void ConfigureServer(ServerSettings& s) override {
        const auto file = std::filesystem::path(s.contentDir) / "characters.json";
        std::ifstream in(file);
        // The whole file is read before it is opened for writing, which empties it. The extra
        // parentheses around the first iterator keep the line from being parsed as a function
        // declaration.
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::string from = R"("name":"Jaz")";
        // The text has to match exactly, without a space after the colon. If it is not found,
        // replace throws std::out_of_range and the server is not set up with an unchanged catalog.
        text.replace(text.find(from), from.size(), R"("name":"Jazz")");
        // The temporary stream is closed at the end of this statement, so the file is complete
        // when the function returns.
        std::ofstream(file) << text;
    }
};

TEST_F(ShopWithOtherDancerName, AFailedGrantLeavesTheCoinsSpentAndTheDancerLocked) {
    GiveCoins(600);
    OpenDancers();
    ASSERT_EQ(Offers().at(1)->GetID(), "jaz");
    buy->ClickCharaItemBuy(1);
    buy->ConfirmPurchase();
    AwaitIdle();
    EXPECT_EQ(InfoText(), "The character \"jaz\" is called \"Jazz\", not \"Jaz\".");
    // The payment stands although the grant failed: 600 - 500 = 100, in the menu and at the
    // backend alike.
    EXPECT_EQ(var->totCoin, 100);
    EXPECT_EQ(BackendCoins(), 100);
    EXPECT_FALSE(catalog->GetDataCharacterByID("jaz")->_isOwned);
    EXPECT_EQ(Requests("/v1/functions/execute"), 1);  // the test's addCoin only: no revoke
    EXPECT_EQ(Requests("/v1/player/data"), 0);
    // Only the load at the opening: the chain stops at the refused grant and never reaches the
    // rebuild of the list.
    EXPECT_EQ(Requests("/v1/store/items"), 1);
}

}  // namespace
}  // namespace bs::shoptest
