/*
 * Carries the custom-id sign-in request to and from JSON; a missing customId is refused on
 * reading, while a missing createAccount reads as false.
 */
#include "protocol/CustomLogin.h"

#include "protocol/FieldReader.h"

namespace bs {

nlohmann::json CustomLogin::Request::ToJson() const {
    return {{"customId", customId}, {"createAccount", createAccount}};
}

CustomLogin::Request CustomLogin::Request::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    Request q;
    q.customId = r.String("customId", maxIdLength);
    q.createAccount = r.Bool("createAccount", false);
    return q;
}

}  // namespace bs
