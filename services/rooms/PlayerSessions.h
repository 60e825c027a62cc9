#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace bs {

class RoomServer;

// The sign-ins of one room server process, shared by its shards (each on its own thread):
// every realtime token signs in once (its nonce is kept until the token expires, so a token
// seen on the wire cannot be played again), and a player has one session across the shards
// (the newer one wins; the shard of the older is told to end it). Thread-safe.
class PlayerSessions {
public:
    struct Session {
        RoomServer* shard = nullptr;
        uint32_t connection = 0;
    };

    // False when this player's token of this nonce has signed in already. `now` and
    // `expiresAt` in seconds; nonces past their expiry are forgotten.
    bool UseToken(const std::string& playerId, const std::string& nonce, int64_t expiresAt, int64_t now);
    // The player's session is now this one; answers the one it replaces, if any.
    std::optional<Session> Claim(const std::string& playerId, Session session);
    // The session ended; a newer one of the player stays.
    void Release(const std::string& playerId, Session session);

    size_t RememberedTokens() const;  // for tests

private:
    mutable std::mutex mutex;
    std::unordered_map<std::string, Session> sessions;  // player id -> its one session
    std::unordered_set<std::string> used;               // "player id\nnonce"
    std::multimap<int64_t, std::string> expiries;       // expiry -> a key of `used`
};

}  // namespace bs
