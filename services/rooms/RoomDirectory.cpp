#include "services/rooms/RoomDirectory.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <nlohmann/json.hpp>

#include "services/rooms/RedisLink.h"

namespace bs {

namespace {

// kServers is a set of ids, and kServerPrefix plus an id is that server's JSON. kWaiting holds the
// shard key of a half-filled pair, and kPlaced is a hash from shard key to players sent there
// since its server's last beat.
constexpr const char* kServers = "bs:rooms:servers";
constexpr const char* kServerPrefix = "bs:rooms:server:";
constexpr const char* kWaiting = "bs:rooms:waiting";
constexpr const char* kPlaced = "bs:rooms:placed";

nlohmann::json ToJson(const RoomDirectory::Server& s) {
    nlohmann::json shards = nlohmann::json::array();
    for (const auto& sh : s.shards)
        shards.push_back({{"index", sh.index},
                          {"address", sh.address},
                          {"players", sh.players},
                          {"capacity", sh.capacity},
                          {"openRooms", sh.openRooms}});
    return {{"id", s.id}, {"draining", s.draining}, {"shards", shards}};
}

// A missing id, shard list, index or address throws, which ReadServers turns into a skipped entry;
// the other fields fall back to defaults.
RoomDirectory::Server FromJson(const nlohmann::json& j) {
    RoomDirectory::Server s;
    s.id = j.at("id").get<std::string>();
    s.draining = j.value("draining", false);
    for (const auto& sh : j.at("shards"))
        s.shards.push_back({sh.at("index").get<int>(), sh.at("address").get<std::string>(),
                            sh.value("players", int64_t{0}), sh.value("capacity", int64_t{0}),
                            sh.value("openRooms", int64_t{0})});
    return s;
}

}  // namespace

RoomDirectory::RoomDirectory(Options o)
    : options(std::move(o)),
      redis(std::make_unique<RedisLink>(options.address, options.password, options.timeout)) {}

RoomDirectory::~RoomDirectory() = default;

// The waiting slot, the placed counts and the candidates are matched by this exact text, so all of
// them must build it here.
std::string RoomDirectory::Key(const std::string& serverId, int shard) {
    return fmt::format("{}\t{}", serverId, shard);
}

void RoomDirectory::Register(const Server& server, std::chrono::milliseconds ttl) {
    std::lock_guard lock(mutex);
    // The entry is written before the id: a reader that saw the id first would find no entry and
    // remove the id again.
    redis->Command(
        {"SET", kServerPrefix + server.id, ToJson(server).dump(), "PX", std::to_string(ttl.count())});
    redis->Command({"SADD", kServers, server.id});
    // The players it reports now include those placed on it since the last beat.
    std::vector<std::string> hdel{"HDEL", kPlaced};
    for (const auto& sh : server.shards) hdel.push_back(Key(server.id, sh.index));
    redis->Command(hdel);
}

void RoomDirectory::Unregister(const std::string& serverId) {
    std::lock_guard lock(mutex);
    redis->Command({"DEL", kServerPrefix + serverId});
    redis->Command({"SREM", kServers, serverId});
}

std::vector<RoomDirectory::Server> RoomDirectory::Servers() {
    std::lock_guard lock(mutex);
    return ReadServers();
}

// Expects the mutex to be held already; Servers and Place take it, and std::mutex cannot be locked
// twice by one thread.
std::vector<RoomDirectory::Server> RoomDirectory::ReadServers() {
    const auto ids = redis->Command({"SMEMBERS", kServers}).items;
    std::vector<Server> out;
    // MGET without keys is an error in Redis.
    if (ids.empty()) return out;
    std::vector<std::string> mget{"MGET"};
    for (const auto& id : ids) mget.push_back(kServerPrefix + id.value_or(""));
    const auto entries = redis->Command(mget).items;
    // MGET answers in the order of its keys, with nil for a missing one, so entries[i] belongs to
    // ids[i].
    for (size_t i = 0; i < ids.size() && i < entries.size(); ++i) {
        if (!entries[i]) {
            // Its heartbeat expired: the server is gone.
            redis->Command({"SREM", kServers, ids[i].value_or("")});
            continue;
        }
        try {
            out.push_back(FromJson(nlohmann::json::parse(*entries[i])));
        } catch (const std::exception& e) {
            spdlog::warn("room directory: the entry of {} does not read: {}", ids[i].value_or(""), e.what());
        }
    }
    return out;
}

RoomDirectory::Placement RoomDirectory::Place() {
    std::lock_guard lock(mutex);
    const auto now = Steady::now();
    std::vector<Server> servers;
    bool live = true;
    try {
        servers = ReadServers();
        lastKnown = servers;
        lastKnownAt = now;
    } catch (const std::runtime_error& e) {
        live = false;
        // The age counts from the last successful read, not from the first failure: with
        // staleSeconds at 30, a read 29 s old still serves and one 31 s old does not.
        if (!lastKnownAt || now - *lastKnownAt > std::chrono::seconds(options.staleSeconds))
            throw Unavailable(fmt::format("no room server is known: {}", e.what()));
        spdlog::warn("room directory: {}; placing by the directory read {} s ago", e.what(),
                     std::chrono::duration_cast<std::chrono::seconds>(now - *lastKnownAt).count());
        servers = lastKnown;
    }
    struct Candidate {
        const Server* server;
        const Shard* shard;
        std::string key;
    };
    // Candidates point into `servers`, which must not change from here on.
    std::vector<Candidate> candidates;
    for (const auto& s : servers)
        if (!s.draining)
            for (const auto& sh : s.shards) candidates.push_back({&s, &sh, Key(s.id, sh.index)});
    if (candidates.empty()) throw Unavailable("no room server is taking new rooms");

    auto placement = [](const Candidate& c) {
        return Placement{c.server->id, c.shard->address, c.shard->index};
    };

    // The other half of a pair goes where the first half went.
    std::optional<std::string> waiting;
    if (live) {
        try {
            // GETDEL reads and clears the slot in one step, so two matchmaking processes cannot
            // both take the same half pair.
            auto r = redis->Command({"GETDEL", kWaiting});
            if (!r.nil) waiting = r.text;
        } catch (const std::runtime_error&) {
            live = false;
        }
    }
    // The local slot is used up even when it is too old to count.
    if (!live && localWaiting) {
        if (now - localWaiting->second <= std::chrono::seconds(options.pairSeconds))
            waiting = localWaiting->first;
        localWaiting.reset();
    }
    // A waiting shard that has since begun draining or dropped out matches no candidate, and a new
    // one is chosen below. A match adds nothing to the placed counts, because the first half
    // already added two.
    if (waiting)
        for (const auto& c : candidates)
            if (c.key == *waiting) return placement(c);

    std::map<std::string, int64_t> placed = localPlaced;
    if (live) {
        try {
            const auto items = redis->Command({"HGETALL", kPlaced}).items;
            placed.clear();
            for (size_t i = 0; i + 1 < items.size(); i += 2)
                placed[items[i].value_or("")] = std::stoll(items[i + 1].value_or("0"));
        } catch (const std::exception&) {
            live = false;
        }
    }
    // Players sent since the last beat are not yet in the shard's own report, so they are
    // subtracted too: capacity 200, 150 players and 10 placed leave 40.
    auto headroom = [&](const Candidate& c) {
        auto p = placed.find(c.key);
        return c.shard->capacity - c.shard->players - (p == placed.end() ? 0 : p->second);
    };
    const Candidate* best = nullptr;
    // An open room outweighs headroom; only when no shard reports one do all compete. On a tie the
    // earlier candidate stays.
    for (const auto& c : candidates)
        if (c.shard->openRooms > 0 && (!best || headroom(c) > headroom(*best))) best = &c;
    if (!best)
        for (const auto& c : candidates)
            if (!best || headroom(c) > headroom(*best)) best = &c;

    bool shared = false;
    if (live) {
        try {
            redis->Command({"SET", kWaiting, best->key, "EX", std::to_string(options.pairSeconds)});
            redis->Command({"HINCRBY", kPlaced, best->key, "2"});  // the pair's two players
            shared = true;
        } catch (const std::runtime_error&) {
        }
    }
    // If either write fails, the choice is kept in this process, so the next player can still be
    // paired while Redis is away.
    if (!shared) {
        localWaiting = std::make_pair(best->key, now);
        localPlaced[best->key] += 2;
    } else {
        localPlaced.clear();
    }
    return placement(*best);
}

}  // namespace bs
