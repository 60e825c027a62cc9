/*
 * Applies each peer's message to the rooms and returns the messages to send, with their
 * recipients; it sends nothing itself. HandleInPlace is the way in: states and calls take the
 * relay paths, which refill reused buffers, and the rest goes to Answer, which builds a new list.
 * A peer holds a pointer to its room, its actor number and its object count, while the room lists
 * members in joining order and owns the objects; Join and Leave keep the two sides in step. A peer
 * must be added before its messages have any effect.
 */
#include "services/rooms/RoomHall.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>
#include <type_traits>

namespace bs {

using W = RoomWire;

void RoomHall::AddPeer(PeerId peer, std::string nickName) {
    // The limit is in bytes, so a name in a multi-byte script reaches it with fewer characters.
    if (nickName.size() > W::maxNickNameBytes)
        throw std::length_error(fmt::format("a nickname is longer than {} bytes", W::maxNickNameBytes));
    peers[peer] = Peer{std::move(nickName), nullptr, 0, 0};
}

RoomHall::Out RoomHall::RemovePeer(PeerId peer) {
    // Leave comes first: it needs the entry for the nickname it announces and for the pointer to
    // the room.
    Out out = Leave(peer, false);
    peers.erase(peer);
    return out;
}

size_t RoomHall::OpenRoomCount() const {
    // Hidden rooms count here, while OldestOpen passes over them.
    return static_cast<size_t>(std::count_if(rooms.begin(), rooms.end(), [](const auto& r) {
        return r->isOpen && r->members.size() < r->maxPlayers;
    }));
}

RoomHall::Out RoomHall::Refuse(PeerId peer, int32_t code, std::string message) {
    return {{peer, W::Refused{code, std::move(message)}, true}};
}

// The master flag is worked out from room.master at the time of the call, so the master must be
// settled before a player is described. The member's peer must still be in `peers`.
W::Player RoomHall::PlayerOf(const Room& room, const Member& m) const {
    return {m.actor, peers.at(m.peer).nickName, m.actor == room.master};
}

size_t RoomHall::MatchCount() const {
    return static_cast<size_t>(
        std::count_if(rooms.begin(), rooms.end(), [](const auto& r) { return r->matched; }));
}

// Expects a known peer that is in no room, and a room with a place left; the callers check both.
RoomHall::Out RoomHall::Join(PeerId peer, Room& room) {
    Peer& p = peers.at(peer);
    p.room = &room;
    // Numbers only count up within a room, so a newcomer never takes over the number, or the
    // object keys, of someone who left.
    p.actor = room.nextActor++;
    if (room.members.empty()) room.master = p.actor;
    room.members.push_back({peer, p.actor});
    // Stays set when a player leaves again, so MatchCount counts the existing rooms that have ever
    // held two players at once.
    if (room.members.size() > 1) room.matched = true;
    Out out;
    // The list includes the newcomer, who is already a member by now.
    W::Joined joined{room.name, p.actor, {}};
    for (const Member& m : room.members) joined.players.push_back(PlayerOf(room, m));
    out.push_back({peer, joined, true});
    // The newcomer is told of the objects already there; the others of the newcomer.
    for (const auto& [key, object] : room.objects)
        out.push_back({peer, W::ObjectCreated{key.first, object}, true});
    const W::Player entered = PlayerOf(room, room.members.back());
    for (const Member& m : room.members)
        if (m.peer != peer) out.push_back({m.peer, W::PlayerEntered{entered}, true});
    return out;
}

// Create appends new rooms at the back, so the first fit is the oldest.
RoomHall::Room* RoomHall::OldestOpen() {
    for (auto& room : rooms)
        if (room->isOpen && room->isVisible && room->members.size() < room->maxPlayers) return room.get();
    return nullptr;
}

template <class M>
RoomHall::Out RoomHall::Create(PeerId peer, const M& m) {
    auto room = std::make_unique<Room>();
    room->name = fmt::format("room-{}", ++roomsMade);
    // A request for 0 places becomes 1, and one above W::maxPlayers becomes that maximum.
    room->maxPlayers = std::clamp<uint8_t>(m.maxPlayers, 1, static_cast<uint8_t>(W::maxPlayers));
    room->isOpen = m.isOpen;
    room->isVisible = m.isVisible;
    // The list owns rooms through pointers, so a Room keeps its address while the list grows and
    // Peer::room stays valid. The local pointer is empty after the move, hence rooms.back() below.
    rooms.push_back(std::move(room));
    return Join(peer, *rooms.back());
}

// Gives an empty list for an unknown peer or one in no room. `answer` decides whether the leaver
// itself is told, which RemovePeer has no use for.
RoomHall::Out RoomHall::Leave(PeerId peer, bool answer) {
    Out out;
    auto it = peers.find(peer);
    if (it == peers.end() || !it->second.room) return out;
    Peer& p = it->second;
    Room& room = *p.room;
    const auto self = std::find_if(room.members.begin(), room.members.end(),
                                   [&](const Member& m) { return m.peer == peer; });
    // Taken before the erase and before a new master is named, so it still says whether the leaver
    // was the master.
    const W::Player left = PlayerOf(room, *self);
    room.members.erase(self);
    // Objects are keyed by owner and id, so only the leaver's go. The others hear of each removal
    // before they hear that the player left.
    for (auto o = room.objects.begin(); o != room.objects.end();) {
        if (o->first.first == p.actor) {
            for (const Member& m : room.members)
                out.push_back({m.peer, W::ObjectRemoved{o->first.first, o->first.second}, true});
            o = room.objects.erase(o);
        } else {
            ++o;
        }
    }
    for (const Member& m : room.members) out.push_back({m.peer, W::PlayerLeft{left}, true});
    // With actors 1, 2 and 3 and 1 as master, 1 leaving makes 2 the master; 3 leaving changes
    // nothing.
    if (!room.members.empty() && room.master == p.actor) {
        room.master = room.members.front().actor;  // joining order: the lowest actor number
        for (const Member& m : room.members) out.push_back({m.peer, W::MasterSwitched{room.master}, true});
    }
    p.room = nullptr;
    p.actor = 0;
    p.objects = 0;
    if (answer) out.push_back({peer, W::LeftRoom{}, true});
    // Must come last: it destroys the Room that `room` refers to.
    if (room.members.empty())
        std::erase_if(rooms, [&](const std::unique_ptr<Room>& r) { return r.get() == &room; });
    return out;
}

// Copies the result out, so it stays valid when later messages refill the buffers.
RoomHall::Out RoomHall::Handle(PeerId peer, const W::Message& message) {
    const auto out = HandleInPlace(peer, message);
    return Out(out.begin(), out.end());
}

// The span points into buffers of the hall, so it must be used up before the next message is
// handled.
std::span<const RoomHall::Outgoing> RoomHall::HandleInPlace(PeerId peer, const W::Message& message) {
    auto it = peers.find(peer);
    if (it == peers.end()) return {};
    Peer& p = it->second;
    if (const auto* state = std::get_if<W::State>(&message)) return RelayState(peer, p, *state);
    if (const auto* call = std::get_if<W::Rpc>(&message); call && p.room) return RelayCall(peer, p, *call);
    // Stored in a member because the span needs storage that outlives this call.
    answerOut = Answer(peer, p, message);
    return answerOut;
}

std::span<const RoomHall::Outgoing> RoomHall::RelayState(PeerId peer, Peer& p, const W::State& state) {
    // Only an object's owner speaks for it; anything else is dropped quietly.
    if (!p.room || !p.room->objects.count({p.actor, state.objectId})) return {};
    // Counts the entries in use. The buffer never shrinks here: after a room of 8 it holds 7
    // entries, and a room of 3 then uses only the first 2, so the span must end at n.
    size_t n = 0;
    for (const Member& other : p.room->members) {
        if (other.peer == peer) continue;
        if (n == stateOut.size()) stateOut.push_back({other.peer, W::StateUpdate{}, false});
        Outgoing& o = stateOut[n++];
        o.peer = other.peer;
        o.reliable = false;
        o.message = W::StateUpdate{p.actor, state};  // a state holds no heap memory
    }
    return {stateOut.data(), n};
}

std::span<const RoomHall::Outgoing> RoomHall::RelayCall(PeerId peer, Peer& p, const W::Rpc& call) {
    Room& room = *p.room;
    // Owner 0 names an object of the scene itself (the match controller), present on every
    // client; others must have been instantiated in the room.
    if (call.ownerActor != 0 && !room.objects.count({call.ownerActor, call.objectId})) {
        answerOut = Refuse(peer, badRequest, "no such object in the room");
        return answerOut;
    }
    size_t n = 0;
    for (const Member& other : room.members) {
        // AllViaServer includes the sender and All leaves it out. A call to the master client sent
        // by the master itself reaches nobody.
        const bool to =
            call.target == W::Target::AllViaServer || (call.target == W::Target::All && other.peer != peer) ||
            (call.target == W::Target::MasterClient && other.actor == room.master && other.peer != peer);
        if (!to) continue;
        if (n == callOut.size()) callOut.push_back({other.peer, W::RpcCall{}, true});
        Outgoing& o = callOut[n++];
        o.peer = other.peer;
        o.reliable = true;
        // Assigned into the last call's copy: its method text and argument list keep their memory.
        auto* relayed = std::get_if<W::RpcCall>(&o.message);
        if (!relayed) relayed = &o.message.emplace<W::RpcCall>();
        relayed->senderActor = p.actor;
        relayed->call = call;
    }
    return {callOut.data(), n};
}

// The message's type selects one branch at compile time. Each branch makes its checks before it
// changes anything, so a refused message leaves the rooms as they were.
RoomHall::Out RoomHall::Answer(PeerId peer, Peer& p, const W::Message& message) {
    return std::visit(
        [&](const auto& m) -> Out {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, W::JoinRandom>) {
                if (p.room) return Refuse(peer, alreadyInRoom, "already in a room");
                if (Room* open = OldestOpen()) return Join(peer, *open);
                return {{peer, W::JoinRandomFailed{noMatchFound, "No match found"}, true}};
            } else if constexpr (std::is_same_v<M, W::CreateRoom>) {
                if (p.room) return Refuse(peer, alreadyInRoom, "already in a room");
                return Create(peer, m);
            } else if constexpr (std::is_same_v<M, W::JoinOrCreate>) {
                // One message, handled whole on the shard's one thread: nobody can join or
                // create between the look and the create.
                if (p.room) return Refuse(peer, alreadyInRoom, "already in a room");
                if (Room* open = OldestOpen()) return Join(peer, *open);
                return Create(peer, m);
            } else if constexpr (std::is_same_v<M, W::Leave>) {
                if (!p.room) return Refuse(peer, notInRoom, "not in a room");
                return Leave(peer, true);
            } else if constexpr (std::is_same_v<M, W::SetRoomOpen> || std::is_same_v<M, W::LoadScene>) {
                if (!p.room) return Refuse(peer, notInRoom, "not in a room");
                if (p.room->master != p.actor)
                    return Refuse(peer, notAllowed, "only the master client may do that");
                if constexpr (std::is_same_v<M, W::SetRoomOpen>) {
                    // Nobody is told; the flag only affects later searches and OpenRoomCount.
                    p.room->isOpen = m.isOpen;
                    return {};
                } else {
                    Out out;
                    for (const Member& other : p.room->members)
                        if (other.peer != peer) out.push_back({other.peer, W::SceneLoad{m.scene}, true});
                    return out;
                }
            } else if constexpr (std::is_same_v<M, W::Instantiate>) {
                if (!p.room) return Refuse(peer, notInRoom, "not in a room");
                // The owner is part of the key, so two players may use the same object id.
                const auto key = std::make_pair(p.actor, m.objectId);
                if (p.room->objects.count(key)) return Refuse(peer, badRequest, "that object id is in use");
                // The count grows with each object made here and returns to zero in Leave, which
                // removes them all.
                if (p.objects >= limits.maxObjectsPerPeer)
                    return Refuse(
                        peer, tooManyObjects,
                        fmt::format("a player may hold at most {} objects", limits.maxObjectsPerPeer));
                p.room->objects[key] = m;
                ++p.objects;
                Out out;
                // The sender gets no answer on success, only a refusal on failure.
                for (const Member& other : p.room->members)
                    if (other.peer != peer) out.push_back({other.peer, W::ObjectCreated{p.actor, m}, true});
                return out;
            } else if constexpr (std::is_same_v<M, W::Rpc>) {
                return Refuse(peer, notInRoom, "not in a room");  // in a room it is relayed in place
            } else if constexpr (std::is_same_v<M, W::Hello>) {
                return Refuse(peer, badRequest, "already signed in");
            } else {
                return Refuse(peer, badRequest, "that message is the server's to send");
            }
        },
        message);
}

}  // namespace bs
