/*
 * Creates coupon codes directly in the store's context and redeems them over HTTP. A redemption
 * puts the coupon's item in the player's inventory, from where it can be granted like a bought
 * one. Two limits are checked apart from each other, the uses of a code and one redemption per
 * player, along with how a typed code is read and what is stored of it.
 */
#include "tests/services/support/BackendFixture.h"

namespace bs::test {

class CouponApi : public BackendTest {
protected:
    Answer Redeem(const Player& p, const std::string& code) {
        return Call("/v1/coupons/redeem", {{"couponCode", code}, {"catalogVersion", "ver0"}}, p);
    }
};
BS_BACKEND_TEST_SUITE(CouponApi);

TEST_P(CouponApi, ARedeemedCodeGrantsItsItemOncePerUse) {
    auto codes = Coupons::Create(Context(), "d", 2, 1);
    ASSERT_EQ(codes.size(), 1u);
    Player p = NewPlayer();
    auto a = Redeem(p, codes[0]);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    EXPECT_EQ(a.body["items"][0]["itemId"], "d");
    // The grant succeeds without a purchase, which shows that the redemption put the item in the
    // inventory.
    EXPECT_EQ(Grant(p, "d", "Di").status, 200);
    // The same player cannot use a second use; another player can, and then it is used up.
    EXPECT_EQ(Redeem(p, codes[0]).Code(), "CouponAlreadyRedeemed");
    EXPECT_EQ(Redeem(NewPlayer(), codes[0]).status, 200);
    auto usedUp = Redeem(NewPlayer(), codes[0]);
    EXPECT_EQ(usedUp.status, 409);
    EXPECT_EQ(usedUp.Code(), "CouponUsedUp");
    EXPECT_NE(usedUp.Report().find("Redeem coupon failed"), std::string::npos);
}

TEST_P(CouponApi, CodesAreReadWithoutRegardToCaseSpacesAndDashes) {
    auto codes = Coupons::Create(Context(), "c", 5, 1);
    std::string typed;
    // Drops the dashes and lowers the letters, and a space then goes in after the fourth
    // character: AAAA-BBBB-CCCC would become "aaaa bbbbcccc". The cast to unsigned char is needed
    // because tolower is undefined for negative values.
    for (char ch : codes[0])
        if (ch != '-') typed += static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    typed.insert(4, " ");
    EXPECT_EQ(Redeem(NewPlayer(), typed).status, 200) << typed;
}

TEST_P(CouponApi, UnknownCodesAndCatalogsAreRefused) {
    auto codes = Coupons::Create(Context(), "c", 1, 3);
    EXPECT_EQ(codes.size(), 3u);
    EXPECT_NE(codes[0], codes[1]);
    Player p = NewPlayer();
    EXPECT_EQ(Redeem(p, "AAAA-BBBB-CCCC").Code(), "CouponInvalid");
    EXPECT_EQ(Redeem(p, "").Code(), "CouponInvalid");
    // The code itself is valid here, so the unknown catalog is the reason for the refusal, and the
    // code's single use must survive it.
    EXPECT_EQ(Call("/v1/coupons/redeem", {{"couponCode", codes[0]}, {"catalogVersion", "ver7"}}, p).Code(),
              "CatalogNotFound");
    // The refused attempts used nothing up.
    EXPECT_EQ(Redeem(p, codes[0]).status, 200);
}

TEST_P(CouponApi, OnlyHashesOfCodesAreStored) {
    auto codes = Coupons::Create(Context(), "c", 1, 1);
    host->GetStore()->Read([&](StoreTx& tx) {
        for (const auto& r : tx.Query("SELECT code_hash FROM coupons"))
            EXPECT_EQ(r.Text(0).find(codes[0]), std::string::npos);
    });
    // An item that is not in the catalog is refused when the code is made, not when a player
    // redeems it.
    EXPECT_THROW(Coupons::Create(Context(), "not-a-dancer", 1, 1), std::runtime_error);
}

}  // namespace bs::test
