/*
 * Keeps an ordered queue of backend writes in SQLite and sends the signed-in player's oldest one,
 * one at a time. Add commits rows and calls SendNext; the reply reaches Answered, which either
 * removes the row and sends the next or leaves it and sets the time of the next try. EarlyUpdate
 * picks the queue up again once that time has come. The sending flag keeps a second request from
 * starting while one is out. No lock guards this state, so calls and answers must come on one
 * thread.
 */
#include "online/ProgressOutbox.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "online/BackendClient.h"
#include "protocol/ExecuteFunction.h"
#include "protocol/UpdatePlayerData.h"

namespace bs {

namespace {

// One prepared statement, finalized when it goes.
class Statement {
public:
    // A failed prepare leaves stmt null, which operator bool reports. Binding or stepping a null
    // statement only returns an error code, so callers may bind first and test afterwards.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr); }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    explicit operator bool() const { return stmt != nullptr; }
    // Parameters count from 1, while the columns read by Text and Int count from 0.
    // SQLITE_TRANSIENT makes SQLite copy the text, which lets callers pass temporaries such as the
    // result of dump().
    void Bind(int i, const std::string& text) {
        sqlite3_bind_text(stmt, i, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
    void Bind(int i, int64_t value) { sqlite3_bind_int64(stmt, i, value); }
    int Step() { return sqlite3_step(stmt); }
    void Reset() { sqlite3_reset(stmt); }
    std::string Text(int i) const {
        // The pointer is valid only until the statement moves on, so the text is copied out. A
        // NULL column reads as an empty string.
        const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
        return t ? std::string(t, static_cast<size_t>(sqlite3_column_bytes(stmt, i))) : std::string();
    }
    int64_t Int(int i) const { return sqlite3_column_int64(stmt, i); }

private:
    sqlite3_stmt* stmt = nullptr;
};

// The error is written only on failure. SQLite allocates the message, so it is copied and then
// released with sqlite3_free.
bool Exec(sqlite3* db, const char* sql, std::string& error) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &message) == SQLITE_OK) return true;
    error = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    return false;
}

// AUTOINCREMENT keeps the id of a removed row from being given out again, so an id held by a
// caller or in delivered cannot come to mean a newer write. The index serves the lookups by player
// in id order.
constexpr const char* schema =
    "CREATE TABLE IF NOT EXISTS outbox ("
    " id INTEGER PRIMARY KEY AUTOINCREMENT, player TEXT NOT NULL, path TEXT NOT NULL,"
    " body TEXT NOT NULL, idem_key TEXT NOT NULL, created INTEGER NOT NULL);"
    "CREATE INDEX IF NOT EXISTS outbox_player ON outbox (player, id);";

// The column order must match the SELECT lists in Pending and Head: id, player, path, body,
// idem_key.
ProgressOutbox::Entry Read(const Statement& s) {
    return {s.Int(0), s.Text(1), s.Text(2), s.Text(3), s.Text(4)};
}

// A refusal that may pass when sent again later: no answer, a server fault, a lapsed session,
// too many requests.
bool Retryable(int status) {
    return status == 0 || status >= 500 || status == 401 || status == 408 || status == 429;
}

}  // namespace

ProgressOutbox::ProgressOutbox(Engine& e) : client(BackendClient::Of(e)) {
    std::string error;
    // Starting with a database in memory lets writes be added before Open names a file.
    if (!OpenDatabase(":memory:", error)) Log::Error("the progress outbox cannot start: {}", error);
    // The client may go first as the engine ends (it was there first), or last: the call
    // checks that this outbox is still there.
    client.onAnswered = [this, life = std::weak_ptr<const bool>(alive)] {
        // The backend is there again: what waits goes at once rather than after the wait.
        if (!life.expired() && stalled) nextTry = {};
    };
}

ProgressOutbox::~ProgressOutbox() {
    sqlite3_close(db);
}

