/*
 * Calls the store endpoints and holds each answer against what was stored: the balance, the sum of
 * the ledger and the inventory rows. Purchase tests make a fresh player and fund it with AddCoin
 * before buying, so the sums they expect start from a known amount. Where an answer alone would
 * not prove what was kept, the test reads the database through host->GetStore(). The last test
 * loads other content into the same store and takes its expected counts from the summary of that
 * load.
 */
#include "tests/services/support/BackendFixture.h"

namespace bs::test {

class ShopApi : public BackendTest {};
BS_BACKEND_TEST_SUITE(ShopApi);

TEST_P(ShopApi, TheCharacterStoreSellsEveryDancerNotOwnedFromTheStart) {
    Player p = NewPlayer();
    auto a = Call("/v1/store/items", {{"storeId", "charactershop"}}, p);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    // Asserted, not merely expected, because the lines below index entries 0 and 1. The order, c
    // before d, is part of what is checked.
    ASSERT_EQ(a.body["items"].size(), 2u);
    EXPECT_EQ(a.body["items"][0]["itemId"], "c");
    EXPECT_EQ(a.body["items"][0]["prices"]["CO"], 100);
    EXPECT_EQ(a.body["items"][1]["itemId"], "d");
    EXPECT_EQ(a.body["items"][1]["prices"]["CO"], 250);  // the default price
    // An unknown store is an error of its own, not an empty list of items.
    EXPECT_EQ(Call("/v1/store/items", {{"storeId", "nostore"}}, p).Code(), "StoreNotFound");
}

TEST_P(ShopApi, APurchaseDebitsThePriceAndAddsTheItem) {
    Player p = NewPlayer();
    // More than the price, so that 130 - 100 = 30 tells a debit of the price from a balance
    // emptied to 0.
    AddCoin(p, 130);
    auto a = Purchase(p, "c", 100);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    EXPECT_EQ(a.body["items"][0]["itemId"], "c");
    EXPECT_EQ(a.body["items"][0]["unitPrice"], 100);
    EXPECT_EQ(a.body["items"][0]["currency"], "CO");
    EXPECT_EQ(a.body["balance"], 30);
    EXPECT_EQ(Balance(p), 30);
    // The ledger entries must add up to the stored balance: +130 and -100 give 30.
    EXPECT_EQ(LedgerSum(p.id), 30);
    host->GetStore()->Read([&](StoreTx& tx) {
        auto row =
            tx.QueryOne("SELECT item_count FROM inventory WHERE player_id = $1 AND item_id = 'c'", {p.id});
        // Stops the lambda before row is dereferenced. A fatal assertion returns from the lambda
        // only, not from the test.
        ASSERT_TRUE(row);
        EXPECT_EQ(row->Int(0), 1);
    });
}

TEST_P(ShopApi, RefusedPurchasesChangeNothing) {
    // Each case spoils one thing in an otherwise sound request, so the status and code show which
    // check refused it.
    struct Case {
        const char* name;
        json body;
        int status;
        const char* code;
    } cases[] = {
        {"price sent differs",
         {{"storeId", "charactershop"}, {"currency", "CO"}, {"itemId", "c"}, {"price", 1}},
         409,
         "PriceMismatch"},
        {"balance too low",
         {{"storeId", "charactershop"}, {"currency", "CO"}, {"itemId", "d"}, {"price", 250}},
         409,
         "InsufficientFunds"},
        {"unknown item",
         {{"storeId", "charactershop"}, {"currency", "CO"}, {"itemId", "zz"}, {"price", 1}},
         404,
         "ItemNotFound"},
        {"dancer owned from the start",
         {{"storeId", "charactershop"}, {"currency", "CO"}, {"itemId", "a"}, {"price", 0}},
         404,
         "ItemNotFound"},
        {"other currency",
         {{"storeId", "charactershop"}, {"currency", "RM"}, {"itemId", "c"}, {"price", 100}},
         400,
         "CurrencyMismatch"},
        {"unknown store",
         {{"storeId", "gems"}, {"currency", "CO"}, {"itemId", "c"}, {"price", 100}},
         404,
         "StoreNotFound"},
        {"negative price",
         {{"storeId", "charactershop"}, {"currency", "CO"}, {"itemId", "c"}, {"price", -100}},
         400,
         "InvalidField"},
    };
    Player p = NewPlayer();
    // 120 covers c at 100 but not d at 250. The cases that ask for c can therefore not be refused
    // for lack of coin, and would spend it if their own check were missing.
    AddCoin(p, 120);
    for (const auto& c : cases) {
        auto a = Call("/v1/store/purchase", c.body, p);
        EXPECT_EQ(a.status, c.status) << c.name << " " << a.body.dump();
        EXPECT_EQ(a.Code(), c.code) << c.name;
        EXPECT_NE(a.Report().find("Purchase item failed"), std::string::npos) << c.name;
    }
    // All cases share one player, so a debit by any of them would still show here after the loop.
    EXPECT_EQ(Balance(p), 120);
    EXPECT_EQ(LedgerSum(p.id), 120);
    host->GetStore()->Read([&](StoreTx& tx) {
        // No row at all may exist, not even one with a count of zero.
        EXPECT_TRUE(tx.Query("SELECT 1 FROM inventory WHERE player_id = $1", {p.id}).empty());
    });
}

TEST_P(ShopApi, AGrantedCharacterIsNotSoldAgain) {
    Player p = NewPlayer();
    AddCoin(p, 300);
    ASSERT_EQ(Purchase(p, "c", 100).status, 200);
    // The character is granted after it was bought, so this covers ownership as a character; the
    // next test covers a purchase that was never granted.
    ASSERT_EQ(Grant(p, "c", "Cy").status, 200);
    auto again = Purchase(p, "c", 100);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.Code(), "AlreadyOwned");
    // 300 - 100 = 200 would pay for c again, so the refusal comes from ownership and not from the
    // balance.
    EXPECT_EQ(Balance(p), 200);
}

