#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "protocol/RoomWire.h"

namespace bs::test {

// A remote call to all via the server whose packet is exactly `bytes` long (up to what 16
// text arguments can fill), to probe the size limits.
inline RoomWire::Rpc RpcOfEncodedSize(size_t bytes, int32_t ownerActor = 0) {
    RoomWire::Rpc call{ownerActor, 1, "M", RoomWire::Target::AllViaServer, {}};
    call.args.assign(RoomWire::maxArgs, std::string());
    size_t size = RoomWire::Encode(call).size();
    if (bytes < size) throw std::invalid_argument("a call cannot be that short");
    for (auto& arg : call.args) {
        const size_t add = std::min(bytes - size, RoomWire::maxTextBytes);
        std::get<std::string>(arg).assign(add, 'a');
        size += add;
    }
    if (size != bytes) throw std::invalid_argument("a call cannot be that long");
    return call;
}

// The packet of a call whose last text argument is `extra` bytes longer than Encode allows:
// what a client of its own making could send.
inline std::vector<uint8_t> StretchedCall(const RoomWire::Rpc& call, size_t extra) {
    std::vector<uint8_t> packet = RoomWire::Encode(call);
    const auto& last = std::get<std::string>(call.args.back());
    const size_t lengthAt = packet.size() - last.size() - 2;
    const size_t length = last.size() + extra;
    packet[lengthAt] = static_cast<uint8_t>(length);
    packet[lengthAt + 1] = static_cast<uint8_t>(length >> 8);
    packet.insert(packet.end(), extra, 'a');
    return packet;
}

}  // namespace bs::test
