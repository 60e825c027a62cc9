/*
 * Runs store work as PostgreSQL transactions on pooled libpq connections. DoWrite() and DoRead()
 * borrow a connection with Take(), wrap the callback in BEGIN and COMMIT, roll back when it throws
 * and hand the connection to Return(), which drops it if it is broken. Statements with parameters
 * go through Run(), which prepares each once per connection; a failed one becomes a StoreError,
 * whose kind decides whether DoWrite() tries again. The mutex guards idle and open and is not held
 * while connecting or running SQL.
 */
#include "services/common/PostgresStore.h"

#include <libpq-fe.h>

#include <cstring>
#include <string>
#include <unordered_map>

#include "services/common/StoreError.h"

namespace bs {

namespace {

constexpr Oid int8Oid = 20;
constexpr Oid textOid = 25;

// Must be called before PQclear(), as the texts belong to res. The SQLSTATE decides the kind:
// class 23 is a constraint violation, 40001 a serialization failure, 40P01 a deadlock, 08 and 57P
// a connection that failed or a server that is shutting down or not ready. Without a state, the
// connection's own status decides.
StoreError ErrorOf(PGresult* res, PGconn* conn, std::string_view what) {
    const char* state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
    std::string msg = res ? PQresultErrorMessage(res) : PQerrorMessage(conn);
    while (!msg.empty() && (msg.back() == '\n' || msg.back() == ' ')) msg.pop_back();
    auto kind = StoreError::Kind::Other;
    if (state) {
        std::string s(state);
        if (s.rfind("23", 0) == 0)
            kind = StoreError::Kind::Constraint;
        else if (s == "40001" || s == "40P01")
            kind = StoreError::Kind::Conflict;
        else if (s.rfind("08", 0) == 0 || s.rfind("57P", 0) == 0)
            kind = StoreError::Kind::Unavailable;
    } else if (PQstatus(conn) != CONNECTION_OK) {
        kind = StoreError::Kind::Unavailable;
    }
    return StoreError(kind, std::string(what) + ": " + msg);
}

}  // namespace

// One libpq connection with its prepared statements.
class PostgresConnection : public StoreTx {
public:
    PostgresConnection(const StoreSettings& s) {
        conn = PQconnectdb(s.postgresUrl.c_str());
        if (PQstatus(conn) != CONNECTION_OK) {
            // libpq returns a connection object even when connecting failed, so it has to be
            // finished, and its message copied before that.
            std::string msg = PQerrorMessage(conn);
            PQfinish(conn);
            conn = nullptr;
            throw StoreError(StoreError::Kind::Unavailable, "cannot connect to PostgreSQL: " + msg);
        }
        try {
            Setup(s);
        } catch (...) {
            // The destructor does not run for an object whose constructor threw, so the connection
            // is closed here.
            PQfinish(conn);
            conn = nullptr;
            throw;
        }
    }
    ~PostgresConnection() override {
        if (conn) PQfinish(conn);
    }

    bool Healthy() const { return conn && PQstatus(conn) == CONNECTION_OK; }

    // The advisory lock that serialises schema changes of one schema across processes.
    static std::string MigrationLockName(const StoreSettings& s) {
        return "beatstage schema " + s.postgresSchema;
    }

    std::vector<StoreRow> Query(std::string_view sql, Params params) override {
        PGresult* res = Run(sql, params);
        std::vector<StoreRow> rows;
        int n = PQntuples(res);
        int cols = PQnfields(res);
        rows.reserve(n);
        for (int r = 0; r < n; ++r) {
            StoreRow row;
            row.columns.resize(cols);
            for (int c = 0; c < cols; ++c)
                if (!PQgetisnull(res, r, c))
                    row.columns[c] = StoreValue(std::string(PQgetvalue(res, r, c), PQgetlength(res, r, c)));
            rows.push_back(std::move(row));
        }
        PQclear(res);
        return rows;
    }

    int64_t Exec(std::string_view sql, Params params) override {
        PGresult* res = Run(sql, params);
        // libpq gives the count as text, "3" after an UPDATE of three rows, and an empty string
        // for statements without a count, which is taken as 0.
        const char* n = PQcmdTuples(res);
        int64_t changed = (n && *n) ? std::stoll(n) : 0;
        PQclear(res);
        return changed;
    }

