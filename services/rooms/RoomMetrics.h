#pragma once
#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/RoomWire.h"

namespace bs {

// The room server's counters, written by its host thread and read by anyone (the HTTP port's
// /metrics, tests), in Prometheus' text format.
class RoomMetrics {
public:
    using CloseCode = RoomWire::CloseCode;

    // A client the server ended, or that timed out, by cause. Leaving is not a drop.
    void CountDrop(CloseCode cause) { drops[Index(cause)].fetch_add(1, std::memory_order_relaxed); }
    uint64_t Drops(CloseCode cause) const { return drops[Index(cause)].load(std::memory_order_relaxed); }

    std::atomic<uint64_t> received{0};      // messages read from clients
    std::atomic<uint64_t> relayed{0};       // messages sent to clients
    std::atomic<uint64_t> rooms{0};         // open now
    std::atomic<uint64_t> openRooms{0};     // open now and taking players
    std::atomic<uint64_t> matches{0};       // rooms that have held two players
    std::atomic<uint64_t> clients{0};       // connections now, signed in or not
    std::atomic<uint64_t> players{0};       // signed in now
    std::atomic<uint64_t> pending{0};       // connections that have not signed in yet
    std::atomic<uint64_t> waitingBytes{0};  // ENet's buffers of packets not yet read, over all peers
    // Dropped before ENet read them: past an address's allowance, or past a Hello's bytes before
    // signing in; and connects left unanswered (an address refused too often).
    std::atomic<uint64_t> datagramsDropped{0};
    std::atomic<uint64_t> connectsIgnored{0};
    std::atomic<uint64_t> bannedAddresses{0};  // now: their datagrams are dropped in the kernel
    std::atomic<int64_t> lastLoopMs{0};        // steady milliseconds of the host thread's last turn

    std::string Text() const;
    // The sums over a process's shards under the names above, then each shard's own series with
    // a shard label (bs_rooms_shard_…{shard="i"}).
    static std::string Text(const std::vector<const RoomMetrics*>& shards);

private:
    static constexpr size_t kinds = static_cast<size_t>(RoomWire::lastCloseCode) + 1;
    static size_t Index(CloseCode c) {
        const auto i = static_cast<size_t>(c);
        return i < kinds ? i : 0;
    }
    std::array<std::atomic<uint64_t>, kinds> drops{};
};

}  // namespace bs