TEST_P(ShopApi, ADancerBoughtButNotYetGrantedIsNotSoldAgain) {
    Player p = NewPlayer();
    AddCoin(p, 600);
    ASSERT_EQ(Purchase(p, "d", 250).status, 200);
    auto again = Purchase(p, "d", 250);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(again.Code(), "AlreadyOwned");
    // 600 - 250 = 350 is still enough for a second d, and it must stay untouched by the refusal.
    EXPECT_EQ(Balance(p), 350);
    EXPECT_EQ(LedgerSum(p.id), 350);
    host->GetStore()->Read([&](StoreTx& tx) {
        EXPECT_EQ(
            tx.QueryOne("SELECT item_count FROM inventory WHERE player_id = $1 AND item_id = 'd'", {p.id})
                ->Int(0),
            1);
    });
    // Another dancer is still for sale.
    EXPECT_EQ(Purchase(p, "c", 100).status, 200);
}

TEST_P(ShopApi, TheLoadedContentIsTheGamesCatalog) {
    // The shipped content: every dancer of the game's catalog that is not owned from the start
    // is for sale for a positive price in CO.
    auto summary = Content::Load(*host->GetStore(), BS_SOURCE_CONTENT_DIR);
    // More than the two dancers everyone starts with, so there is something left to sell.
    EXPECT_GT(summary.characters, 2);
    Player p = NewPlayer();
    auto items = Call("/v1/store/items", {{"storeId", "charactershop"}}, p);
    ASSERT_EQ(items.status, 200);
    // Compared with the summary rather than a fixed number, so the test holds when dancers are
    // added to the content.
    EXPECT_EQ(static_cast<int>(items.body["items"].size()), summary.storeItems);
    for (const auto& item : items.body["items"]) EXPECT_GT(item["prices"]["CO"].get<int64_t>(), 0);
    auto owned = Call("/v1/characters/list", json::object(), p);
    ASSERT_GE(owned.body["characters"].size(), 2u);  // the first two dancers are everyone's
}

}  // namespace bs::test
