#pragma once
#include <cstddef>
#include <memory>
#include <mutex>
#include <unordered_set>

namespace bs {

// The open connections of one listener, with those waiting for their next request kept in the
// order they fell idle. When the cap is reached, a new connection takes the place of the one
// idle the longest: a client that holds sockets open cannot lock out the others, while a
// connection in the middle of a request is never cut for room.
class ConnectionTable {
public:
    class Entry : public std::enable_shared_from_this<Entry> {
    public:
        virtual ~Entry() = default;
        // Ends the connection; may be called from any thread.
        virtual void Close() = 0;

    private:
        friend class ConnectionTable;
        Entry* prev = nullptr;
        Entry* next = nullptr;
        bool idle = false;
        bool leaving = false;
    };

    explicit ConnectionTable(size_t limit) : limit(limit) {}

    // Makes room for one more connection, closing the oldest idle one when the table is full.
    // False when it is full of connections that are all busy.
    bool MakeRoom();
    void Add(Entry& e);
    void Remove(Entry& e);
    void SetIdle(Entry& e, bool idle);
    void CloseAll();

    size_t Open() const;
    size_t Idle() const;

private:
    void Unlink(Entry& e);

    const size_t limit;
    mutable std::mutex mutex;
    std::unordered_set<Entry*> all;
    size_t idleCount = 0;
    size_t leaving = 0;       // told to close for room, not gone yet
    Entry* oldest = nullptr;  // the idle list, oldest first
    Entry* newest = nullptr;
};

}  // namespace bs
