/*
 * Lets a call be repeated without doing its work twice. CallOf turns the key and body into a key
 * with a fingerprint, Claim reserves the key at the start of a transaction or returns the kept
 * answer, and Record fills in the answer at the end of that same transaction. Purge deletes rows
 * past their keeping time.
 */
#include "services/backend/Idempotency.h"

#include <fmt/format.h>

#include "protocol/ErrorCode.h"
#include "services/backend/ApiError.h"
#include "services/common/Crypto.h"

namespace bs {

std::optional<IdempotentCall> Idempotency::CallOf(const std::string& key, const std::string& operation,
                                                  const nlohmann::json& body) {
    // Without a key there is no call, so Claim and Record do nothing and the operation runs each
    // time.
    if (key.empty()) return std::nullopt;
    bool visible = key.size() <= maxKeyLength;
    for (unsigned char c : key) visible = visible && c > 0x20 && c < 0x7f;
    if (!visible)
        throw ApiError(
            400, ErrorCode::InvalidField,
            fmt::format("the {} header must be 1 to {} visible ASCII characters", header, maxKeyLength),
            {{"field", header}});
    // The body as parsed, so that the same request written with other spacing is the same.
    return IdempotentCall{key, Crypto::Sha256Hex(operation + "\n" + body.dump())};
}

// An empty result tells the caller to do the work and then call Record; a value is the first
// call's answer, to be returned unchanged.
std::optional<nlohmann::json> Idempotency::Claim(StoreTx& tx, const Session& session, int64_t now) {
    if (!session.call) return std::nullopt;
    const auto& call = *session.call;
    // A key past its 24 hours is taken as new. Under PostgreSQL a second transaction with the
    // same key waits here for the first to end, then finds its answer.
    if (tx.QueryOne("INSERT INTO idempotency_keys (player_id, idem_key, fingerprint, answer, created_at) "
                    "VALUES ($1, $2, $3, '', $4) ON CONFLICT (player_id, idem_key) DO UPDATE SET "
                    "fingerprint = excluded.fingerprint, answer = '', created_at = excluded.created_at "
                    "WHERE idempotency_keys.created_at <= $5 RETURNING player_id",
                    {session.playerId, call.key, call.fingerprint, now, now - keepMs}))
        return std::nullopt;
    auto first =
        tx.QueryOne("SELECT fingerprint, answer FROM idempotency_keys WHERE player_id = $1 AND idem_key = $2",
                    {session.playerId, call.key});
    if (!first) throw std::runtime_error("an idempotency key vanished inside its transaction");
    // The fingerprint covers operation and body, so reusing a key for either a different operation
    // or different data is refused instead of answered with an unrelated result.
    if (first->Text(0) != call.fingerprint)
        throw ApiError(
            422, ErrorCode::IdempotencyKeyReused,
            fmt::format("this {} was sent before with another request; a new call needs a new key", header),
            {{"field", header}});
    // A claimed row holds '' until Record runs, and '' does not parse. An operation that commits
    // without recording would therefore make its retries fail here.
    auto answer = nlohmann::json::parse(first->Text(1), nullptr, false);
    if (answer.is_discarded())
        throw std::runtime_error("the answer kept with an idempotency key is unreadable");
    return answer;
}

void Idempotency::Record(StoreTx& tx, const Session& session, const nlohmann::json& answer) {
    if (!session.call) return;
    tx.Exec("UPDATE idempotency_keys SET answer = $1 WHERE player_id = $2 AND idem_key = $3",
            {answer.dump(), session.playerId, session.call->key});
}

int64_t Idempotency::Purge(BackendContext& ctx) {
    int64_t removed = 0;
    // The same limit as in Claim: a row exactly keepMs old already counts as new there, so
    // deleting it changes no outcome.
    const int64_t cutoff = ctx.now() - keepMs;
    ctx.store.Write([&](StoreTx& tx) {
        removed = tx.Exec("DELETE FROM idempotency_keys WHERE created_at <= $1", {cutoff});
    });
    return removed;
}

}  // namespace bs
