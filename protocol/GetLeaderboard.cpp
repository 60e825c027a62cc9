/*
 * Carries a leaderboard query and its ranked entries to and from JSON. The request falls back to
 * the first ten places, while in the answer each entry must have a position and a value.
 */
#include "protocol/GetLeaderboard.h"

#include "protocol/FieldReader.h"

namespace bs {

nlohmann::json GetLeaderboard::Request::ToJson() const {
    return {{"statisticName", statisticName}, {"startPosition", startPosition}, {"maxResults", maxResults}};
}

GetLeaderboard::Request GetLeaderboard::Request::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    Request q;
    q.statisticName = r.String("statisticName", 128);
    q.startPosition = r.Int("startPosition", 0, INT32_MAX, 0);
    // Out-of-range counts are refused, not clamped: 0 and 101 both throw, 1 and 100 pass.
    q.maxResults = r.Int("maxResults", 1, maxResultsLimit, 10);
    return q;
}

nlohmann::json GetLeaderboard::Answer::ToJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& e : entries)
        list.push_back({{"position", e.position}, {"displayName", e.displayName}, {"value", e.value}});
    return {{"entries", list}};
}

GetLeaderboard::Answer GetLeaderboard::Answer::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    Answer a;
    auto it = body.find("entries");
    if (it == body.end() || !it->is_array()) throw ProtocolError("entries", "must be a list");
    for (const auto& e : *it) {
        // The entries share one prefix, so an error reads entries[].value without telling which
        // entry it was. A missing displayName is allowed and reads as empty.
        FieldReader er(e, "entries[].");
        a.entries.push_back({er.Int("position", 0, INT64_MAX), er.String("displayName", 256, false),
                             er.Int("value", INT64_MIN, INT64_MAX)});
    }
    return a;
}

}  // namespace bs
