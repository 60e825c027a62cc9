/*
 * Converts the player data request and its answer to and from JSON, applying the size limits of
 * the header while reading.
 */
#include "protocol/UpdatePlayerData.h"

#include "protocol/FieldReader.h"

namespace bs {

nlohmann::json UpdatePlayerData::Request::ToJson() const {
    return {{"data", data}};
}

UpdatePlayerData::Request UpdatePlayerData::Request::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    Request q;
    q.data = r.StringMap("data", maxKeys, maxKeyLength, maxValueLength);
    // An empty map is refused here, so a handler given a parsed request has at least one key to
    // write.
    if (q.data.empty()) throw ProtocolError("data", "holds no key");
    return q;
}

nlohmann::json UpdatePlayerData::Answer::ToJson() const {
    return {{"updated", updated}};
}

UpdatePlayerData::Answer UpdatePlayerData::Answer::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    return {static_cast<int>(r.Int("updated", 0, 1 << 20, 0))};
}

}  // namespace bs
