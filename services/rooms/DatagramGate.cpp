/*
 * Each address gets one map entry holding both allowances as fractional token counts. Admit,
 * MayConnect, Refused and Lifted first go through Refill, which creates the entry or brings it up
 * to nowMs, so they only compare or lower a count.
 */
#include "services/rooms/DatagramGate.h"

#include <algorithm>

namespace bs {

DatagramGate::Budget& DatagramGate::Refill(uint32_t address, uint32_t nowMs) {
    auto [it, fresh] = budgets.try_emplace(address);
    Budget& b = it->second;
    if (fresh) {
        b.datagrams = limits.datagramsPerSecond;
        b.refusals = limits.refusalsPerSecond;
    } else {
        // Unsigned: the clock's wrap is a small step like any other; a time from before the
        // last refill (the caller's clock is not monotonic across hosts) refills nothing.
        const uint32_t elapsed = nowMs - b.at;
        // Returns before `at` moves, so a time that steps back and then forward again is not
        // credited twice.
        if (elapsed >= 0x80000000u) return b;
        // 250 ms at 4000 a second adds 1000 datagrams.
        const double seconds = std::min(1.0, elapsed / 1000.0);
        b.datagrams =
            std::min<double>(limits.datagramsPerSecond, b.datagrams + seconds * limits.datagramsPerSecond);
        b.refusals =
            std::min<double>(limits.refusalsPerSecond, b.refusals + seconds * limits.refusalsPerSecond);
    }
    b.at = nowMs;
    return b;
}

bool DatagramGate::Admit(uint32_t address, uint32_t nowMs) {
    Budget& b = Refill(address, nowMs);
    if (b.datagrams < 1) return false;
    b.datagrams -= 1;
    return true;
}

bool DatagramGate::MayConnect(uint32_t address, uint32_t nowMs) {
    return Refill(address, nowMs).refusals >= 1;
}

void DatagramGate::Refused(uint32_t address, uint32_t nowMs) {
    Budget& b = Refill(address, nowMs);
    // Stops at zero, so a burst of refusals leaves no debt to work off.
    b.refusals = std::max(0.0, b.refusals - 1);
}

void DatagramGate::Lifted(uint32_t address, uint32_t nowMs) {
    Budget& b = Refill(address, nowMs);
    // The minimum never raises an allowance already lower.
    b.datagrams = std::min(b.datagrams, limits.datagramsPerSecond / 10.0);
}

void DatagramGate::ForgetIdle(uint32_t nowMs) {
    std::erase_if(budgets, [&](const auto& entry) {
        const uint32_t elapsed = nowMs - entry.second.at;
        return elapsed >= 1000 && elapsed < 0x80000000u;
    });
}

}  // namespace bs