    void Script(std::string_view sql) override {
        std::string text(sql);
        PGresult* res = PQexec(conn, text.c_str());
        auto st = PQresultStatus(res);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            auto e = ErrorOf(res, conn, "statement failed");
            PQclear(res);
            throw e;
        }
        PQclear(res);
    }

private:
    void Setup(const StoreSettings& s) {
        Script("SET client_min_messages = warning");
        if (s.postgresSchema.empty()) return;
        std::string quoted = QuoteIdent(s.postgresSchema);
        if (Query("SELECT 1 FROM pg_namespace WHERE nspname = $1", {s.postgresSchema}).empty()) {
            // Two instances creating it at once would race inside the catalog: take turns.
            Script("BEGIN");
            // Another instance may have created the schema between the check above and getting
            // this lock, hence IF NOT EXISTS below. The lock is released by the COMMIT.
            Query("SELECT pg_advisory_xact_lock(hashtext($1))", {MigrationLockName(s)});
            Script("CREATE SCHEMA IF NOT EXISTS " + quoted);
            Script("COMMIT");
        }
        Script("SET search_path TO " + quoted);
    }

    // Doubles the quotes inside a name: a"b becomes "a""b".
    static std::string QuoteIdent(const std::string& name) {
        std::string out = "\"";
        for (char c : name) {
            if (c == '"') out += '"';
            out += c;
        }
        return out + "\"";
    }

    PGresult* Run(std::string_view sql, Params params) {
        std::string key(sql);
        std::vector<Oid> types;
        std::vector<std::string> texts;
        std::vector<const char*> values;
        types.reserve(params.size());
        texts.reserve(params.size());
        for (const auto& p : params) {
            switch (p.kind) {
                case StoreValue::Kind::Null:
                    // Type 0 leaves it to the server to infer the parameter's type from the
                    // statement.
                    types.push_back(0);
                    texts.emplace_back();
                    break;
                case StoreValue::Kind::Int:
                    types.push_back(int8Oid);
                    texts.push_back(std::to_string(p.i));
                    break;
                case StoreValue::Kind::Text:
                    types.push_back(textOid);
                    texts.push_back(p.s);
                    break;
            }
        }
        // The pointers are taken once texts is complete, since a vector that grows moves its
        // strings and would leave earlier pointers dangling.
        size_t i = 0;
        for (const auto& p : params) {
            values.push_back(p.kind == StoreValue::Kind::Null ? nullptr : texts[i].c_str());
            ++i;
        }
        // Statements are prepared once per connection, keyed by their text and parameter kinds.
        std::string typeKey;
        for (Oid t : types) typeKey += std::to_string(t) + ",";
        // An int and a text parameter give "20,25,|" followed by the SQL. The types belong in the
        // key because they are fixed when a statement is prepared.
        std::string cacheKey = typeKey + "|" + key;
        auto it = prepared.find(cacheKey);
        if (it == prepared.end()) {
            // Entries are never removed, so the map's size gives an unused name: s0, then s1 and
            // so on.
            std::string name = "s" + std::to_string(prepared.size());
            PGresult* res =
                PQprepare(conn, name.c_str(), key.c_str(), static_cast<int>(types.size()), types.data());
            if (PQresultStatus(res) != PGRES_COMMAND_OK) {
                auto e = ErrorOf(res, conn, "cannot prepare \"" + key.substr(0, 60) + "\"");
                PQclear(res);
                throw e;
            }
            PQclear(res);
            it = prepared.emplace(cacheKey, name).first;
        }
        PGresult* res = PQexecPrepared(conn, it->second.c_str(), static_cast<int>(values.size()),
                                       values.data(), nullptr, nullptr, 0);
        auto st = PQresultStatus(res);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            auto e = ErrorOf(res, conn, "statement failed (" + key.substr(0, 60) + ")");
            PQclear(res);
            throw e;
        }
        return res;
    }

    PGconn* conn = nullptr;
    std::unordered_map<std::string, std::string> prepared;
};