ProgressOutbox& ProgressOutbox::Of(Engine& engine) {
    if (auto* o = engine.GetSystem<ProgressOutbox>()) return *o;
    return *engine.AddSystem<ProgressOutbox>(engine);
}

std::filesystem::path ProgressOutbox::DefaultFile() {
    return Paths::DataDir() / "outbox.sqlite";
}

ProgressOutbox::Write ProgressOutbox::Function(const std::string& name, const nlohmann::json& args) {
    return {ExecuteFunction::path, ExecuteFunction::Request{name, args}.ToJson(), true};
}

ProgressOutbox::Write ProgressOutbox::AddCoin(int64_t coins) {
    return Function(ExecuteFunction::addCoin, ExecuteFunction::AddCoinArgs(coins));
}

ProgressOutbox::Write ProgressOutbox::PlayerData(const std::map<std::string, std::string>& data) {
    // Values set, not added: a second copy changes nothing, so it goes without a key.
    return {UpdatePlayerData::path, UpdatePlayerData::Request{data}.ToJson(), false};
}

// The new database is made ready before db is replaced, so a failure leaves the previous one in
// use with its rows.
bool ProgressOutbox::OpenDatabase(const std::string& name, std::string& error) {
    sqlite3* opened = nullptr;
    if (sqlite3_open_v2(name.c_str(), &opened, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // SQLite can return a handle even when opening fails; it holds the reason and still has to
        // be closed.
        error = opened ? sqlite3_errmsg(opened) : "out of memory";
        sqlite3_close(opened);
        return false;
    }
    // A commit is on the disk when it returns; a second game on the same folder waits its turn.
    sqlite3_busy_timeout(opened, 5000);
    if (!Exec(opened, "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;", error) ||
        !Exec(opened, schema, error)) {
        sqlite3_close(opened);
        return false;
    }
    if (db) {
        {
            // What waited in memory keeps its order behind what the file holds already.
            Statement all(db, "SELECT id, player, path, body, idem_key, created FROM outbox ORDER BY id");
            Statement put(
                opened,
                "INSERT INTO outbox (player, path, body, idem_key, created) VALUES (?1, ?2, ?3, ?4, ?5)");
            while (all && put && all.Step() == SQLITE_ROW) {
                // Column 0, the old id, is left out, so the file assigns new ones: if its highest
                // id so far is 7, rows 1 and 2 from memory become 8 and 9.
                for (int i = 1; i <= 4; ++i) put.Bind(i, all.Text(i));
                put.Bind(5, all.Int(5));
                put.Step();
                put.Reset();
            }
        }
        // The block above has ended, so both statements are finalized; sqlite3_close refuses a
        // connection that still has open ones.
        sqlite3_close(db);
    }
    db = opened;
    return true;
}

bool ProgressOutbox::Open(const std::filesystem::path& file, std::string& error) {
    // The rows get new ids in the file: a write on its way would remove another one.
    if (sending) {
        error = "the progress outbox is sending; open its file before anything is sent";
        return false;
    }
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!OpenDatabase(file.string(), error)) {
        error = "the progress outbox " + file.string() + " cannot be opened (" + error +
                "); what this session earns is kept in memory until it reaches the game server";
        return false;
    }
    durable = true;
    // These callbacks are keyed by the old ids, which may now belong to other rows. They are
    // dropped without being called.
    delivered.clear();
    nextTry = {};
    return true;
}

