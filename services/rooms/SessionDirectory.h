#pragma once
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace bs {

class RedisLink;

// Each token once and one session per player over every room server of the directory. A
// sign-in first marks its token's nonce spent in Redis (kept until the token expires): a token
// that signed in on another server is refused, so one read on the way cannot take the player's
// place there. Then it is written as the player's session (server, shard, connection),
// replacing the one there; when the one replaced is on another server it goes on that server's
// list of sessions to end, which that server takes from Redis as they come and ends (the newer
// sign-in wins, as it does between the shards of one server). The shards only queue their
// sign-ins and are answered later: the round trips run on this class's two threads (one
// writes, one waits on the list). While Redis cannot be reached sign-ins go on, each server's
// own rules standing alone; the log says so once.
class SessionDirectory {
public:
    struct Options {
        std::string address;  // Redis host:port
        std::string password;
        std::chrono::milliseconds timeout{500};
        // How long a session's record outlives its last sign-in (a record of a session that
        // has ended only makes its server look for a connection that is gone).
        std::chrono::seconds sessionLife{24 * 3600};
    };
    // Ends a connection of one of this server's shards if it is still that player's (called on
    // the listening thread).
    using End = std::function<void(int shard, uint32_t connection, const std::string& playerId)>;
    // Answers a sign-in (called on the writing thread): tokenSpent when the token has signed in
    // on another server already.
    using Answer = std::function<void(int shard, uint32_t connection, bool tokenSpent)>;
    struct SignIn {
        std::string playerId;
        std::string nonce;
        int64_t expiresAt = 0;  // the token's, in seconds
        int shard = 0;
        uint32_t connection = 0;
    };

    SessionDirectory(Options options, End end, Answer answer);
    ~SessionDirectory();
    SessionDirectory(const SessionDirectory&) = delete;
    SessionDirectory& operator=(const SessionDirectory&) = delete;

    // Starts the threads; serverId is this server's id in the directory.
    void Start(const std::string& serverId);
    void Stop();
    // A sign-in on this server that passed its own checks (any thread; returns at once): its
    // token's nonce is marked spent over every server, and if it was not already, the player's
    // session is now this one. Answered through Answer either way; while Redis cannot be
    // reached every sign-in is answered as not spent (the server's own checks stand alone).
    void Ask(SignIn signIn);

    static constexpr size_t mostQueued = 100000;  // past it the oldest wait on: their sign-in time ends them

private:
    void Write();
    void Listen();
    bool Publish(RedisLink& redis, const SignIn& s);  // false: the token had signed in already

    Options options;
    End end;
    Answer answer;
    std::string serverId;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<SignIn> queue;  // under mutex
    bool stopping = false;     // under mutex
    std::thread writer, listener;
};

}  // namespace bs
