#pragma once
#include "protocol/ExecuteFunction.h"
#include "services/backend/BackendContext.h"

namespace bs {

// The server functions the game calls by name: "addCoin", "updateELORank", "revokeItemPlayer".
class ServerFunctions {
public:
    static ExecuteFunction::Answer Execute(BackendContext& ctx, const Session& session,
                                           const ExecuteFunction::Request& q);
};

}  // namespace bs
