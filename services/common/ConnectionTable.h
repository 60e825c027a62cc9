#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace bs {

// The open connections of one listener, each marked with the moment it fell idle (waiting for
// its next request). When the cap is reached, a new connection takes the place of the one idle
// the longest: a client that holds sockets open cannot lock out the others, while a connection
// in the middle of a request is never cut for room.
class ConnectionTable {
public:
    class Entry : public std::enable_shared_from_this<Entry> {
    public:
        virtual ~Entry() = default;
        // Ends the connection; may be called from any thread.
        virtual void Close() = 0;

    private:
        friend class ConnectionTable;
        // When it fell idle (steady clock, ns), -1 while busy: kept without the table's lock,
        // since it changes twice a request and is read only when the table is full.
        std::atomic<int64_t> idleSince{-1};
        bool leaving = false;  // under the table's lock
    };

    explicit ConnectionTable(size_t limit) : limit(limit) {}

    // Makes room for one more connection, closing the oldest idle one when the table is full.
    // False when it is full of connections that are all busy.
    bool MakeRoom();
    void Add(Entry& e);
    void Remove(Entry& e);
    // From the entry's own thread, without a lock.
    static void SetIdle(Entry& e, bool idle);
    void CloseAll();

    size_t Open() const;
    size_t Idle() const;

private:
    const size_t limit;
    mutable std::mutex mutex;
    std::unordered_set<Entry*> all;
    size_t leaving = 0;  // told to close for room, not gone yet
};

}  // namespace bs
