/*
 * The part of the store that both databases share: it times reads and writes, runs schema
 * migrations and picks the implementation by its configured kind. Write and Read pass through
 * Timed to the virtual DoWrite and DoRead. Migrate builds on them and on WithMigrationLock, so a
 * store only has to supply those hooks.
 */
#include "services/common/Store.h"

#include <chrono>

#include "services/common/PostgresStore.h"
#include "services/common/SqliteStore.h"
#include "services/common/StoreError.h"
#include "services/common/StoreSettings.h"

namespace bs {

namespace {

template <class F>
void Timed(const std::function<void(const char*, double)>& observer, const char* kind, F&& f) {
    if (!observer) return f();
    auto start = std::chrono::steady_clock::now();
    // Reporting from the destructor covers calls that end in an exception as well. The observer
    // itself must not throw, since that would end the process.
    struct Report {
        const std::function<void(const char*, double)>& o;
        const char* k;
        std::chrono::steady_clock::time_point s;
        ~Report() { o(k, std::chrono::duration<double>(std::chrono::steady_clock::now() - s).count()); }
    } report{observer, kind, start};
    f();
}

}  // namespace

void Store::Write(const std::function<void(StoreTx&)>& fn) {
    Timed(observer, "write", [&] { DoWrite(fn); });
}

void Store::Read(const std::function<void(StoreTx&)>& fn) {
    Timed(observer, "read", [&] { DoRead(fn); });
}

int Store::SchemaVersion() {
    int version = 0;
    Read([&](StoreTx& tx) {
        auto row = tx.QueryOne("SELECT COALESCE(MAX(version), 0) FROM schema_migrations");
        version = row ? static_cast<int>(row->Int(0)) : 0;
    });
    return version;
}

int Store::Migrate(const std::vector<Migration>& migrations) {
    int current = 0;
    // Under the lock even the first CREATE: two of them at once on a fresh PostgreSQL database
    // race inside the catalog, and one fails.
    WithMigrationLock([&] {
        Write([](StoreTx& tx) {
            tx.Script(
                "CREATE TABLE IF NOT EXISTS schema_migrations (version BIGINT PRIMARY KEY, name TEXT NOT "
                "NULL)");
        });
        // Read under the lock, so that it includes what an instance ahead in the queue has just
        // applied.
        current = SchemaVersion();
        for (const auto& m : migrations) {
            // current rises with each step, so the list must be in ascending order: given 1, 3, 2,
            // the 2 would be skipped.
            if (m.version <= current) continue;
            Write([&](StoreTx& tx) {
                // The version row first: should another process migrate without the lock, it
                // finds the version taken and leaves the migration alone.
                auto claimed = tx.QueryOne(
                    "INSERT INTO schema_migrations (version, name) VALUES ($1, $2) ON CONFLICT (version) DO "
                    "NOTHING "
                    "RETURNING version",
                    {m.version, m.name});
                if (!claimed) return;
                if (!m.sql.empty()) tx.Script(m.sql);
                // An exception here or in the SQL rolls back the version row too, so the migration
                // is tried again next time.
                if (m.code) m.code(tx);
            });
            current = m.version;
        }
    });
    return current;
}

std::unique_ptr<Store> Store::Open(const StoreSettings& s) {
    if (s.kind == "sqlite") return std::make_unique<SqliteStore>(s);
    if (s.kind == "postgres") return std::make_unique<PostgresStore>(s);
    throw StoreError(StoreError::Kind::Other, "unknown storage kind \"" + s.kind + "\" (sqlite or postgres)");
}

}  // namespace bs
