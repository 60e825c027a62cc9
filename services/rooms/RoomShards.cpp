/*
 * Runs one or more RoomServer hosts in one process as a single room service, with a port for each
 * and sign-ins shared between them. Start brings the shards up and then launches a heartbeat
 * thread, which renews this server's entry when a directory is configured. A shard's sign-in goes
 * to the session directory, and the answer returns by shard index. Drain marks the shards and the
 * published entry, and the heartbeat reports once when no match is left. Stop takes things down in
 * a fixed order, because threads and callbacks hold pointers into the shards and the session
 * directory.
 */
#include "services/rooms/RoomShards.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <stdexcept>

#include "services/rooms/AllocationCount.h"

namespace bs {

RoomShards::RoomShards(Options o) : options(std::move(o)) {
    // Tested on options because o has already been moved from.
    if (options.publicHost.empty()) options.publicHost = options.server.host;
}

RoomShards::~RoomShards() {
    Stop();
}

// The port comes from the running shard, since a configured 0 becomes a real port only once it has
// started. An index past the last shard throws std::out_of_range.
std::string RoomShards::Address(size_t i) const {
    return fmt::format("udp://{}:{}", options.publicHost, shards.at(i)->Port());
}

void RoomShards::Start() {
    // The directory hands this address to players; "listen everywhere" is nowhere to connect to.
    if (options.directory && (options.publicHost == "0.0.0.0" || options.publicHost.empty()))
        throw std::runtime_error(
            "rooms.public_host must name the address players reach this room server at "
            "when rooms.host is 0.0.0.0 and a directory is set");
    // One player, one session, one use of a token: over every shard of the process.
    auto sessions = std::make_shared<PlayerSessions>();
    // And one session a player over the directory's servers: the shards queue their sign-ins,
    // the directory's threads make the round trips and end what another server replaced.
    if (options.directory)
        sessionDirectory = std::make_unique<SessionDirectory>(
            SessionDirectory::Options{options.directory->address, options.directory->password},
            [this](int shard, uint32_t connection, const std::string& playerId) {
                if (shard >= 0 && static_cast<size_t>(shard) < shards.size())
                    shards[static_cast<size_t>(shard)]->Evict(connection, playerId);
            },
            [this](int shard, uint32_t connection, bool tokenSpent) {
                if (shard >= 0 && static_cast<size_t>(shard) < shards.size())
                    shards[static_cast<size_t>(shard)]->Confirm(connection, tokenSpent);
            });
    // A count of zero or less still starts one shard, so shards[0] below exists.
    for (int i = 0; i < std::max(1, options.shards); ++i) {
        RoomServer::Options o = options.server;
        if (!o.sessions) o.sessions = sessions;
        // The lambda keeps a bare pointer, so sessionDirectory has to outlive the shards. The
        // index i travels with the question to bring the answer back to the shard that asked.
        if (sessionDirectory)
            o.confirmSignIn = [d = sessionDirectory.get(), i](const std::string& player,
                                                              const std::string& nonce, int64_t expiresAt,
                                                              uint32_t connection) {
                d->Ask({player, nonce, expiresAt, i, connection});
            };
        o.shard = i;
        // Each turn starts from a fresh copy of the options, so with port 7000 three shards take
        // 7000, 7001 and 7002. With 0, each picks its own free port.
        if (o.port != 0) o.port += i;
        auto s = std::make_unique<RoomServer>(o);
        // Started before it joins the vector: if this throws, the vector holds only shards that
        // did start, and Stop can end them.
        s->Start();
        shards.push_back(std::move(s));
    }
    serverId = fmt::format("{}:{}", options.publicHost, shards[0]->Port());
    if (options.directory) directory = std::make_unique<RoomDirectory>(*options.directory);
    if (sessionDirectory) sessionDirectory->Start(serverId);
    stopping = false;
    beat = std::thread([this] { Beat(); });
}

RoomDirectory::Server RoomShards::Entry() const {
    RoomDirectory::Server s;
    s.id = serverId;
    s.draining = draining;
    for (size_t i = 0; i < shards.size(); ++i) {
        const auto& m = shards[i]->Metrics();
        s.shards.push_back({static_cast<int>(i), Address(i), static_cast<int64_t>(m.clients.load()),
                            static_cast<int64_t>(shards[i]->Capacity()),
                            static_cast<int64_t>(m.openRooms.load())});
    }
    return s;
}

void RoomShards::Beat() {
    // With a heartbeat of 5 s the loop still turns about every 100 ms, so a drain or its end is
    // noticed long before the next renewal.
    const auto tick = std::min<std::chrono::milliseconds>(options.heartbeat, std::chrono::milliseconds(100));
    auto nextBeat = std::chrono::steady_clock::now();
    bool reachable = true;
    bool toldDrained = false;
    std::unique_lock lock(beatMutex);
    while (!stopping) {
        if (directory && (std::chrono::steady_clock::now() >= nextBeat || beatNow.exchange(false))) {
            // Released for the round trip, so that Stop and its flag need not wait for the mutex
            // meanwhile.
            lock.unlock();
            try {
                // Three heartbeats of lifetime let the entry survive a failed renewal or two.
                directory->Register(Entry(), options.heartbeat * 3);
                if (!reachable) spdlog::info("rooms: the directory answers again");
                reachable = true;
            } catch (const std::exception& e) {
                // The rooms run on; new matches find this server again once Redis is back.
                if (reachable) spdlog::warn("rooms: cannot renew the directory entry: {}", e.what());
                reachable = false;
            }
            lock.lock();
            // Counted from the end of the attempt, so a slow or failing directory is not asked
            // again at once.
            nextBeat = std::chrono::steady_clock::now() + options.heartbeat;
        }
        if (!toldDrained && Drained()) {
            toldDrained = true;
            spdlog::info("rooms: drained, no match left");
            if (onDrained) {
                lock.unlock();
                // Runs on the heartbeat thread without the lock. It must not call Stop, which
                // joins this very thread.
                onDrained();
                lock.lock();
            }
        }
        beatWake.wait_for(lock, tick, [this] { return stopping; });
    }
}

// A second call, such as the destructor's, finds nothing left to join, unregister or stop.
void RoomShards::Stop() {
    {
        // Set under the mutex so the heartbeat cannot miss the wake between testing the flag and
        // going to sleep.
        std::lock_guard lock(beatMutex);
        stopping = true;
    }
    beatWake.notify_all();
    // Joined before unregistering, or a late renewal could put the entry back.
    if (beat.joinable()) beat.join();
    if (directory && !shards.empty()) {
        try {
            directory->Unregister(serverId);
        } catch (const std::exception& e) {
            spdlog::warn("rooms: cannot leave the directory (the entry expires by itself): {}", e.what());
        }
    }
    directory.reset();
    // Before the shards: its listener ends their connections.
    if (sessionDirectory) sessionDirectory->Stop();
    for (auto& s : shards) s->Stop();
    shards.clear();
    // Freed last, once no shard is left to call Ask through its pointer.
    sessionDirectory.reset();
}

bool RoomShards::Healthy() const {
    if (shards.empty()) return false;
    for (const auto& s : shards)
        if (!s->Healthy()) return false;
    return true;
}

std::string RoomShards::MetricsText() const {
    std::vector<const RoomMetrics*> m;
    for (const auto& s : shards) m.push_back(&s->Metrics());
    std::string text = RoomMetrics::Text(m);
    text += fmt::format(
        "# HELP bs_rooms_draining 1 while the server takes no new room.\n# TYPE bs_rooms_draining gauge\n"
        "bs_rooms_draining {}\n",
        draining ? 1 : 0);
    text += fmt::format(
        "# HELP bs_rooms_allocations_total Heap allocations of the process (0 where not counted).\n"
        "# TYPE bs_rooms_allocations_total counter\nbs_rooms_allocations_total {}\n",
        AllocationCount::Total());
    return text;
}

void RoomShards::Drain() {
    // Only the first call goes on. The flag is set before beatNow, so the renewal it prompts
    // already says draining.
    if (draining.exchange(true)) return;
    spdlog::info("rooms: draining: no new rooms, running matches go on");
    for (auto& s : shards) s->Drain();
    beatNow = true;
    beatWake.notify_all();
}

bool RoomShards::Drained() const {
    if (!draining) return false;
    for (const auto& s : shards)
        if (!s->Drained()) return false;
    return true;
}

}  // namespace bs
