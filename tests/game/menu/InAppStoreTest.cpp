/*
 * Checks how coin packs are read from JSON and how the local store sells them. The pack tests load
 * the shipped file and feed the parser broken texts. The fixture gives the store two packs of its
 * own and follows a purchase from the overlay it opens, through confirm or cancel, to the callback
 * that receives the coins. Frames must be stepped after a purchase ends so that its overlay is
 * gone before the next one.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Paths.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "platform/InAppStore.h"
#include "platform/InAppStoreLocal.h"
#include "platform/InAppStoreOverlay.h"

namespace bs {
namespace {

TEST(CoinPacks, TheShippedPacksAreSellableAndWithinOneAddCoin) {
    std::vector<CoinPack> packs;
    std::string error;
    ASSERT_TRUE(InAppStore::LoadPacks(Paths::DefaultContentDir() / InAppStore::packsFile, packs, error))
        << error;
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(packs.empty());
    for (const auto& p : packs) {
        SCOPED_TRACE(p.productId);
        EXPECT_FALSE(p.productId.empty());
        EXPECT_FALSE(p.price.empty());
        // The backend credits at most 10000 coins in one addCoin call.
        EXPECT_GE(p.coins, 1);
        EXPECT_LE(p.coins, 10000);
    }
}

TEST(CoinPacks, BadTextsAreRefusedNamingTheirSource) {
    // From an empty text and wrong container types to a missing productId, zero coins and coins
    // given as a string. The last text has a number after an object, so one bad entry refuses the
    // whole list.
    const std::vector<std::string> bad = {
        "",
        "[]",
        R"({"packs":{}})",
        R"({"packs":[{"coins":100,"price":"$1"}]})",
        R"({"packs":[{"productId":"a","coins":0}]})",
        R"({"packs":[{"productId":"a","coins":"100"}]})",
        R"({"packs":[{"productId":"a","coins":100},7]})",
    };
    for (const auto& text : bad) {
        SCOPED_TRACE(text);
        // Starts with a leftover pack, so the final check proves that a refused text clears the
        // output.
        std::vector<CoinPack> packs{{"old", "", 1, ""}};
        std::string error;
        EXPECT_FALSE(InAppStore::ParsePacks(text, "packs.json", packs, error));
        EXPECT_NE(error.find("packs.json"), std::string::npos) << error;
        EXPECT_TRUE(packs.empty());
    }
    std::vector<CoinPack> packs;
    std::string error;
    ASSERT_TRUE(InAppStore::ParsePacks(
        R"({"packs":[{"productId":"a","title":"A","coins":250,"price":"$2"}]})", "packs.json", packs, error));
    ASSERT_EQ(packs.size(), 1u);
    EXPECT_EQ(packs[0].productId, "a");
    EXPECT_EQ(packs[0].title, "A");
    EXPECT_EQ(packs[0].coins, 250);
    EXPECT_EQ(packs[0].price, "$2");
}

class LocalStore : public ::testing::Test {
protected:
    Engine engine;
    // Members are initialised in the order of declaration, so engine has to stay above store.
    InAppStoreLocal* store = engine.AddSystem<InAppStoreLocal>(
        engine, std::vector<CoinPack>{{"small", "Small", 500, "$0.99"}, {"big", "Big", 3000, "$4.99"}});
    std::vector<int> reported;

    void Buy(const std::string& id) {
        store->Purchase(id, [this](int coins) { reported.push_back(coins); });
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(1.0 / 60);
    }
};

TEST_F(LocalStore, OfGivesTheStoreAddedFirst) {
    EXPECT_EQ(&InAppStore::Of(engine), store);
}

TEST_F(LocalStore, ConfirmingReportsThePacksCoinsOnce) {
    Buy("big");
    ASSERT_NE(store->Showing(), nullptr);
    EXPECT_EQ(store->Showing()->messageT->text, "Buy 3000 coins for $4.99?");
    // Half a second without a press: the purchase must not confirm itself.
    Frames(30);
    EXPECT_TRUE(reported.empty());
    ASSERT_TRUE(store->Showing()->confirmBtn->Press());
    EXPECT_EQ(reported, std::vector<int>{3000});
    // The callback already ran inside Press. These frames let the overlay go, and the repeated
    // check below shows that its removal reports nothing more.
    Frames(2);
    EXPECT_EQ(store->Showing(), nullptr);
    EXPECT_EQ(engine.FindNode("InAppStoreOverlay"), nullptr);
    EXPECT_EQ(reported, std::vector<int>{3000});
}

TEST_F(LocalStore, CancellingOrAnUnknownPackReportsNothing) {
    Buy("small");
    ASSERT_NE(store->Showing(), nullptr);
    store->Showing()->cancelBtn->Press();
    Frames(2);
    EXPECT_EQ(store->Showing(), nullptr);
    Buy("nothing-such");
    EXPECT_EQ(store->Showing(), nullptr);
    EXPECT_TRUE(reported.empty());
}

TEST_F(LocalStore, OnePurchaseAtATime) {
    Buy("small");
    InAppStoreOverlay* first = store->Showing();
    ASSERT_NE(first, nullptr);
    // A purchase asked for while an overlay is up is dropped, not queued: only the 500 coins of
    // the first are reported on confirming.
    Buy("big");
    EXPECT_EQ(store->Showing(), first);
    first->confirmBtn->Press();
    EXPECT_EQ(reported, std::vector<int>{500});
    // One frame lets the first overlay close, after which a new purchase is accepted.
    Frames(1);
    Buy("big");
    ASSERT_NE(store->Showing(), nullptr);
    store->Showing()->confirmBtn->Press();
    EXPECT_EQ(reported, (std::vector<int>{500, 3000}));
}

}  // namespace
}  // namespace bs
