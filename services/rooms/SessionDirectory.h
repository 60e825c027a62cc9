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

// One session per player over every room server of the directory. Each sign-in is written to
// Redis as the player's session (server, shard, connection), replacing the one there; when the
// one replaced is on another server it goes on that server's list of sessions to end, which
// that server takes from Redis as they come and ends (the newer sign-in wins, as it does
// between the shards of one server). The shards only queue their sign-ins: the round trips run
// on this class's two threads (one writes, one waits on the list). While Redis cannot be
// reached sign-ins go on, each player's session held per server only; the log says so once.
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

    SessionDirectory(Options options, End end);
    ~SessionDirectory();
    SessionDirectory(const SessionDirectory&) = delete;
    SessionDirectory& operator=(const SessionDirectory&) = delete;

    // Starts the threads; serverId is this server's id in the directory.
    void Start(const std::string& serverId);
    void Stop();
    // A player signed in on this server (any thread; returns at once).
    void SignedIn(const std::string& playerId, int shard, uint32_t connection);

    static constexpr size_t mostQueued = 100000;  // past it (Redis away for long) the oldest go

private:
    struct SignIn {
        std::string playerId;
        int shard = 0;
        uint32_t connection = 0;
    };
    void Write();
    void Listen();
    void Publish(RedisLink& redis, const SignIn& s);

    Options options;
    End end;
    std::string serverId;
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<SignIn> queue;  // under mutex
    bool stopping = false;     // under mutex
    std::thread writer, listener;
};

}  // namespace bs
