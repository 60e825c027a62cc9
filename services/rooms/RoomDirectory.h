#pragma once
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace bs {

class RedisLink;

// The room servers past one machine, in Redis: each room server writes its entry (its shards'
// addresses, players, places and open rooms) on a heartbeat, with an expiry of a few
// heartbeats, so a server that dies drops out on its own. Matchmaking (the backend's
// realtime-token call) asks it where a player goes: the shard the last unpaired player was sent
// to, else a shard that reports an open room, else the shard with the most headroom. When Redis
// cannot be reached it answers from the last directory it read, for staleSeconds, then refuses
// with DirectoryUnavailable. Thread-safe.
class RoomDirectory {
public:
    struct Shard {
        int index = 0;
        std::string address;  // udp://host:port a client connects to
        int64_t players = 0;
        int64_t capacity = 0;  // connections it holds
        int64_t openRooms = 0;
    };
    struct Server {
        std::string id;
        bool draining = false;
        std::vector<Shard> shards;
    };
    struct Placement {
        std::string serverId;
        std::string address;
        int shard = 0;
    };
    struct Options {
        std::string address;  // host:port of Redis
        std::string password;
        std::chrono::milliseconds timeout{500};
        int64_t staleSeconds = 30;  // how long the last directory read stands in for Redis
        int64_t pairSeconds = 30;   // how long a lone player's shard waits for the next player
    };
    // Placement found no room server: Redis unreachable past the stale time, or no server up.
    class Unavailable : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    explicit RoomDirectory(Options options);
    ~RoomDirectory();

    // The room server's side; both throw std::runtime_error when Redis cannot be reached.
    void Register(const Server& server, std::chrono::milliseconds ttl);
    void Unregister(const std::string& serverId);

    // Matchmaking's side.
    std::vector<Server> Servers();  // the live entries; throws std::runtime_error
    Placement Place();              // throws Unavailable

private:
    using Steady = std::chrono::steady_clock;
    static std::string Key(const std::string& serverId, int shard);
    std::vector<Server> ReadServers();

    Options options;
    std::mutex mutex;
    std::unique_ptr<RedisLink> redis;
    std::vector<Server> lastKnown;
    std::optional<Steady::time_point> lastKnownAt;
    // Stand-ins for the shared pairing state while Redis is away.
    std::optional<std::pair<std::string, Steady::time_point>> localWaiting;
    std::map<std::string, int64_t> localPlaced;
};

}  // namespace bs