std::vector<int64_t> ProgressOutbox::Add(const std::string& player, const std::vector<Write>& writes) {
    std::vector<int64_t> ids;
    std::string error;
    // IMMEDIATE takes the write lock at the start, so waiting for another process happens here and
    // not halfway through the inserts.
    if (!db || !Exec(db, "BEGIN IMMEDIATE", error)) {
        Log::Error("the progress outbox cannot store a write: {}", error);
        return ids;
    }
    const auto now =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    for (const Write& w : writes) {
        Statement put(
            db, "INSERT INTO outbox (player, path, body, idem_key, created) VALUES (?1, ?2, ?3, ?4, ?5)");
        put.Bind(1, player);
        put.Bind(2, w.path);
        put.Bind(3, w.body.dump());
        // The key is made once and stored with the row, so each retry carries the same one. A
        // write without a key stores an empty string, as the column is NOT NULL.
        put.Bind(4, w.keyed ? BackendClient::NewIdempotencyKey() : std::string());
        put.Bind(5, static_cast<int64_t>(now));
        if (!put || put.Step() != SQLITE_DONE) {
            Log::Error("the progress outbox cannot store a write: {}", sqlite3_errmsg(db));
            Exec(db, "ROLLBACK", error);
            return {};
        }
        ids.push_back(sqlite3_last_insert_rowid(db));
    }
    if (!Exec(db, "COMMIT", error)) {
        Log::Error("the progress outbox cannot store a write: {}", error);
        Exec(db, "ROLLBACK", error);
        return {};
    }
    nextTry = {};
    // SendNext does not look at nextTry, so a new write also cuts short the wait after a failure.
    // What goes out is the signed-in player's oldest write, not necessarily one of these.
    SendNext();
    return ids;
}

void ProgressOutbox::WhenDelivered(int64_t id, Delivered onDelivered) {
    delivered[id] = std::move(onDelivered);
}

// The delivery callback reports Accepted or Refused, the flush callback Saved. On a 200 the row is
// already gone when the flush ends, so Saved is not reported; on a 503 Saved comes first and the
// final outcome after a later try. When the player is not signed in, Saved is reported before this
// returns.
std::vector<int64_t> ProgressOutbox::Submit(const std::string& player, const std::vector<Write>& writes,
                                            Settled onSettled) {
    std::vector<int64_t> ids = Add(player, writes);
    // Nothing was stored, so onSettled is not called; the caller has to check for an empty result.
    if (ids.empty()) return ids;
    const int64_t last = ids.back();
    WhenDelivered(last, [onSettled](bool accepted, const nlohmann::json& answer) {
        if (onSettled) onSettled(accepted ? Outcome::Accepted : Outcome::Refused, answer);
    });
    // A try that ends without an answer ends the flush with the write still waiting.
    Flush([this, last, onSettled] {
        if (IsPending(last) && onSettled) onSettled(Outcome::Saved, nlohmann::json());
    });
    return ids;
}

bool ProgressOutbox::IsPending(int64_t id) const {
    Statement s(db, "SELECT 1 FROM outbox WHERE id = ?1");
    s.Bind(1, id);
    return s && s.Step() == SQLITE_ROW;
}

std::vector<ProgressOutbox::Entry> ProgressOutbox::Pending(const std::string& player) const {
    std::vector<Entry> out;
    Statement s(db, "SELECT id, player, path, body, idem_key FROM outbox WHERE player = ?1 ORDER BY id");
    s.Bind(1, player);
    while (s && s.Step() == SQLITE_ROW) out.push_back(Read(s));
    return out;
}

std::optional<ProgressOutbox::Entry> ProgressOutbox::Head(const std::string& player) const {
    Statement s(db,
                "SELECT id, player, path, body, idem_key FROM outbox WHERE player = ?1 ORDER BY id LIMIT 1");
    s.Bind(1, player);
    if (!s || s.Step() != SQLITE_ROW) return std::nullopt;
    return Read(s);
}

