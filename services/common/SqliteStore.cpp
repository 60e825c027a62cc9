/*
 * Stores data in one SQLite file, with a single writer thread and a pool of read-only connections.
 * DoWrite queues a job and blocks; WriterLoop runs waiting jobs as one transaction and wakes their
 * callers after the commit. DoRead borrows a pooled connection and runs its callback in a read
 * transaction, which WAL mode lets go on beside the writer. A second thread copies the log back
 * into the database. The job queue and the stopping flag share jobsMutex; readersMutex guards the
 * pool.
 */
#include "services/common/SqliteStore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <unordered_map>

#include "services/common/StoreError.h"

namespace bs {

namespace {

// Connections report extended codes, whose low byte is the basic one, hence the mask: 2067 (a
// unique violation) & 0xff is 19, SQLITE_CONSTRAINT. Call it before using db for anything else, as
// the message is that of the latest call.
StoreError ErrorOf(sqlite3* db, int rc, std::string_view what) {
    int ext = sqlite3_extended_errcode(db);
    auto kind = StoreError::Kind::Other;
    if ((rc & 0xff) == SQLITE_CONSTRAINT)
        kind = StoreError::Kind::Constraint;
    else if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        kind = StoreError::Kind::Conflict;
    (void)ext;
    return StoreError(kind, std::string(what) + ": " + sqlite3_errmsg(db));
}

}  // namespace

// One connection with its cache of prepared statements.
class SqliteConnection : public StoreTx {
public:
    // If this throws, the destructor does not run, so each failure path closes the handle itself.
    SqliteConnection(const std::string& path, bool readOnly) {
        int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        // Turns off SQLite's own locking of the connection, so two threads must not use one at the
        // same time. The store keeps to this by giving each connection to one thread at a time.
        flags |= SQLITE_OPEN_NOMUTEX;
        int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
        if (rc != SQLITE_OK) {
            std::string msg = db ? sqlite3_errmsg(db) : "out of memory";
            if (db) sqlite3_close(db);
            db = nullptr;
            throw StoreError(StoreError::Kind::Unavailable, "cannot open the database " + path + ": " + msg);
        }
        try {
            sqlite3_busy_timeout(db, 10000);
            sqlite3_extended_result_codes(db, 1);
            if (!readOnly) {
                // Switching a new file to WAL needs it alone for a moment, and SQLite answers "busy"
                // at once rather than wait when another process (an admin command, a second server
                // starting) does the same: try again for a while.
                for (int attempt = 0;; ++attempt) {
                    try {
                        Script("PRAGMA journal_mode=WAL");
                        break;
                    } catch (const StoreError& e) {
                        // Gives up after 200 pauses of 10 ms, about two seconds; errors other than
                        // a conflict are passed on at once.
                        if (e.kind != StoreError::Kind::Conflict || attempt >= 200) throw;
                        std::this_thread::sleep_for(std::chrono::milliseconds(10));
                    }
                }
                // In WAL mode FULL syncs the log at each commit, so a committed write survives a
                // power loss.
                Script("PRAGMA synchronous=FULL");
            }
            // SQLite keeps this setting per connection, and it cannot be changed inside a
            // transaction.
            Script("PRAGMA foreign_keys=ON");
        } catch (...) {
            sqlite3_close(db);
            db = nullptr;
            throw;
        }
    }
    ~SqliteConnection() override {
        // sqlite3_close refuses to close a connection that still has unfinalized statements, so
        // these go first.
        for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
        if (db) sqlite3_close(db);
    }

    std::vector<StoreRow> Query(std::string_view sql, Params params) override {
        sqlite3_stmt* stmt = Bind(sql, params);
        std::vector<StoreRow> rows;
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            StoreRow row;
            int n = sqlite3_column_count(stmt);
            row.columns.resize(n);
            for (int i = 0; i < n; ++i) {
                switch (sqlite3_column_type(stmt, i)) {
                    case SQLITE_NULL:
                        break;
                    case SQLITE_INTEGER:
                        row.columns[i] = StoreValue(int64_t(sqlite3_column_int64(stmt, i)));
                        break;
                    // Floating-point and blob values arrive here too and come out as strings. The
                    // text must be fetched before its length, because fetching may convert the
                    // value and change its size.
                    default: {
                        auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
                        row.columns[i] =
                            StoreValue(std::string(text ? text : "", sqlite3_column_bytes(stmt, i)));
                    }
                }
            }
            rows.push_back(std::move(row));
        }
        Finish(stmt, rc, sql);
        return rows;
    }

    // The count comes from the latest INSERT, UPDATE or DELETE on the connection, so after a
    // statement such as BEGIN the result means nothing.
    int64_t Exec(std::string_view sql, Params params) override {
        sqlite3_stmt* stmt = Bind(sql, params);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        Finish(stmt, rc, sql);
        return sqlite3_changes64(db);
    }

    void Script(std::string_view sql) override {
        std::string text(sql);
        char* err = nullptr;
        int rc = sqlite3_exec(db, text.c_str(), nullptr, nullptr, &err);
        if (rc != SQLITE_OK) {
            std::string msg = err ? err : "";
            sqlite3_free(err);
            auto e = ErrorOf(db, rc, "statement failed");
            throw StoreError(e.kind, "statement failed: " + msg);
        }
    }

