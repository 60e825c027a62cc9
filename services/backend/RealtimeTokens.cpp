/*
 * Issues a signed, expiring token that lets the session's player enter the room service, and picks
 * a room server when a directory is configured. The constructor decides once whether there is a
 * directory; Issue then checks the application, fills the claims, signs them and asks for a place
 * last. When no place is found the call throws, and the token already signed is never sent.
 */
#include "services/backend/RealtimeTokens.h"

#include <fmt/format.h>

#include "protocol/ErrorCode.h"
#include "protocol/RealtimeToken.h"
#include "services/backend/Accounts.h"
#include "services/backend/ApiError.h"
#include "services/common/Crypto.h"
#include "services/rooms/RoomDirectory.h"

namespace bs {

RealtimeTokens::RealtimeTokens(const ServerSettings& settings) {
    // No address leaves the pointer null, which Issue reads as "no placement".
    if (settings.roomsDirectory.empty()) return;
    RoomDirectory::Options o;
    o.address = settings.roomsDirectory;
    o.password = settings.roomsDirectoryPassword;
    o.staleSeconds = settings.roomsDirectoryStaleSeconds;
    directory = std::make_unique<RoomDirectory>(o);
}

// Defined here because the header only forward-declares RoomDirectory, and unique_ptr needs the
// complete type to delete it.
RealtimeTokens::~RealtimeTokens() = default;

GetRealtimeToken::Answer RealtimeTokens::Issue(BackendContext& ctx, const Session& session,
                                               const GetRealtimeToken::Request& q) {
    if (q.applicationId != ctx.settings.realtimeAppId)
        throw ApiError(400, ErrorCode::ApplicationMismatch,
                       fmt::format("this backend issues tokens for the room service \"{}\", not \"{}\"",
                                   ctx.settings.realtimeAppId, q.applicationId),
                       {{"application", q.applicationId}});
    RealtimeToken::Claims c;
    c.playerId = session.playerId;
    c.applicationId = q.applicationId;
    c.issuedAt = ctx.NowSeconds();
    // Both times are in seconds: issued at 1000 with a lifetime of 60, the token expires at 1060.
    c.expiresAt = c.issuedAt + ctx.settings.realtimeTtlSeconds;
    c.nonce = Crypto::RandomHex(8);
    // Rooms show players by this name, so it travels signed rather than as the client says.
    ctx.store.Read([&](StoreTx& tx) { c.name = Accounts::DisplayNameOf(tx, session.playerId); });
    GetRealtimeToken::Answer answer;
    answer.token = RealtimeToken::Issue(c, ctx.settings.realtimeSecret);
    answer.expiresAt = c.expiresAt;
    if (directory) {
        try {
            const auto placed = directory->Place();
            answer.roomAddress = placed.address;
            answer.shard = placed.shard;
        } catch (const RoomDirectory::Unavailable& e) {
            throw ApiError(
                503, ErrorCode::NoRoomServer,
                fmt::format("No room server can take a match right now ({}). Try again later.", e.what()));
        }
    }
    return answer;
}

}  // namespace bs
