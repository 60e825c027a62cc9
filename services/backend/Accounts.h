#pragma once
#include <string>

#include "protocol/LoginAnswer.h"
#include "services/backend/BackendContext.h"

namespace bs {

// Accounts, their logins, session tickets and display names.
class Accounts {
public:
    // Finds the account of a login (kind "custom" or "social" and the id within it), creating it
    // when asked, and opens a session. The ticket is only ever stored as its hash.
    static LoginAnswer Login(BackendContext& ctx, const std::string& kind, const std::string& externalId,
                             bool createAccount);

    // The player of a ticket; ApiError 401 when it is unknown or has expired.
    static Session Authenticate(BackendContext& ctx, const std::string& ticket);

    // Stores the display name as sent and answers it; refused when DisplayName refuses it or
    // another player holds a name that is the same one to DisplayName::Key.
    static std::string SetDisplayName(BackendContext& ctx, const Session& session, const std::string& name);
    // The player's display name as stored, in the caller's transaction; empty when none is set.
    static std::string DisplayNameOf(StoreTx& tx, const std::string& playerId);

    // Removes sessions past their expiry; answers how many.
    static int64_t PurgeExpiredSessions(BackendContext& ctx);
};

}  // namespace bs
