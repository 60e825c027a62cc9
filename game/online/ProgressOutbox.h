#pragma once
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Engine.h"

struct sqlite3;

namespace bs {

class BackendClient;

// The writes a player is owed (a match's progress, rating and coins, coins for an advert or a
// coin pack, the steps that make a bought dancer theirs) on their way to the backend. Each write
// is stored with its Idempotency-Key before it is sent, in one synced transaction, and removed
// only once the backend answered it; what is left is sent again, in order and with the same keys,
// at the next start (once the player is signed in) and whenever the backend answers again. The
// backend applies a keyed write once, so a write sent twice after a lost answer counts once.
//
// An answer of the backend removes a write whether it took it or refused it (a refusal comes back
// the same every time); no answer, a server fault (5xx) or a lapsed session keeps it.
//
// Until a file is opened (the data folder's, at start) the writes are kept in memory only.
class ProgressOutbox : public EngineSystem {
public:
    // One write: the operation's path and request body, and the key it is sent with (empty for an
    // operation without one, such as the player data, which sets values and may come twice).
    struct Write {
        std::string path;
        nlohmann::json body;
        bool keyed = true;
    };
    struct Entry {
        int64_t id = 0;
        std::string player;
        std::string path;
        std::string body;
        std::string key;
    };
    // What waits for a player, as the menu counts it: coins still to be credited, the latest
    // player-data values and rating not yet stored.
    struct Owed {
        int64_t coins = 0;
        std::map<std::string, std::string> data;
        std::optional<int64_t> rank;
        size_t writes = 0;
    };
    using Delivered = std::function<void(bool accepted, const nlohmann::json& answer)>;

    // The writes the game owes: a server function (keyed), the coins of "addCoin", player data.
    static Write Function(const std::string& name, const nlohmann::json& args);
    static Write AddCoin(int64_t coins);
    static Write PlayerData(const std::map<std::string, std::string>& data);

    explicit ProgressOutbox(Engine& engine);
    ~ProgressOutbox() override;
    ProgressOutbox(const ProgressOutbox&) = delete;
    ProgressOutbox& operator=(const ProgressOutbox&) = delete;

    // The engine's outbox, added on first use.
    static ProgressOutbox& Of(Engine& engine);
    // The outbox file in the data folder.
    static std::filesystem::path DefaultFile();

    // Keeps the writes in this file from now on (made when absent); what the memory held moves
    // into it. Called at start, before anything is sent. False, with the reason, when it cannot
    // be opened: the writes stay in memory.
    bool Open(const std::filesystem::path& file, std::string& error);
    bool Durable() const { return durable; }

    // Stores the writes, for this player, in this order, durably before it returns, and starts
    // sending them. Answers their ids; empty when they could not be stored.
    std::vector<int64_t> Add(const std::string& player, const std::vector<Write>& writes);
    // Called once when the write with this id is answered (this process only).
    void WhenDelivered(int64_t id, Delivered onDelivered);

    // How the first try of a submitted write went: the backend took it, refused it (the answer
    // holds its error report), or did not answer, so it is saved and goes again later. A write
    // saved for later is reported again once it is answered (taken or refused).
    enum class Outcome { Accepted, Refused, Saved };
    using Settled = std::function<void(Outcome outcome, const nlohmann::json& answer)>;
    // Add, for a player waiting on the answer: onSettled as above for the last of the writes.
    std::vector<int64_t> Submit(const std::string& player, const std::vector<Write>& writes,
                                Settled onSettled);

    bool IsPending(int64_t id) const;
    std::vector<Entry> Pending(const std::string& player) const;
    Owed OwedTo(const std::string& player) const;
    // The last try of the signed-in player's writes got no answer (or a server fault): what waits
    // is saved and will be sent again.
    bool Stalled() const { return stalled; }

    // Sends the signed-in player's writes now; done runs once none is left, or once a try failed.
    void Flush(std::function<void()> done = {});

    void EarlyUpdate() override;

    // Waits between tries after a failure: doubling from the first to the last.
    static constexpr double firstRetrySeconds = 1;
    static constexpr double lastRetrySeconds = 15;

private:
    bool OpenDatabase(const std::string& name, std::string& error);
    void SendNext();
    void Answered(const Entry& entry, int status, const nlohmann::json& body);
    void Remove(int64_t id);
    void FinishFlush();
    std::optional<Entry> Head(const std::string& player) const;

    BackendClient& client;
    sqlite3* db = nullptr;
    bool durable = false;
    bool sending = false;
    bool stalled = false;
    double retrySeconds = firstRetrySeconds;
    std::chrono::steady_clock::time_point nextTry{};
    std::map<int64_t, Delivered> delivered;
    std::vector<std::function<void()>> flushed;
    std::shared_ptr<const bool> alive = std::make_shared<const bool>(true);
};

}  // namespace bs