// Works out the totals from the stored bodies in id order: coins add up, while later data values
// and ranks replace earlier ones. Adding 50 and 20 coins gives 70; ranks 1200 and then 1180 give
// 1180.
ProgressOutbox::Owed ProgressOutbox::OwedTo(const std::string& player) const {
    Owed owed;
    for (const Entry& e : Pending(player)) {
        ++owed.writes;
        // Parsing without exceptions turns a malformed body into a value that is not an object.
        // Such a row still counts in writes.
        const auto body = nlohmann::json::parse(e.body, nullptr, false);
        if (!body.is_object()) continue;
        if (e.path == UpdatePlayerData::path && body.contains("data") && body["data"].is_object()) {
            for (const auto& [key, value] : body["data"].items())
                if (value.is_string()) owed.data[key] = value.get<std::string>();
        } else if (e.path == ExecuteFunction::path) {
            const std::string name = body.value("functionName", "");
            const auto args = body.value("functionParameter", nlohmann::json::object());
            if (name == ExecuteFunction::addCoin && args.contains("val") && args["val"].is_number_integer())
                owed.coins += args["val"].get<int64_t>();
            else if (name == ExecuteFunction::updateELORank && args.contains("Rank") &&
                     args["Rank"].is_number_integer())
                owed.rank = args["Rank"].get<int64_t>();
        }
    }
    return owed;
}

void ProgressOutbox::Flush(std::function<void()> done) {
    if (done) flushed.push_back(std::move(done));
    nextTry = {};
    // While a request is out, Answered carries the queue on and runs the callback stored above.
    if (!sending) SendNext();
}

void ProgressOutbox::EarlyUpdate() {
    if (sending || !client.SignedIn() || std::chrono::steady_clock::now() < nextTry) return;
    SendNext();
}

// Does nothing while a request is out. With no player signed in or nothing waiting, it ends the
// flush instead.
void ProgressOutbox::SendNext() {
    if (sending) return;
    const std::optional<Entry> head = client.SignedIn() ? Head(client.PlayerId()) : std::nullopt;
    if (!head) {
        stalled = false;
        // Nothing to send: looked at again when a write comes or the player changes.
        nextTry = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        FinishFlush();
        return;
    }
    sending = true;
    // The entry is captured by value because head is gone by the time the answer arrives.
    client.SendKept(head->path, head->body, head->key,
                    [this, entry = *head](const BackendClient::RawAnswer& a) {
                        Answered(entry, a.status, a.Ok() ? a.body : a.error.ToJson());
                    });
}

void ProgressOutbox::Answered(const Entry& entry, int status, const nlohmann::json& body) {
    sending = false;
    // The row stays at the head, so later writes of this player cannot overtake it.
    if (Retryable(status)) {
        stalled = true;
        Log::Warn("progress outbox: {} not delivered yet (HTTP {}); saved, sent again in {} s", entry.path,
                  status, retrySeconds);
        nextTry = std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(static_cast<int64_t>(retrySeconds * 1000));
        // Repeated failures wait 1, 2, 4, 8 and then 15 seconds each time, as 16 is capped; a
        // final answer resets this to 1.
        retrySeconds = std::min(retrySeconds * 2, lastRetrySeconds);
        FinishFlush();
        return;
    }
    const bool accepted = status >= 200 && status < 300;
    if (!accepted)
        Log::Warn("progress outbox: the game server refused {} (HTTP {}): {}", entry.path, status,
                  body.dump());
    Remove(entry.id);
    stalled = false;
    retrySeconds = firstRetrySeconds;
    if (auto it = delivered.find(entry.id); it != delivered.end()) {
        // Moved out and erased before the call, since the callback may submit more writes and
        // change the map.
        Delivered call = std::move(it->second);
        delivered.erase(it);
        if (call) call(accepted, body);
    }
    // If the callback has already started another send, this returns at once.
    SendNext();
}

void ProgressOutbox::Remove(int64_t id) {
    Statement s(db, "DELETE FROM outbox WHERE id = ?1");
    s.Bind(1, id);
    if (!s || s.Step() != SQLITE_DONE)
        Log::Error("the progress outbox cannot remove a write: {}", sqlite3_errmsg(db));
}

void ProgressOutbox::FinishFlush() {
    // The list is taken over first, so a callback that calls Flush adds to a new list and not to
    // the one being walked.
    auto calls = std::move(flushed);
    flushed.clear();
    for (auto& call : calls) call();
}

}  // namespace bs