PostgresStore::PostgresStore(const StoreSettings& s) : settings(s) {
    if (settings.postgresUrl.empty())
        throw StoreError(StoreError::Kind::Other, "no PostgreSQL connection string is set");
    Return(Take());  // fails now, at start-up, when the server cannot be reached
}

// Defined here, where PostgresConnection is a complete type, as destroying the idle connections
// requires.
PostgresStore::~PostgresStore() = default;

// Reuses the connection returned last, opens a new one while open is below the limit, and
// otherwise waits without a time limit. open counts lent and idle connections alike. A callback
// that starts a second transaction holds one connection while waiting for another, which with a
// pool of 1 never comes.
std::unique_ptr<PostgresConnection> PostgresStore::Take() {
    std::unique_lock lock(mutex);
    for (;;) {
        if (!idle.empty()) {
            auto c = std::move(idle.back());
            idle.pop_back();
            return c;
        }
        if (open < std::max(settings.postgresPool, 1)) {
            // Claims the slot before unlocking, so that others cannot pass the limit while this
            // one connects; a failed connect gives it back.
            ++open;
            lock.unlock();
            try {
                return std::make_unique<PostgresConnection>(settings);
            } catch (...) {
                std::lock_guard relock(mutex);
                --open;
                throw;
            }
        }
        freed.wait(lock);
    }
}

void PostgresStore::Return(std::unique_ptr<PostgresConnection> c) {
    {
        std::lock_guard lock(mutex);
        if (c && c->Healthy()) {
            idle.push_back(std::move(c));
        } else {
            --open;  // a broken connection is dropped; the next Take opens a fresh one
        }
    }
    freed.notify_one();
}

// After a conflict fn runs again from its start, at most nine times in all (attempts 0 to 8), so
// whatever it changes outside the transaction must bear repeating. Other errors go to the caller
// at once.
void PostgresStore::DoWrite(const std::function<void(StoreTx&)>& fn) {
    for (int attempt = 0;; ++attempt) {
        auto c = Take();
        try {
            c->Script("BEGIN");
            fn(*c);
            c->Script("COMMIT");
            Return(std::move(c));
            return;
        } catch (const StoreError& e) {
            try {
                // On a broken connection ROLLBACK fails too; that is swallowed, so the caller gets
                // the first error, and Return() drops the connection.
                c->Script("ROLLBACK");
            } catch (...) {
            }
            Return(std::move(c));
            if (e.kind == StoreError::Kind::Conflict && attempt < 8) continue;
            throw;
        } catch (...) {
            try {
                c->Script("ROLLBACK");
            } catch (...) {
            }
            Return(std::move(c));
            throw;
        }
    }
}

// REPEATABLE READ gives all queries in fn the same snapshot. A failed read is not run again.
void PostgresStore::DoRead(const std::function<void(StoreTx&)>& fn) {
    auto c = Take();
    try {
        c->Script("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
        fn(*c);
        c->Script("COMMIT");
    } catch (...) {
        try {
            c->Script("ROLLBACK");
        } catch (...) {
        }
        Return(std::move(c));
        throw;
    }
    Return(std::move(c));
}

void PostgresStore::WithMigrationLock(const std::function<void()>& fn) {
    // A connection of its own, outside the pool: the migrations use the pool meanwhile.
    PostgresConnection lock(settings);
    const std::string name = PostgresConnection::MigrationLockName(settings);
    // The constructor has already created a configured schema, so connections the pool opens
    // during fn() find it and do not ask for this same lock, which they could not get until fn()
    // ends.
    lock.Query("SELECT pg_advisory_lock(hashtext($1))", {name});
    // If fn() throws, the destructor closes the connection, and the server releases the lock with
    // the session.
    fn();
    lock.Query("SELECT pg_advisory_unlock(hashtext($1))", {name});
}

void PostgresStore::Backup(const std::string&) {
    throw StoreError(StoreError::Kind::Other,
                     "online backups of a PostgreSQL store are taken with pg_dump or the server's own "
                     "base backups, not by this command");
}

}  // namespace bs
