/*
 * Makes coupon codes and exchanges them for inventory items. Create stores the hash of each
 * normalized code and returns the readable codes, while Redeem normalizes and hashes what was
 * typed and looks for that hash. Both go through Normalize, so a change to it would leave existing
 * coupons unfindable. Redeem does its checks, the use count and the inventory change in one store
 * write, between claiming and recording the idempotency key.
 */
#include "services/backend/Coupons.h"

#include <fmt/format.h>
#include <openssl/rand.h>

#include <stdexcept>

#include "protocol/ErrorCode.h"
#include "services/backend/ApiError.h"
#include "services/backend/Idempotency.h"
#include "services/common/Crypto.h"

namespace bs {

namespace {

// 32 symbols without the look-alikes 0/O and 1/I.
constexpr const char* symbols = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";

std::string NewCode() {
    unsigned char bytes[12];
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("the random source failed");
    std::string code;
    for (int i = 0; i < 12; ++i) {
        if (i > 0 && i % 4 == 0) code += '-';
        // Masking with 31 keeps five bits, exactly the range of the 32 symbols, and since 256 is a
        // multiple of 32 each symbol is equally likely. Byte 227 gives index 3, "D". Twelve
        // symbols make 60 random bits, shown as three groups of four.
        code += symbols[bytes[i] & 31];
    }
    return code;
}

}  // namespace

std::string Coupons::Normalize(const std::string& code) {
    std::string out;
    for (unsigned char c : code) {
        if (c == ' ' || c == '-' || c == '\t') continue;
        // Works byte by byte and changes only ASCII letters, so "abcd-efgh 2345" becomes
        // "ABCDEFGH2345" and other bytes go into the hash as typed.
        out += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    return out;
}

std::vector<std::string> Coupons::Create(BackendContext& ctx, const std::string& itemId, int64_t uses,
                                         int64_t count) {
    if (uses < 1 || count < 1) throw std::runtime_error("uses and count must be at least 1");
    std::vector<std::string> codes;
    const int64_t now = ctx.now();
    ctx.store.Write([&](StoreTx& tx) {
        // Codes are appended below, so the list must be empty at the start of the body or it could
        // hold codes from an abandoned run.
        codes.clear();
        if (!tx.QueryOne("SELECT 1 FROM catalog_items WHERE catalog_version = $1 AND item_id = $2",
                         {GameNames::catalogVersion, itemId}))
            throw std::runtime_error(
                fmt::format("the catalog {} has no item \"{}\"", GameNames::catalogVersion, itemId));
        for (int64_t i = 0; i < count; ++i) {
            std::string code = NewCode();
            tx.Exec("INSERT INTO coupons (code_hash, item_id, uses_left, created_at) VALUES ($1, $2, $3, $4)",
                    {Crypto::Sha256Hex(Normalize(code)), itemId, uses, now});
            codes.push_back(code);
        }
    });
    return codes;
}

RedeemCoupon::Answer Coupons::Redeem(BackendContext& ctx, const Session& session,
                                     const RedeemCoupon::Request& q) {
    const std::string normalized = Normalize(q.couponCode);
    if (normalized.empty()) throw ApiError(400, ErrorCode::CouponInvalid, "no coupon code was typed");
    const std::string hash = Crypto::Sha256Hex(normalized);
    const int64_t now = ctx.now();
    RedeemCoupon::Answer a;
    ctx.store.Write([&](StoreTx& tx) {
        if (auto first = Idempotency::Claim(tx, session, now)) {
            a = RedeemCoupon::Answer::FromJson(*first);
            return;
        }
        // Only the existence of the requested version is checked; the item granted comes from the
        // coupon row alone.
        if (!tx.QueryOne("SELECT 1 FROM catalog_items WHERE catalog_version = $1 LIMIT 1",
                         {q.catalogVersion}))
            throw ApiError(404, ErrorCode::CatalogNotFound,
                           fmt::format("there is no catalog \"{}\"", q.catalogVersion));
        auto coupon = tx.QueryOne("SELECT item_id FROM coupons WHERE code_hash = $1", {hash});
        if (!coupon)
            throw ApiError(
                404, ErrorCode::CouponInvalid,
                fmt::format("the code \"{}\" is not a coupon; check what you typed", q.couponCode));
        const std::string item = coupon->Text(0);
        // Inserting the redemption before taking a use means a player who tries the same code
        // again is refused without costing a use. A retry under the same idempotency key does not
        // get this far, as Claim has already returned the first answer.
        if (!tx.QueryOne("INSERT INTO coupon_redemptions (code_hash, player_id, at) VALUES ($1, $2, $3) "
                         "ON CONFLICT (code_hash, player_id) DO NOTHING RETURNING player_id",
                         {hash, session.playerId, now}))
            throw ApiError(409, ErrorCode::CouponAlreadyRedeemed,
                           fmt::format("you have redeemed the coupon \"{}\" already", q.couponCode));
        // The conditional decrement is what makes a one-use code work once under any load.
        if (!tx.QueryOne(
                "UPDATE coupons SET uses_left = uses_left - 1 WHERE code_hash = $1 AND uses_left > 0 "
                "RETURNING uses_left",
                {hash}))
            throw ApiError(409, ErrorCode::CouponUsedUp,
                           fmt::format("the coupon \"{}\" has been used up", q.couponCode));
        // The first copy creates the row with a count of 1 and later ones add to it, so coupons
        // for an item already held stack up.
        tx.Exec(
            "INSERT INTO inventory (player_id, item_id, item_count) VALUES ($1, $2, 1) "
            "ON CONFLICT (player_id, item_id) DO UPDATE SET item_count = inventory.item_count + 1",
            {session.playerId, item});
        a.itemIds = {item};
        Idempotency::Record(tx, session, a.ToJson());
    });
    return a;
}

}  // namespace bs
