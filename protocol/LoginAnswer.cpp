#include "protocol/LoginAnswer.h"

#include "protocol/FieldReader.h"

namespace bs {

nlohmann::json LoginAnswer::ToJson() const {
    return {{"playerId", playerId},
            {"newlyCreated", newlyCreated},
            {"sessionTicket", sessionTicket},
            {"ticketExpiresAt", ticketExpiresAt}};
}

LoginAnswer LoginAnswer::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    LoginAnswer a;
    a.playerId = r.String("playerId", 64);
    a.newlyCreated = r.Bool("newlyCreated", false);
    a.sessionTicket = r.String("sessionTicket", 256);
    // The range starts at 0, so a negative expiry lies outside what is asked for.
    a.ticketExpiresAt = r.Int("ticketExpiresAt", 0, INT64_MAX, 0);
    return a;
}

}  // namespace bs
