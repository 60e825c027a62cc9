/*
 * Two independent records share one mutex: the keys of used tokens, with an index by expiry beside
 * them, and each player's current session. Claim swaps a session in, and Release removes it only
 * while it is still the current one.
 */
#include "services/rooms/PlayerSessions.h"

namespace bs {

bool PlayerSessions::UseToken(const std::string& playerId, const std::string& nonce, int64_t expiresAt,
                              int64_t now) {
    std::lock_guard lock(mutex);
    // Sorted by expiry, so the loop stops at the first live token; one expiring at 100 is
    // forgotten once now is 100.
    while (!expiries.empty() && expiries.begin()->first <= now) {
        used.erase(expiries.begin()->second);
        expiries.erase(expiries.begin());
    }
    std::string key = playerId + '\n' + nonce;
    if (!used.insert(key).second) return false;
    expiries.emplace(expiresAt, std::move(key));
    return true;
}

std::optional<PlayerSessions::Session> PlayerSessions::Claim(const std::string& playerId, Session session) {
    std::lock_guard lock(mutex);
    auto [it, fresh] = sessions.try_emplace(playerId, session);
    if (fresh) return std::nullopt;
    const Session older = it->second;
    it->second = session;
    return older;
}

void PlayerSessions::Release(const std::string& playerId, Session session) {
    std::lock_guard lock(mutex);
    auto it = sessions.find(playerId);
    // A replaced session that ends late does not match here, so the newer one stays.
    if (it != sessions.end() && it->second.shard == session.shard &&
        it->second.connection == session.connection)
        sessions.erase(it);
}

size_t PlayerSessions::RememberedTokens() const {
    std::lock_guard lock(mutex);
    return used.size();
}

}  // namespace bs
