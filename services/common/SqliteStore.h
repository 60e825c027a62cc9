#pragma once
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "services/common/Store.h"
#include "services/common/StoreSettings.h"

namespace bs {

class SqliteConnection;

// SQLite in WAL mode with synchronous=FULL: a write is on disk when Write returns.
//
// One writer thread owns the write connection. It takes every write waiting at that moment,
// runs each in a savepoint of one transaction (a failing one rolls back alone) and commits
// them together: one sync of the disk for the whole group. That is how concurrent requests get
// past the disk's rate of single commits without giving up durability. Reads use a pool of
// read connections, which WAL lets run beside the writer.
class SqliteStore : public Store {
public:
    explicit SqliteStore(const StoreSettings& settings);
    ~SqliteStore() override;

    Dialect GetDialect() const override { return Dialect::Sqlite; }
    // The readers, and writers enough to fill the groups the writer commits together.
    int Parallelism() const override { return std::max(settings.readers, 1) + 48; }
    void Backup(const std::string& path) override;

protected:
    void DoWrite(const std::function<void(StoreTx&)>& fn) override;
    void DoRead(const std::function<void(StoreTx&)>& fn) override;

private:
    struct Job;
    void WriterLoop();
    void CheckpointLoop();
    std::unique_ptr<SqliteConnection> TakeReader();
    void ReturnReader(std::unique_ptr<SqliteConnection> c);

    StoreSettings settings;
    std::unique_ptr<SqliteConnection> writer;
    std::unique_ptr<SqliteConnection> checkpointer;

    std::mutex jobsMutex;
    std::condition_variable jobsReady;
    std::condition_variable checkpointWake;
    std::deque<Job*> jobs;
    bool stopping = false;
    std::thread writerThread;
    std::thread checkpointThread;

    std::mutex readersMutex;
    std::condition_variable readerFree;
    std::vector<std::unique_ptr<SqliteConnection>> idleReaders;
    int openReaders = 0;
};

}  // namespace bs
