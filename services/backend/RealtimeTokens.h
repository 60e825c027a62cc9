#pragma once
#include "protocol/GetRealtimeToken.h"
#include "services/backend/BackendContext.h"

namespace bs {

// Tokens for the room service, bound to the player and the room service's application id.
class RealtimeTokens {
public:
    static GetRealtimeToken::Answer Issue(BackendContext& ctx, const Session& session, const GetRealtimeToken::Request& q);
};

}  // namespace bs
