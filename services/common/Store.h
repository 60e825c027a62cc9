#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "services/common/StoreTx.h"

namespace bs {

struct StoreSettings;

struct Migration {
    int version;
    std::string name;
    std::string sql;
    // Runs after the SQL in the same transaction, for what SQL alone cannot do.
    std::function<void(StoreTx&)> code = nullptr;
};

// The one storage interface of the services. Write runs a function as one transaction: it is
// committed durably before Write returns, and when the function throws, nothing it did stays
// and the exception reaches the caller. Read runs a function on a consistent snapshot.
class Store {
public:
    enum class Dialect { Sqlite, Postgres };
    virtual ~Store() = default;

    void Write(const std::function<void(StoreTx&)>& fn);
    void Read(const std::function<void(StoreTx&)>& fn);

    virtual Dialect GetDialect() const = 0;
    std::string Name() const { return GetDialect() == Dialect::Sqlite ? "sqlite" : "postgres"; }

    // Applies, in order and each in its own transaction, the migrations newer than the store's
    // recorded version. Returns the version afterwards. Instances starting at once on one
    // store take turns: the others wait, then find the schema current.
    int Migrate(const std::vector<Migration>& migrations);
    int SchemaVersion();

    // How many Read and Write calls the store serves at once; more only wait inside it.
    virtual int Parallelism() const = 0;

    // A consistent copy of the whole store taken while it serves.
    virtual void Backup(const std::string& path) = 0;

    // Told the seconds every Read and Write took, queueing included ("read" / "write").
    std::function<void(const char* kind, double seconds)> observer;

    static std::unique_ptr<Store> Open(const StoreSettings& settings);

protected:
    // Runs fn while no other process migrates the same store.
    virtual void WithMigrationLock(const std::function<void()>& fn) { fn(); }
    virtual void DoWrite(const std::function<void(StoreTx&)>& fn) = 0;
    virtual void DoRead(const std::function<void(StoreTx&)>& fn) = 0;
};

}  // namespace bs
