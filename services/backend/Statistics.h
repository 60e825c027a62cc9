#pragma once
#include <cstdint>
#include <string>

#include "protocol/GetLeaderboard.h"
#include "services/backend/BackendContext.h"

namespace bs {

// Player statistics and their leaderboards.
class Statistics {
public:
    static void Set(BackendContext& ctx, const Session& session, const std::string& name, int64_t value);
    // In rank order: higher values first; equal values in the order they were reached, then by
    // player id, so a tie never changes order between two reads.
    static GetLeaderboard::Answer Leaderboard(BackendContext& ctx, const GetLeaderboard::Request& q);
};

}  // namespace bs
