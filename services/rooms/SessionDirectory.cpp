#include "services/rooms/SessionDirectory.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <stdexcept>
#include <vector>

#include "services/rooms/RedisLink.h"

namespace bs {

namespace {

constexpr const char* kSessionPrefix = "bs:rooms:session:";
constexpr const char* kEndPrefix = "bs:rooms:end:";
constexpr const char* kNoncePrefix = "bs:rooms:nonce:";
constexpr int64_t kSkewSeconds = 60;  // past a token's expiry, for the servers' clocks
// A list nobody takes (its server died) goes after this.
constexpr const char* kEndListLifeMs = "60000";
constexpr const char* kWaitSeconds = "0.2";  // each wait on the list; Stop waits at most this

// "a\tb\tc" into its fields.
std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    for (;;) {
        const auto tab = text.find('\t', at);
        out.push_back(text.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
        if (tab == std::string::npos) return out;
        at = tab + 1;
    }
}

}  // namespace

SessionDirectory::SessionDirectory(Options o, End e, Answer a)
    : options(std::move(o)), end(std::move(e)), answer(std::move(a)) {}

SessionDirectory::~SessionDirectory() {
    Stop();
}

void SessionDirectory::Start(const std::string& id) {
    serverId = id;
    {
        std::lock_guard lock(mutex);
        stopping = false;
    }
    writer = std::thread([this] { Write(); });
    listener = std::thread([this] { Listen(); });
}

void SessionDirectory::Stop() {
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    wake.notify_all();
    if (writer.joinable()) writer.join();
    if (listener.joinable()) listener.join();
}

void SessionDirectory::Ask(SignIn signIn) {
    {
        std::lock_guard lock(mutex);
        if (queue.size() >= mostQueued) queue.pop_front();
        queue.push_back(std::move(signIn));
    }
    wake.notify_all();  // the listener waits on it too, while Redis is away
}

bool SessionDirectory::Publish(RedisLink& redis, const SignIn& s) {
    // Kept until the token could no longer sign in anyway.
    const auto fresh = redis.Command({"SET", fmt::format("{}{}\t{}", kNoncePrefix, s.playerId, s.nonce),
                                      serverId, "NX", "EXAT", std::to_string(s.expiresAt + kSkewSeconds)});
    if (fresh.nil) return false;
    const std::string session = fmt::format("{}\t{}\t{}", serverId, s.shard, s.connection);
    const auto older = redis.Command({"SET", kSessionPrefix + s.playerId, session, "GET", "EX",
                                      std::to_string(options.sessionLife.count())});
    if (older.nil || older.text.empty()) return true;
    const auto f = Fields(older.text);
    // This server's own older session was ended by its shards when this one signed in.
    if (f.size() != 3 || f[0] == serverId) return true;
    const std::string list = kEndPrefix + f[0];
    redis.Command({"RPUSH", list, fmt::format("{}\t{}\t{}", f[1], f[2], s.playerId)});
    redis.Command({"PEXPIRE", list, kEndListLifeMs});
    return true;
}

void SessionDirectory::Write() {
    RedisLink redis(options.address, options.password, options.timeout);
    bool reachable = true;
    std::unique_lock lock(mutex);
    while (true) {
        wake.wait(lock, [this] { return stopping || !queue.empty(); });
        if (stopping) return;
        SignIn s = std::move(queue.front());
        queue.pop_front();
        lock.unlock();
        bool spent = false;
        try {
            spent = !Publish(redis, s);
            if (!reachable) spdlog::info("rooms: the directory takes sign-ins again");
            reachable = true;
        } catch (const std::exception& e) {
            // The player plays on; only a sign-in on another server would not end this one, and a
            // token spent there would sign in here once more.
            if (reachable)
                spdlog::warn(
                    "rooms: a sign-in cannot be checked with the directory (this server's own "
                    "checks stand alone meanwhile): {}",
                    e.what());
            reachable = false;
        }
        answer(s.shard, s.connection, spent);
        lock.lock();
    }
}

void SessionDirectory::Listen() {
    // Its own link: a wait on the list holds it for the wait's length.
    RedisLink redis(options.address, options.password, options.timeout + std::chrono::seconds(1));
    const std::string list = kEndPrefix + serverId;
    bool reachable = true;
    for (;;) {
        {
            std::lock_guard lock(mutex);
            if (stopping) return;
        }
        try {
            const auto r = redis.Command({"BLPOP", list, kWaitSeconds});
            reachable = true;
            if (r.items.size() != 2 || !r.items[1]) continue;
            const auto f = Fields(*r.items[1]);
            if (f.size() != 3) continue;
            try {
                end(std::stoi(f[0]), static_cast<uint32_t>(std::stoul(f[1])), f[2]);
            } catch (const std::logic_error&) {
                spdlog::warn("rooms: the directory named a session that does not read: {}", *r.items[1]);
            }
        } catch (const std::exception& e) {
            if (reachable)
                spdlog::warn("rooms: cannot take the sessions to end from the directory: {}", e.what());
            reachable = false;
            std::unique_lock lock(mutex);
            wake.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping; });
        }
    }
}

}  // namespace bs
