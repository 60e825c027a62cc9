#pragma once
#include <string>
#include <vector>

#include "protocol/RedeemCoupon.h"
#include "services/backend/BackendContext.h"

namespace bs {

// Coupon codes. Only their hashes are stored: the codes exist in clear only in the admin's
// output when they are made.
class Coupons {
public:
    // count new codes granting itemId, each redeemable uses times (by different players).
    static std::vector<std::string> Create(BackendContext& ctx, const std::string& itemId, int64_t uses,
                                           int64_t count);
    static RedeemCoupon::Answer Redeem(BackendContext& ctx, const Session& session,
                                       const RedeemCoupon::Request& q);
    // Upper case, without spaces and dashes: the form that is hashed.
    static std::string Normalize(const std::string& code);
};

}  // namespace bs
