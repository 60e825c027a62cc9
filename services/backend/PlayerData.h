#pragma once
#include <map>
#include <string>

#include "protocol/GetPlayerInfo.h"
#include "services/backend/BackendContext.h"

namespace bs {

// The player's string data and the combined player info.
class PlayerData {
public:
    // Writes every key in one transaction; the owned list is checked against what the player
    // may own (see Characters::CheckOwnedList) before anything is written.
    static int Update(BackendContext& ctx, const Session& session,
                      const std::map<std::string, std::string>& data);

    static GetPlayerInfo::Answer Info(BackendContext& ctx, const Session& session,
                                      const GetPlayerInfo::Request& request);
};

}  // namespace bs
