#pragma once
#include <memory>

#include "protocol/GetRealtimeToken.h"
#include "services/backend/BackendContext.h"

namespace bs {

class RoomDirectory;

// Tokens for the room service, bound to the player and the room service's application id. With
// a room directory (rooms.directory) the answer also names the room server and shard the player
// is placed on; without one the game connects to its configured room service.
class RealtimeTokens {
public:
    explicit RealtimeTokens(const ServerSettings& settings);
    ~RealtimeTokens();
    GetRealtimeToken::Answer Issue(BackendContext& ctx, const Session& session,
                                   const GetRealtimeToken::Request& q);

private:
    std::unique_ptr<RoomDirectory> directory;
};

}  // namespace bs
