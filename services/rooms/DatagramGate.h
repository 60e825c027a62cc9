#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>

namespace bs {

// What one address may cost a room host before ENet reads its datagrams: a datagram allowance
// and an allowance of refusals (its connections turned away or cut before signing in), both
// refilled evenly over a second. Past the first its datagrams are dropped unread; with no
// refusal left its new connections are not answered at all, so a crowd that is refused again
// and again costs a hash lookup a datagram instead of a handshake. Times are milliseconds of
// one clock that may wrap (ENet's). One host's thread only.
class DatagramGate {
public:
    struct Limits {
        uint32_t datagramsPerSecond = 4000;
        uint32_t refusalsPerSecond = 32;
    };
    explicit DatagramGate(Limits limits) : limits(limits) {}

    // Takes one datagram of the address's allowance; false: drop it.
    bool Admit(uint32_t address, uint32_t nowMs);
    // A new connection of the address may be answered (its refusals are not used up).
    bool MayConnect(uint32_t address, uint32_t nowMs);
    // One of the address's connections was refused or cut before signing in.
    void Refused(uint32_t address, uint32_t nowMs);
    // An address back from a ban starts with a tenth of a second's datagrams, not a whole
    // second's: one that floods again is caught within a few hundred, one that plays goes on.
    void Lifted(uint32_t address, uint32_t nowMs);
    // Forgets the addresses whose allowances are whole again (a second untouched): they start
    // whole when they come back, so forgetting them changes nothing but the memory held.
    void ForgetIdle(uint32_t nowMs);
    size_t Addresses() const { return budgets.size(); }

private:
    struct Budget {
        double datagrams = 0;
        double refusals = 0;
        uint32_t at = 0;  // when both were last refilled
    };
    Budget& Refill(uint32_t address, uint32_t nowMs);

    Limits limits;
    std::unordered_map<uint32_t, Budget> budgets;
};

}  // namespace bs
