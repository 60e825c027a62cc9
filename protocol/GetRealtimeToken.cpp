#include "protocol/GetRealtimeToken.h"

#include "protocol/FieldReader.h"

namespace bs {

nlohmann::json GetRealtimeToken::Request::ToJson() const { return {{"applicationId", applicationId}}; }

GetRealtimeToken::Request GetRealtimeToken::Request::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    return {r.String("applicationId", 128)};
}

nlohmann::json GetRealtimeToken::Answer::ToJson() const { return {{"token", token}, {"expiresAt", expiresAt}}; }

GetRealtimeToken::Answer GetRealtimeToken::Answer::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    return {r.String("token", 2048), r.Int("expiresAt", 0, INT64_MAX)};
}

}  // namespace bs
