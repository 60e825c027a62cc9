#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace bs {

// Addresses a socket takes nothing from for a while: a filter on the socket lets the kernel drop
// their datagrams before they are queued, so a flood costs neither a read nor a place in the
// queue ahead of the players' datagrams. Where the system refuses the filter the bans still
// hold through Banned() (the host then drops what it reads of them). Addresses are IPv4 in
// network order, times milliseconds of one clock that may wrap. One host's thread only.
class AddressBan {
public:
    AddressBan(int socket, size_t most) : socket(socket), most(most) {}

    // False when `most` addresses are banned already (the ban is not taken).
    bool Ban(uint32_t address, uint32_t untilMs);
    std::vector<uint32_t> Lift(uint32_t nowMs);  // ends the bans that are due; answers their addresses
    bool Banned(uint32_t address) const { return !until.empty() && until.count(address) != 0; }
    size_t Count() const { return until.size(); }
    bool Filtering() const { return filtering; }  // the kernel's filter holds the bans

private:
    void Attach();

    int socket;
    size_t most;
    bool filtering = false;
    bool warned = false;
    std::unordered_map<uint32_t, uint32_t> until;
};

}  // namespace bs
