#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "protocol/RoomWire.h"

namespace bs {

// The rooms of one room server, in memory, with no I/O: peers that have authenticated send it
// messages and it answers with the messages to send and to whom. The network layer (ENet)
// authenticates peers, decodes their packets, calls Handle, and sends what comes back.
//
// Rooms hold at most their size in players. Actor numbers count from 1 in joining order; the
// creator is the master; when the master leaves, the remaining player with the lowest actor
// number becomes master. A leaving player's objects go with it. Remote calls go to their
// targets: All to every other player (the caller runs its own at once), MasterClient to the
// master (nothing when the caller is the master: it runs it itself), AllViaServer to every
// player, the caller too, in the order the hall handles them. A call names its object by owner
// and id; owner 0 is an object of the scene itself, present on every client. A player holds at
// most maxObjectsPerPeer objects at a time, so one client cannot grow the server without bound.
class RoomHall {
public:
    using PeerId = uint32_t;
    struct Outgoing {
        PeerId peer = 0;
        RoomWire::Message message;
        bool reliable = true;  // the state stream is sent unreliably, sequenced
    };
    using Out = std::vector<Outgoing>;

    static constexpr int32_t noMatchFound = 32760;  // join-random found no open room
    static constexpr int32_t notAllowed = 32761;    // e.g. a non-master closing the room
    static constexpr int32_t notInRoom = 32762;
    static constexpr int32_t alreadyInRoom = 32763;
    static constexpr int32_t badRequest = 32764;
    static constexpr int32_t tooManyObjects = 32765;

    struct Limits {
        size_t maxObjectsPerPeer = 16;
    };
    RoomHall() = default;
    explicit RoomHall(Limits limits) : limits(limits) {}

    // A peer that has authenticated, with the name it goes by in rooms (at most
    // RoomWire::maxNickNameBytes; std::length_error otherwise).
    void AddPeer(PeerId peer, std::string nickName);
    // A peer that left the server (disconnect or drop): as a leave, without the answer to it.
    Out RemovePeer(PeerId peer);
    bool HasPeer(PeerId peer) const { return peers.count(peer) != 0; }

    // A message from an authenticated peer; client-to-server kinds only (others are refused).
    Out Handle(PeerId peer, const RoomWire::Message& message);
    // The same, into buffers the hall keeps: the span holds until the next call. A relayed state
    // or call (the bulk of the traffic) reuses the last one's messages in place, so in a steady
    // stream it allocates nothing.
    std::span<const Outgoing> HandleInPlace(PeerId peer, const RoomWire::Message& message);

    // For tests and metrics.
    size_t RoomCount() const { return rooms.size(); }
    size_t OpenRoomCount() const;
    // Rooms that have held more than one player: matches a draining server lets end.
    size_t MatchCount() const;
    size_t PeerCount() const { return peers.size(); }

private:
    struct Member {
        PeerId peer;
        int32_t actor;
    };
    struct Room {
        std::string name;
        uint8_t maxPlayers = 2;
        bool isOpen = true, isVisible = true;
        int32_t nextActor = 1;
        int32_t master = 0;
        bool matched = false;         // has held more than one player
        std::vector<Member> members;  // in joining order
        std::map<std::pair<int32_t, uint32_t>, RoomWire::Instantiate> objects;  // (owner, id)
    };
    struct Peer {
        std::string nickName;
        Room* room = nullptr;
        int32_t actor = 0;
        size_t objects = 0;  // in its room
    };

    Out Answer(PeerId peer, Peer& p, const RoomWire::Message& message);
    std::span<const Outgoing> RelayState(PeerId peer, Peer& p, const RoomWire::State& state);
    std::span<const Outgoing> RelayCall(PeerId peer, Peer& p, const RoomWire::Rpc& call);
    Out Join(PeerId peer, Room& room);
    Room* OldestOpen();  // open, visible and with a place; null when none
    template <class M>
    Out Create(PeerId peer, const M& m);
    Out Leave(PeerId peer, bool answer);
    RoomWire::Player PlayerOf(const Room& room, const Member& m) const;
    static Out Refuse(PeerId peer, int32_t code, std::string message);

    Limits limits;
    // Looked up for every message: hashed, not a tree walk over thousands of players.
    std::unordered_map<PeerId, Peer> peers;
    std::vector<std::unique_ptr<Room>> rooms;  // in creation order: join-random takes the oldest
    uint64_t roomsMade = 0;
    // HandleInPlace's buffers. A state and a call each keep their own, so neither overwrites
    // the other's messages (and their capacity) when the two alternate.
    Out stateOut, callOut, answerOut;
};

}  // namespace bs
