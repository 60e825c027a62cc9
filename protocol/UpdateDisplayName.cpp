#include "protocol/UpdateDisplayName.h"

#include "protocol/FieldReader.h"

namespace bs {

nlohmann::json UpdateDisplayName::Request::ToJson() const {
    return {{"displayName", displayName}};
}

UpdateDisplayName::Request UpdateDisplayName::Request::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    // The length rule is counted in characters by the backend; this bound is only on bytes.
    return {r.String("displayName", 4 * maxChars + 64)};
}

nlohmann::json UpdateDisplayName::Answer::ToJson() const {
    return {{"displayName", displayName}};
}

UpdateDisplayName::Answer UpdateDisplayName::Answer::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    return {r.String("displayName", 256)};
}

}  // namespace bs
