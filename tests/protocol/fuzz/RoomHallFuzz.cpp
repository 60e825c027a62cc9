// libFuzzer target: the room service past its decoder. The input is a run of packets from a
// few signed-in peers; each goes through Decode, then the hall, and every message the hall
// answers goes through Encode and must read back the same. A packet that does not decode drops
// its sender, as the server does, and a dropped peer signs in again later under a name of the
// input's choosing. Only ProtocolError may come out of Decode; anything else escaping (Encode
// refusing an answer the hall built, any other exception, a crash, a sanitizer report) is a
// finding. Each packet is also read into one reused message, as the server reads them, which
// must come out as the fresh read does (or fail alike), and each answer encoded into one reused
// buffer must be the fresh encoding, byte for byte.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "protocol/ProtocolError.h"
#include "protocol/RoomWire.h"
#include "services/rooms/RoomHall.h"

namespace {

using W = bs::RoomWire;

void SendAll(const bs::RoomHall::Out& out, std::vector<uint8_t>& wire) {
    for (const auto& o : out) {
        const auto bytes = W::Encode(o.message);  // throws: a finding
        if (!(W::Decode(bytes) == o.message)) __builtin_trap();
        W::EncodeInto(o.message, wire);
        if (wire != bytes) __builtin_trap();
    }
}

}  // namespace

// Input: records of [peer u8][length u16 little-endian][packet bytes]. The peer byte's low
// three bits pick one of eight peers; its top bit signs a dropped peer back in first, with
// a nickname as long as the length says (capped at the wire's limit) made of the packet bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    bs::RoomHall hall(bs::RoomHall::Limits{4});
    constexpr uint32_t peers = 8;
    for (uint32_t p = 1; p <= peers; ++p) hall.AddPeer(p, "player" + std::to_string(p));
    W::Message reusedMessage;
    std::vector<uint8_t> wire;
    size_t at = 0;
    while (at + 3 <= size) {
        const uint8_t head = data[at];
        const size_t length = data[at + 1] | static_cast<size_t>(data[at + 2]) << 8;
        at += 3;
        const size_t n = std::min(length, size - at);
        const std::span<const uint8_t> packet(data + at, n);
        at += n;
        const bs::RoomHall::PeerId peer = (head & 7u) + 1;
        if (!hall.HasPeer(peer)) {
            if (!(head & 0x80)) continue;
            const size_t nameBytes = std::min(n, W::maxNickNameBytes);
            hall.AddPeer(peer, std::string(reinterpret_cast<const char*>(packet.data()), nameBytes));
            continue;
        }
        W::Message message;
        bool reads = true;
        try {
            message = W::Decode(packet);
        } catch (const bs::ProtocolError&) {
            reads = false;
        }
        bool readsReused = true;
        try {
            W::DecodeInto(packet, reusedMessage);
        } catch (const bs::ProtocolError&) {
            readsReused = false;
        }
        if (reads != readsReused || (reads && !(reusedMessage == message))) __builtin_trap();
        if (!reads) {
            SendAll(hall.RemovePeer(peer), wire);
            continue;
        }
        SendAll(hall.Handle(peer, message), wire);
    }
    return 0;
}
