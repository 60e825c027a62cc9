#include "services/backend/Accounts.h"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>

#include "protocol/ErrorCode.h"
#include "protocol/UpdateDisplayName.h"
#include "services/backend/ApiError.h"
#include "services/backend/Wallet.h"
#include "services/common/Crypto.h"

namespace bs {

namespace {

std::string NewPlayerId() {
    std::string id = Crypto::RandomHex(8);
    std::transform(id.begin(), id.end(), id.begin(), [](unsigned char c) { return std::toupper(c); });
    return id;
}

// Names are unique without regard to ASCII case, so "Rhythm" and "rhythm" cannot both exist.
std::string NameKey(const std::string& name) {
    std::string key = name;
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    return key;
}

bool HasControlCharacter(const std::string& s) {
    return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

bool IsBlank(const std::string& s) {
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isspace(c); });
}

}  // namespace

int64_t Accounts::CountCharacters(const std::string& text) {
    int64_t count = 0;
    for (size_t i = 0; i < text.size();) {
        unsigned char c = text[i];
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (len == 0 || i + len > text.size()) return -1;
        for (size_t k = 1; k < len; ++k)
            if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return -1;
        i += len;
        ++count;
    }
    return count;
}

LoginAnswer Accounts::Login(BackendContext& ctx, const std::string& kind, const std::string& externalId,
                            bool createAccount) {
    LoginAnswer answer;
    const std::string ticket = Crypto::RandomHex(32);
    const std::string ticketHash = Crypto::Sha256Hex(ticket);
    const int64_t now = ctx.now();
    const int64_t expires = now + ctx.settings.ticketTtlSeconds * 1000;
    ctx.store.Write([&](StoreTx& tx) {
        answer = {};
        auto row = tx.QueryOne("SELECT player_id FROM logins WHERE kind = $1 AND external_id = $2", {kind, externalId});
        if (row) {
            answer.playerId = row->Text(0);
        } else {
            if (!createAccount)
                throw ApiError(404, ErrorCode::AccountNotFound,
                               "there is no account for this login yet, and the request did not ask to create one");
            std::string id = NewPlayerId();
            tx.Exec("INSERT INTO players (id, created_at) VALUES ($1, $2)", {id, now});
            auto claimed = tx.QueryOne(
                "INSERT INTO logins (kind, external_id, player_id) VALUES ($1, $2, $3) "
                "ON CONFLICT (kind, external_id) DO NOTHING RETURNING player_id",
                {kind, externalId, id});
            if (claimed) {
                answer.playerId = id;
                answer.newlyCreated = true;
                Wallet::Open(tx, id, GameNames::coin, ctx.settings.startCoins, now);
            } else {
                // The same login created its account a moment ago on another request: use that one.
                tx.Exec("DELETE FROM players WHERE id = $1", {id});
                auto existing =
                    tx.QueryOne("SELECT player_id FROM logins WHERE kind = $1 AND external_id = $2", {kind, externalId});
                if (!existing) throw ApiError(503, ErrorCode::StorageUnavailable, "the account could not be created");
                answer.playerId = existing->Text(0);
            }
        }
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
    if (row->Int(1) <= ctx.now()) throw ApiError(401, ErrorCode::TicketExpired, "the session has expired; sign in again");
    return {row->Text(0)};
}

std::string Accounts::SetDisplayName(BackendContext& ctx, const Session& session, const std::string& name) {
    int64_t chars = CountCharacters(name);
    if (chars < 0) throw ApiError(400, ErrorCode::NameInvalid, "the name is not valid text (UTF-8)");
    if (chars == 0 || IsBlank(name)) throw ApiError(400, ErrorCode::NameInvalid, "the name is empty");
    if (HasControlCharacter(name))
        throw ApiError(400, ErrorCode::NameInvalid, "the name holds a line break or another control character");
    if (chars < static_cast<int64_t>(UpdateDisplayName::minChars) ||
        chars > static_cast<int64_t>(UpdateDisplayName::maxChars))
        throw ApiError(400, ErrorCode::NameInvalid,
                       fmt::format("a name must have from {} to {} characters; \"{}\" has {}", UpdateDisplayName::minChars,
                                   UpdateDisplayName::maxChars, name, chars),
                       {{"name", name}});
    const std::string key = NameKey(name);
    ctx.store.Write([&](StoreTx& tx) {
        tx.Exec("DELETE FROM display_names WHERE player_id = $1 AND name_key <> $2", {session.playerId, key});
        auto claimed = tx.QueryOne(
            "INSERT INTO display_names (name_key, player_id) VALUES ($1, $2) ON CONFLICT (name_key) DO NOTHING "
            "RETURNING player_id",
            {key, session.playerId});
        if (!claimed) {
            auto owner = tx.QueryOne("SELECT player_id FROM display_names WHERE name_key = $1", {key});
            if (!owner || owner->Text(0) != session.playerId)
                throw ApiError(409, ErrorCode::NameTaken,
                               fmt::format("the name \"{}\" is taken by another player; choose another", name),
                               {{"name", name}});
        }
        tx.Exec("UPDATE players SET display_name = $1 WHERE id = $2", {name, session.playerId});
    });
    return name;
}

int64_t Accounts::PurgeExpiredSessions(BackendContext& ctx) {
    int64_t removed = 0;
    const int64_t now = ctx.now();
    ctx.store.Write([&](StoreTx& tx) { removed = tx.Exec("DELETE FROM sessions WHERE expires_at <= $1", {now}); });
    return removed;
}

}  // namespace bs