    sqlite3* Handle() const { return db; }

private:
    // Statements are cached by their exact text and kept until the connection closes. Pass values
    // as parameters: SQL with values written into it would add an entry for each one.
    sqlite3_stmt* Bind(std::string_view sql, Params params) {
        std::string key(sql);
        auto it = statements.find(key);
        sqlite3_stmt* stmt;
        if (it == statements.end()) {
            int rc = sqlite3_prepare_v3(db, key.c_str(), static_cast<int>(key.size()),
                                        SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
            if (rc != SQLITE_OK) throw ErrorOf(db, rc, "cannot prepare \"" + key + "\"");
            statements.emplace(key, stmt);
        } else {
            stmt = it->second;
        }
        // $1, $2, ... are named parameters to SQLite: bind each by its name.
        int n = 1;
        for (const auto& p : params) {
            // SQLite numbers named parameters by first appearance: in "b = $2 AND a = $1", $2 has
            // index 1. Binding by position would swap the two.
            std::string name = "$" + std::to_string(n++);
            int idx = sqlite3_bind_parameter_index(stmt, name.c_str());
            if (idx == 0) continue;
            switch (p.kind) {
                case StoreValue::Kind::Null:
                    sqlite3_bind_null(stmt, idx);
                    break;
                case StoreValue::Kind::Int:
                    sqlite3_bind_int64(stmt, idx, p.i);
                    break;
                case StoreValue::Kind::Text:
                    sqlite3_bind_text(stmt, idx, p.s.data(), static_cast<int>(p.s.size()), SQLITE_TRANSIENT);
                    break;
            }
        }
        return stmt;
    }

    // Resets before throwing, so a failed statement can be reused from the cache and does not hold
    // a transaction open. Clearing the bindings keeps old values out of the next run.
    void Finish(sqlite3_stmt* stmt, int rc, std::string_view sql) {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        if (rc != SQLITE_DONE)
            throw ErrorOf(db, rc, "statement failed (" + std::string(sql.substr(0, 60)) + ")");
    }

    sqlite3* db = nullptr;
    std::unordered_map<std::string, sqlite3_stmt*> statements;
};

// Lives on the stack of DoWrite, which waits on done, so the queue holds plain pointers. The
// writer sets error before done, and the caller reads it afterwards.
struct SqliteStore::Job {
    const std::function<void(StoreTx&)>* fn;
    std::exception_ptr error;
    std::promise<void> done;
};

SqliteStore::SqliteStore(const StoreSettings& s) : settings(s) {
    if (settings.sqlitePath.empty())
        throw StoreError(StoreError::Kind::Other, "no SQLite database path is set");
    auto dir = std::filesystem::path(settings.sqlitePath).parent_path();
    // A bare file name has an empty parent, for which there is nothing to create.
    if (!dir.empty()) std::filesystem::create_directories(dir);
    writer = std::make_unique<SqliteConnection>(settings.sqlitePath, false);
    // The writer never checkpoints itself (that would stall every write waiting behind it);
    // a thread of its own copies the log back into the database beside the writer.
    writer->Script("PRAGMA wal_autocheckpoint=0");
    checkpointer = std::make_unique<SqliteConnection>(settings.sqlitePath, false);
    // Started last, when both connections exist, so a failed open leaves no thread to join.
    writerThread = std::thread([this] { WriterLoop(); });
    checkpointThread = std::thread([this] { CheckpointLoop(); });
}

void SqliteStore::CheckpointLoop() {
    std::unique_lock lock(jobsMutex);
    while (!checkpointWake.wait_for(lock, std::chrono::milliseconds(200), [this] { return stopping; })) {
        // DoWrite needs this mutex to queue jobs, so it is not held during the checkpoint.
        lock.unlock();
        try {
            checkpointer->Script("PRAGMA wal_checkpoint(PASSIVE)");
        } catch (const std::exception&) {
            // Busy or failed: the next round tries again; the log only grows meanwhile.
        }
        lock.lock();
    }
}

SqliteStore::~SqliteStore() {
    {
        std::lock_guard lock(jobsMutex);
        // Set under the mutex so that a thread about to wait cannot miss the notification.
        stopping = true;
    }
    jobsReady.notify_all();
    checkpointWake.notify_all();
    // Returns once the jobs accepted earlier have run. After both joins this thread may use the
    // writer connection itself.
    writerThread.join();
    checkpointThread.join();
    try {
        writer->Script("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const std::exception&) {
    }
}

// An exception from fn is rethrown here, on the caller's thread. Do not call this from inside fn:
// the writer thread would wait for itself.
void SqliteStore::DoWrite(const std::function<void(StoreTx&)>& fn) {
    Job job{&fn, nullptr, {}};
    auto done = job.done.get_future();
    {
        std::lock_guard lock(jobsMutex);
        if (stopping) throw StoreError(StoreError::Kind::Unavailable, "the store is shutting down");
        jobs.push_back(&job);
    }
    jobsReady.notify_one();
    done.wait();
    if (job.error) std::rethrow_exception(job.error);
}

// Grouping lets several jobs share one commit and its sync: with five waiting and a limit of
// three, the first transaction takes three.
void SqliteStore::WriterLoop() {
    std::vector<Job*> batch;
    for (;;) {
        {
            std::unique_lock lock(jobsMutex);
            jobsReady.wait(lock, [this] { return stopping || !jobs.empty(); });
            // Stopping alone is not enough to leave, since callers of queued jobs are still
            // waiting.
            if (jobs.empty() && stopping) return;
            while (!jobs.empty() && static_cast<int>(batch.size()) < std::max(settings.batchLimit, 1)) {
                batch.push_back(jobs.front());
                jobs.pop_front();
            }
        }
        bool began = false;
        try {
            // Prepared once and reused: these run several times per request.
            writer->Exec("BEGIN IMMEDIATE", {});
            began = true;
            for (Job* job : batch) {
                // The savepoint lets one failed job be undone while the others in the group are
                // still committed.
                writer->Exec("SAVEPOINT job", {});
                try {
                    (*job->fn)(*writer);
                    writer->Exec("RELEASE job", {});
                } catch (...) {
                    job->error = std::current_exception();
                    // ROLLBACK TO undoes the changes but leaves the savepoint open, so the RELEASE
                    // must follow.
                    writer->Exec("ROLLBACK TO job", {});
                    writer->Exec("RELEASE job", {});
                }
            }
            writer->Exec("COMMIT", {});
        } catch (...) {
            // The group as a whole failed (disk full, I/O error): none of it was written.
            auto error = std::current_exception();
            // SQLite rolls back by itself after some errors; autocommit is off only while a
            // transaction is still open.
            if (began && !sqlite3_get_autocommit(writer->Handle())) {
                try {
                    writer->Script("ROLLBACK");
                } catch (...) {
                }
            }
            for (Job* job : batch) job->error = error;
        }
        // Callers wake after the commit, so a normal return from DoWrite means the data is stored.
        // A job may be gone right after its set_value, so it must not be touched again.
        for (Job* job : batch) job->done.set_value();
        batch.clear();
    }
}

std::unique_ptr<SqliteConnection> SqliteStore::TakeReader() {
    std::unique_lock lock(readersMutex);
    for (;;) {
        if (!idleReaders.empty()) {
            auto c = std::move(idleReaders.back());
            idleReaders.pop_back();
            return c;
        }
        if (openReaders < std::max(settings.readers, 1)) {
            // Counted before unlocking, so other threads cannot exceed the limit while this one
            // opens the file; a failed open takes it back.
            ++openReaders;
            lock.unlock();
            try {
                return std::make_unique<SqliteConnection>(settings.sqlitePath, true);
            } catch (...) {
                std::lock_guard relock(readersMutex);
                --openReaders;
                throw;
            }
        }
        readerFree.wait(lock);
    }
}

void SqliteStore::ReturnReader(std::unique_ptr<SqliteConnection> c) {
    {
        std::lock_guard lock(readersMutex);
        idleReaders.push_back(std::move(c));
    }
    readerFree.notify_one();
}

// Queries in fn see one snapshot, fixed at the first read. A nested DoRead needs a second
// connection, so with a pool of one it would wait for itself.
void SqliteStore::DoRead(const std::function<void(StoreTx&)>& fn) {
    auto c = TakeReader();
    try {
        c->Exec("BEGIN", {});
        fn(*c);
        c->Exec("COMMIT", {});
    } catch (...) {
        // An open transaction must not go back to the pool: the next BEGIN would fail, and its old
        // snapshot would hold back checkpoints.
        if (!sqlite3_get_autocommit(c->Handle())) {
            try {
                c->Script("ROLLBACK");
            } catch (...) {
            }
        }
        ReturnReader(std::move(c));
        throw;
    }
    ReturnReader(std::move(c));
}

void SqliteStore::Backup(const std::string& path) {
    // VACUUM INTO writes a consistent snapshot of a read transaction while writers go on.
    if (std::filesystem::exists(path))
        throw StoreError(StoreError::Kind::Other, "the backup target " + path + " exists already");
    // No BEGIN here, because VACUUM cannot run inside a transaction.
    auto c = TakeReader();
    try {
        sqlite3_stmt* stmt = nullptr;
        int rc = sqlite3_prepare_v2(c->Handle(), "VACUUM INTO ?1", -1, &stmt, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(stmt, 1, path.c_str(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(stmt);
        }
        // Finalizing a null statement does nothing, so this also covers a failed prepare.
        sqlite3_finalize(stmt);
        if (rc != SQLITE_DONE) throw ErrorOf(c->Handle(), rc, "backup to " + path + " failed");
        // SQLite does not sync the copy it writes; a backup must survive a crash too.
        int fd = ::open(path.c_str(), O_RDONLY);
        if (fd >= 0) {
            ::fsync(fd);
            ::close(fd);
        }
    } catch (...) {
        ReturnReader(std::move(c));
        throw;
    }
    ReturnReader(std::move(c));
}

}  // namespace bs
