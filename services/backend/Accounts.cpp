/*
 * Signs players in and keeps their names, with the store holding the state the methods share.
 * Login finds or creates the account behind a login and adds a session row under the hash of a
 * fresh ticket. Authenticate hashes a presented ticket the same way to find that row again, and
 * PurgeExpiredSessions deletes rows past their time. SetDisplayName claims a name through its key
 * in display_names, while players keeps the text as it was sent.
 */
#include "services/backend/Accounts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "protocol/ErrorCode.h"
#include "services/backend/ApiError.h"
#include "services/backend/DisplayName.h"
#include "services/backend/Wallet.h"
#include "services/common/Crypto.h"

namespace bs {

namespace {

std::string NewPlayerId() {
    std::string id = Crypto::RandomHex(8);
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::toupper(c); });
    return id;
}

}  // namespace

LoginAnswer Accounts::Login(BackendContext& ctx, const std::string& kind, const std::string& externalId,
                            bool createAccount) {
    LoginAnswer answer;
    const std::string ticket = Crypto::RandomHex(32);
    const std::string ticketHash = Crypto::Sha256Hex(ticket);
    const int64_t now = ctx.now();
    // The clock counts milliseconds and the setting seconds: a lifetime of 3600 adds 3600000. The
    // answer gives the expiry back in whole seconds.
    const int64_t expires = now + ctx.settings.ticketTtlSeconds * 1000;
    ctx.store.Write([&](StoreTx& tx) {
        // Clears what an earlier run of this lambda may have left, should Write run it again;
        // otherwise newlyCreated could stay true for an account that was only found.
        answer = {};
        auto row = tx.QueryOne("SELECT player_id FROM logins WHERE kind = $1 AND external_id = $2",
                               {kind, externalId});
        if (row) {
            answer.playerId = row->Text(0);
        } else {
            if (!createAccount)
                throw ApiError(
                    404, ErrorCode::AccountNotFound,
                    "there is no account for this login yet, and the request did not ask to create one");
            std::string id = NewPlayerId();
            tx.Exec("INSERT INTO players (id, created_at) VALUES ($1, $2)", {id, now});
            // Two first logins can both find no row above. The conflict clause lets one insert win
            // and gives the other no row back instead of an error, so claimed tells which of them
            // this is.
            auto claimed = tx.QueryOne(
                "INSERT INTO logins (kind, external_id, player_id) VALUES ($1, $2, $3) "
                "ON CONFLICT (kind, external_id) DO NOTHING RETURNING player_id",
                {kind, externalId, id});
            if (claimed) {
                answer.playerId = id;
                answer.newlyCreated = true;
                // Only the request that won the claim opens the wallet, so the start coins are
                // given once per login.
                Wallet::Open(tx, id, GameNames::coin, ctx.settings.startCoins, now);
            } else {
                // The same login created its account a moment ago on another request: use that one.
                tx.Exec("DELETE FROM players WHERE id = $1", {id});
                auto existing = tx.QueryOne(
                    "SELECT player_id FROM logins WHERE kind = $1 AND external_id = $2", {kind, externalId});
                if (!existing)
                    throw ApiError(503, ErrorCode::StorageUnavailable, "the account could not be created");
                answer.playerId = existing->Text(0);
            }
        }
        // Earlier sessions of the player stay, so several tickets can be valid at once.
        tx.Exec("INSERT INTO sessions (ticket_hash, player_id, expires_at) VALUES ($1, $2, $3)",
                {ticketHash, answer.playerId, expires});
    });
    answer.sessionTicket = ticket;
    answer.ticketExpiresAt = expires / 1000;
    return answer;
}

Session Accounts::Authenticate(BackendContext& ctx, const std::string& ticket) {
    if (ticket.empty())
        throw ApiError(401, ErrorCode::NotSignedIn, "the request carries no session ticket; sign in first");
    const std::string hash = Crypto::Sha256Hex(ticket);
    std::optional<StoreRow> row;
    ctx.store.Read([&](StoreTx& tx) {
        row = tx.QueryOne("SELECT player_id, expires_at FROM sessions WHERE ticket_hash = $1", {hash});
    });
    if (!row) throw ApiError(401, ErrorCode::NotSignedIn, "the session ticket is not known; sign in again");
    // A ticket is refused from the very millisecond it expires, the same bound the purge uses.
    // Once the purge has taken the row, the answer changes from TicketExpired to NotSignedIn.
    if (row->Int(1) <= ctx.now())
        throw ApiError(401, ErrorCode::TicketExpired, "the session has expired; sign in again");
    return {row->Text(0), std::nullopt};
}

std::string Accounts::SetDisplayName(BackendContext& ctx, const Session& session, const std::string& name) {
    DisplayName::Check(name);
    const std::string key = DisplayName::Key(name);
    ctx.store.Write([&](StoreTx& tx) {
        // The player's own row first: it locks out the player's other renames until this one
        // commits, so that two at once cannot both leave a name behind (one name per player).
        tx.Exec("UPDATE players SET display_name = $1 WHERE id = $2", {name, session.playerId});
        // Spares a row that already has the new key, so a rename that leaves the key alone does
        // not release the name in between.
        tx.Exec("DELETE FROM display_names WHERE player_id = $1 AND name_key <> $2", {session.playerId, key});
        auto claimed = tx.QueryOne(
            "INSERT INTO display_names (name_key, player_id) VALUES ($1, $2) ON CONFLICT (name_key) DO "
            "NOTHING "
            "RETURNING player_id",
            {key, session.playerId});
        if (!claimed) {
            // No claim means the key is already held, perhaps by this player, which is accepted.
            // The display name was updated above, so a refusal relies on the throw undoing the
            // transaction.
            auto owner = tx.QueryOne("SELECT player_id FROM display_names WHERE name_key = $1", {key});
            if (!owner || owner->Text(0) != session.playerId)
                throw ApiError(
                    409, ErrorCode::NameTaken,
                    fmt::format("the name \"{}\" is taken by another player; choose another", name),
                    {{"name", name}});
        }
    });
    return name;
}

std::string Accounts::DisplayNameOf(StoreTx& tx, const std::string& playerId) {
    auto row = tx.QueryOne("SELECT display_name FROM players WHERE id = $1", {playerId});
    return row ? row->Text(0) : std::string();
}

int64_t Accounts::PurgeExpiredSessions(BackendContext& ctx) {
    int64_t removed = 0;
    const int64_t now = ctx.now();
    ctx.store.Write(
        [&](StoreTx& tx) { removed = tx.Exec("DELETE FROM sessions WHERE expires_at <= $1", {now}); });
    return removed;
}

}  // namespace bs
