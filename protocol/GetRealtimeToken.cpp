#include "protocol/GetRealtimeToken.h"

#include "protocol/FieldReader.h"

namespace bs {

nlohmann::json GetRealtimeToken::Request::ToJson() const {
    return {{"applicationId", applicationId}};
}

GetRealtimeToken::Request GetRealtimeToken::Request::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    return {r.String("applicationId", 128)};
}

nlohmann::json GetRealtimeToken::Answer::ToJson() const {
    nlohmann::json j{{"token", token}, {"expiresAt", expiresAt}};
    // The shard is written only along with an address. Without one both members are absent, and
    // the reader gives back an empty address and shard 0.
    if (!roomAddress.empty()) {
        j["roomAddress"] = roomAddress;
        j["shard"] = shard;
    }
    return j;
}

GetRealtimeToken::Answer GetRealtimeToken::Answer::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    Answer a;
    a.token = r.String("token", 2048);
    a.expiresAt = r.Int("expiresAt", 0, INT64_MAX);
    a.roomAddress = r.String("roomAddress", 300, false);
    a.shard = r.Int("shard", 0, 1024, 0);
    return a;
}

}  // namespace bs
