#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "services/rooms/RoomDirectory.h"
#include "services/rooms/RoomServer.h"
#include "services/rooms/SessionDirectory.h"

namespace bs {

// One room server process: N shards, each a RoomServer (its own ENet host, UDP port, thread and
// hall, sharing nothing), so the two players of a room meet on one shard only because the
// directory placed them there. With a directory the process registers its shards and their load
// on a heartbeat, and each sign-in goes to the directory's sessions, so that a player signed
// in on another server loses the older session there; draining stops new rooms on every shard
// and calls onDrained once the last match has ended.
class RoomShards {
public:
    struct Options {
        RoomServer::Options server;  // port: shard 0's; shard i takes port + i (0: free ports)
        int shards = 1;
        std::string publicHost;  // what the directory tells clients; default server.host
        std::optional<RoomDirectory::Options> directory;
        std::chrono::milliseconds heartbeat{1000};
    };
    explicit RoomShards(Options options);
    ~RoomShards();

    void Start();  // throws std::runtime_error naming the address
    void Stop();   // leaves the directory, then stops every shard

    size_t Count() const { return shards.size(); }
    RoomServer& Shard(size_t i) { return *shards.at(i); }
    const RoomServer& Shard(size_t i) const { return *shards.at(i); }
    std::string Address(size_t i) const;  // udp://publicHost:port of shard i
    const std::string& ServerId() const { return serverId; }

    bool Healthy() const;  // every shard's thread turns
    std::string MetricsText() const;

    void Drain();
    bool Draining() const { return draining; }
    bool Drained() const;
    // Runs once, on the heartbeat's thread, when a drain has no match left.
    std::function<void()> onDrained;

private:
    void Beat();
    RoomDirectory::Server Entry() const;

    Options options;
    std::vector<std::unique_ptr<RoomServer>> shards;
    std::unique_ptr<RoomDirectory> directory;
    std::unique_ptr<SessionDirectory>
        sessionDirectory;  // with a directory: one session a player over servers
    std::string serverId;
    std::atomic<bool> draining{false};
    std::atomic<bool> beatNow{false};  // a drain is told to the directory at once
    std::thread beat;
    std::mutex beatMutex;
    std::condition_variable beatWake;
    bool stopping = false;
};

}  // namespace bs
