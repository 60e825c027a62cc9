/*
 * Stores a player's key-value strings and gathers the parts of their own profile that a request
 * asks for. Both methods take the player from the session, so what a request names can never
 * choose whose rows are touched. Each call does its database work in a single transaction.
 */
#include "services/backend/PlayerData.h"

#include <set>

#include "protocol/ErrorCode.h"
#include "services/backend/Accounts.h"
#include "services/backend/ApiError.h"
#include "services/backend/Characters.h"
#include "services/backend/Wallet.h"

namespace bs {

int PlayerData::Update(BackendContext& ctx, const Session& session,
                       const std::map<std::string, std::string>& data) {
    ctx.store.Write([&](StoreTx& tx) {
        // A batch without the owned-list key skips this check. When it throws, the loop below has
        // not run.
        auto owned = data.find(GameNames::ownedListKey);
        if (owned != data.end()) Characters::CheckOwnedList(tx, session.playerId, owned->second);
        for (const auto& [key, value] : data)
            tx.Exec(
                "INSERT INTO player_data (player_id, data_key, data_value) VALUES ($1, $2, $3) "
                "ON CONFLICT (player_id, data_key) DO UPDATE SET data_value = excluded.data_value",
                {session.playerId, key, value});
    });
    // Counts the keys sent, not rows that changed.
    return static_cast<int>(data.size());
}

GetPlayerInfo::Answer PlayerData::Info(BackendContext& ctx, const Session& session,
                                       const GetPlayerInfo::Request& q) {
    // An empty id means the caller.
    if (!q.playerId.empty() && q.playerId != session.playerId)
        throw ApiError(403, ErrorCode::Forbidden, "a player can only read their own profile",
                       {{"requested player", q.playerId}});
    GetPlayerInfo::Answer a;
    a.playerId = session.playerId;
    ctx.store.Read([&](StoreTx& tx) {
        if (q.profile) a.displayName = Accounts::DisplayNameOf(tx, session.playerId);
        if (q.currencies) a.currencies = Wallet::Balances(tx, session.playerId);
        // Fetches every row of the player and filters here, so the SQL stays the same for one key
        // or fifty. A wanted key with no row is left out of the answer.
        if (!q.keys.empty()) {
            std::set<std::string> wanted(q.keys.begin(), q.keys.end());
            for (const auto& r : tx.Query("SELECT data_key, data_value FROM player_data WHERE player_id = $1",
                                          {session.playerId}))
                if (wanted.count(r.Text(0))) a.data[r.Text(0)] = r.Text(1);
        }
        if (q.statistics)
            for (const auto& r :
                 tx.Query("SELECT name, value FROM statistics WHERE player_id = $1 ORDER BY name",
                          {session.playerId}))
                a.statistics.push_back({r.Text(0), r.Int(1)});
    });
    return a;
}

}  // namespace bs
