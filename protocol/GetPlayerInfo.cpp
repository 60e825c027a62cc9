#include "protocol/GetPlayerInfo.h"

#include "protocol/FieldReader.h"
#include "protocol/UpdatePlayerData.h"

namespace bs {

nlohmann::json GetPlayerInfo::Request::ToJson() const {
    nlohmann::json j = {
        {"profile", profile}, {"currencies", currencies}, {"keys", keys}, {"statistics", statistics}};
    if (!playerId.empty()) j["playerId"] = playerId;
    return j;
}

GetPlayerInfo::Request GetPlayerInfo::Request::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    Request q;
    q.playerId = r.String("playerId", 64, false);
    q.profile = r.Bool("profile", true);
    q.currencies = r.Bool("currencies", true);
    q.keys = r.StringList("keys", UpdatePlayerData::maxKeys, UpdatePlayerData::maxKeyLength);
    q.statistics = r.Bool("statistics", true);
    return q;
}

nlohmann::json GetPlayerInfo::Answer::ToJson() const {
    nlohmann::json stats = nlohmann::json::array();
    for (const auto& s : statistics) stats.push_back({{"name", s.name}, {"value", s.value}});
    return {{"playerId", playerId},
            {"displayName", displayName},
            {"currencies", currencies},
            {"data", data},
            {"statistics", stats}};
}

GetPlayerInfo::Answer GetPlayerInfo::Answer::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    Answer a;
    a.playerId = r.String("playerId", 64);
    a.displayName = r.String("displayName", 256, false);
    const auto& cur = r.Object("currencies");
    FieldReader cr(cur, "currencies.");
    for (const auto& [k, v] : cur.items()) {
        (void)v;
        // The loop supplies the names, and the value is read again through the reader so that type
        // and range errors name the currency, as in currencies.CO. A null balance is refused as
        // missing.
        a.currencies[k] = cr.Int(k.c_str(), INT64_MIN, INT64_MAX);
    }
    // StringMap throws on an absent member, so the check makes data optional.
    if (r.Has("data"))
        a.data = r.StringMap("data", UpdatePlayerData::maxKeys * 4, UpdatePlayerData::maxKeyLength,
                             UpdatePlayerData::maxValueLength);
    auto it = body.find("statistics");
    // A statistics member that is not a list is passed over without an error, but a malformed
    // entry within a list throws.
    if (it != body.end() && it->is_array()) {
        for (const auto& s : *it) {
            FieldReader sr(s, "statistics[].");
            a.statistics.push_back({sr.String("name", 128), sr.Int("value", INT64_MIN, INT64_MAX)});
        }
    }
    return a;
}

}  // namespace bs
