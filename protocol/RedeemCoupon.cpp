/*
 * Converts a coupon request and its answer between structs and JSON. The answer's item ids are
 * plain strings in memory but one-key objects on the wire.
 */
#include "protocol/RedeemCoupon.h"

#include "protocol/FieldReader.h"

namespace bs {

nlohmann::json RedeemCoupon::Request::ToJson() const {
    return {{"couponCode", couponCode}, {"catalogVersion", catalogVersion}};
}

RedeemCoupon::Request RedeemCoupon::Request::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    Request q;
    q.couponCode = r.String("couponCode", 128);
    q.catalogVersion = r.String("catalogVersion", 64);
    return q;
}

nlohmann::json RedeemCoupon::Answer::ToJson() const {
    nlohmann::json list = nlohmann::json::array();
    // Each id is wrapped as {"itemId": id}, the form FromJson unwraps.
    for (const auto& i : itemIds) list.push_back({{"itemId", i}});
    return {{"items", list}};
}

RedeemCoupon::Answer RedeemCoupon::Answer::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    Answer a;
    auto it = body.find("items");
    // A missing key and a value of another type get the same error; an empty list is accepted.
    if (it == body.end() || !it->is_array()) throw ProtocolError("items", "must be a list");
    for (const auto& e : *it) a.itemIds.push_back(FieldReader(e, "items[].").String("itemId", 64));
    return a;
}

}  // namespace bs
