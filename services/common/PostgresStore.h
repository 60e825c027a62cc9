#pragma once
#include <algorithm>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "services/common/Store.h"
#include "services/common/StoreSettings.h"

namespace bs {

class PostgresConnection;

// PostgreSQL through libpq: a pool of connections, each write one transaction at READ
// COMMITTED (the domain's statements are written to be safe there: conditional updates and
// ON CONFLICT, never read-then-write in memory). A transaction that loses a race to a
// deadlock or a serialization failure is run again from its start.
class PostgresStore : public Store {
public:
    explicit PostgresStore(const StoreSettings& settings);
    ~PostgresStore() override;

    Dialect GetDialect() const override { return Dialect::Postgres; }
    int Parallelism() const override { return std::max(settings.postgresPool, 1); }
    void Backup(const std::string& path) override;

protected:
    // A PostgreSQL advisory lock of its own connection, keyed by the schema.
    void WithMigrationLock(const std::function<void()>& fn) override;
    void DoWrite(const std::function<void(StoreTx&)>& fn) override;
    void DoRead(const std::function<void(StoreTx&)>& fn) override;

private:
    std::unique_ptr<PostgresConnection> Take();
    void Return(std::unique_ptr<PostgresConnection> c);

    StoreSettings settings;
    std::mutex mutex;
    std::condition_variable freed;
    std::vector<std::unique_ptr<PostgresConnection>> idle;
    int open = 0;
};

}  // namespace bs
