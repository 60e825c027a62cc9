/*
 * Turns room messages into packets and back. Encode and EncodeInto write the version and kind
 * bytes, then run the message through Fields with a Writer; Decode and DecodeInto check the same
 * two bytes, let DecodeKind pick the message type and run the same Fields with a Reader. The order
 * of the calls in Fields and Field is therefore the wire layout for both directions. Writer and
 * Reader enforce the limits on single values, while the entry points enforce those on the whole
 * packet. Nothing is kept between calls, and failures leave as ProtocolError.
 */
#include "protocol/RoomWire.h"

#include <fmt/format.h>

#include <cmath>
#include <cstring>
#include <type_traits>

#include "protocol/ProtocolError.h"

namespace bs {

namespace {

using W = RoomWire;

// Writes fields; the same field functions below drive it and the reader, so the two cannot
// drift apart.
class Writer {
public:
    // Keeps a reference and appends, so the caller's vector must outlive the writer.
    explicit Writer(std::vector<uint8_t>& out) : out(out) {}
    std::vector<uint8_t>& out;

    // The name is unused, as any byte is valid; it is there so that calls match the Reader's.
    void U8(const char*, uint8_t& v) { out.push_back(v); }
    void U32(const char*, uint32_t& v) {
        // Lowest byte first: 0x01020304 goes out as 04 03 02 01.
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void I32(const char* f, int32_t& v) {
        // Negative numbers travel as two's complement: -1 becomes FF FF FF FF.
        uint32_t u = static_cast<uint32_t>(v);
        U32(f, u);
    }
    void Flag(const char* f, bool& v) {
        uint8_t b = v ? 1 : 0;
        U8(f, b);
    }
    void Float(const char* f, float& v) {
        if (!std::isfinite(v)) throw ProtocolError(f, "is not a finite number");
        uint32_t u;
        // Copies the bit pattern without converting the value: 1.0f is 0x3F800000 and goes out as
        // 00 00 80 3F.
        std::memcpy(&u, &v, 4);
        U32(f, u);
    }
    void Text(const char* f, std::string& s, size_t max = W::maxTextBytes) {
        // Checked before the length is cut to 16 bits, so the cast loses nothing with the limits
        // used here. The limit counts bytes, not characters. "hi" goes out as 02 00 68 69.
        if (s.size() > max) throw ProtocolError(f, fmt::format("is longer than {} bytes", max));
        uint16_t n = static_cast<uint16_t>(s.size());
        out.push_back(static_cast<uint8_t>(n));
        out.push_back(static_cast<uint8_t>(n >> 8));
        out.insert(out.end(), s.begin(), s.end());
    }
    // A list: its count as one byte, then each item.
    template <class T, class F>
    void List(const char* f, std::vector<T>& items, size_t max, F&& each) {
        // The limits passed in, 16 args and 8 players, keep the count within its single byte.
        if (items.size() > max) throw ProtocolError(f, fmt::format("has more than {} entries", max));
        uint8_t n = static_cast<uint8_t>(items.size());
        U8(f, n);
        for (auto& item : items) each(item);
    }
};

class Reader {
public:
    explicit Reader(std::span<const uint8_t> in) : in(in) {}

    void U8(const char* f, uint8_t& v) {
        Need(f, 1);
        v = in[at++];
    }
    void U32(const char* f, uint32_t& v) {
        Need(f, 4);
        v = 0;
        // The cast comes before the shift because a byte promotes to a signed int, and a byte of
        // 0x80 or more shifted by 24 would not fit in it.
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(in[at++]) << (8 * i);
    }
    void I32(const char* f, int32_t& v) {
        uint32_t u;
        U32(f, u);
        v = static_cast<int32_t>(u);
    }
    void Flag(const char* f, bool& v) {
        uint8_t b;
        U8(f, b);
        if (b > 1) throw ProtocolError(f, "is not a flag (0 or 1)");
        v = b == 1;
    }
    void Float(const char* f, float& v) {
        uint32_t u;
        U32(f, u);
        std::memcpy(&v, &u, 4);
        if (!std::isfinite(v)) throw ProtocolError(f, "is not a finite number");
    }
    void Text(const char* f, std::string& s, size_t max = W::maxTextBytes) {
        Need(f, 2);
        // The shift binds tighter than the or: bytes 02 01 give 2 | 256 = 258.
        const size_t n = in[at] | static_cast<size_t>(in[at + 1]) << 8;
        at += 2;
        // The announced length is held against the limit first and the remaining bytes next, so
        // nothing is allocated for text that is too long or not there.
        if (n > max) throw ProtocolError(f, fmt::format("is longer than {} bytes", max));
        Need(f, n);
        s.assign(reinterpret_cast<const char*>(in.data() + at), n);
        at += n;
    }
    template <class T, class F>
    void List(const char* f, std::vector<T>& items, size_t max, F&& each) {
        uint8_t n;
        U8(f, n);
        // Checked before reserve, so a packet cannot ask for more room than the limit allows.
        if (n > max) throw ProtocolError(f, fmt::format("has more than {} entries", max));
        items.clear();
        items.reserve(n);
        for (uint8_t i = 0; i < n; ++i) {
            // Each item starts from its defaults and is added only once it has been read whole. If
            // one throws, the list keeps just the items before it.
            T item{};
            each(item);
            items.push_back(std::move(item));
        }
    }
    void End() const {
        if (at != in.size())
            throw ProtocolError("", fmt::format("{} bytes past the end of the message", in.size() - at));
    }

private:
    void Need(const char* f, size_t n) const {
        // Every read calls this before it moves `at`, so `at` never passes the size and the
        // subtraction cannot wrap. Adding n to `at` instead could overflow for a large n.
        if (in.size() - at < n) throw ProtocolError(f, "the message ends before it");
    }
    std::span<const uint8_t> in;
    size_t at = 0;
};

template <class IO>
void Field(IO& io, W::Vec3& v, const char* f) {
    // No count is written, since the length is fixed: three floats, 12 bytes.
    for (float& c : v) io.Float(f, c);
}
template <class IO>
void Field(IO& io, W::Player& p) {
    io.I32("actorNumber", p.actorNumber);
    io.Text("nickName", p.nickName, W::maxNickNameBytes);
    io.Flag("isMasterClient", p.isMasterClient);
}
template <class IO>
void Field(IO& io, W::Value& v) {
    // When writing, this is the index of what the value holds, 0 for a number and 1 for text. When
    // reading, the next call overwrites it with the packet's byte.
    uint8_t kind = static_cast<uint8_t>(v.index());
    io.U8("args", kind);
    if (kind == 0) {
        // Switches the variant to the kind the packet names, without which std::get would throw.
        // When writing, the kind came from the value itself, so this assigns nothing and the
        // message stays untouched.
        if (!std::holds_alternative<int32_t>(v)) v = int32_t{0};
        io.I32("args", std::get<int32_t>(v));
    } else if (kind == 1) {
        if (!std::holds_alternative<std::string>(v)) v = std::string();
        io.Text("args", std::get<std::string>(v));
    } else {
        throw ProtocolError("args", "holds a value of an unknown kind");
    }
}
template <class IO>
void Field(IO& io, W::Instantiate& m) {
    io.U32("objectId", m.objectId);
    io.Text("templateName", m.templateName);
    Field(io, m.position, "position");
    Field(io, m.rotation, "rotation");
    io.U8("group", m.group);
}
template <class IO>
void Field(IO& io, W::Rpc& m) {
    io.I32("ownerActor", m.ownerActor);
    io.U32("objectId", m.objectId);
    io.Text("method", m.method);
    // Goes through a plain byte so that a number from the packet is checked before it becomes a
    // Target. The check compares with the highest enumerator, so a new one after AllViaServer must
    // take its place there.
    uint8_t target = static_cast<uint8_t>(m.target);
    io.U8("target", target);
    if (target > static_cast<uint8_t>(W::Target::AllViaServer))
        throw ProtocolError("target", "is not a known target");
    // The condition keeps the writer from assigning: EncodeInto hands it a message that may really
    // be const.
    if (target != static_cast<uint8_t>(m.target))
        m.target = static_cast<W::Target>(target);  // the reader only
    io.List("args", m.args, W::maxArgs, [&](W::Value& v) { Field(io, v); });
}
template <class IO>
void Field(IO& io, W::State& m) {
    io.U32("objectId", m.objectId);
    io.I32("value", m.value);
}

// One branch per layout; if constexpr drops the others, so each type compiles only against fields
// it has. A new message type needs a branch here: without one it still compiles, but travels with
// no fields. Changing the order or type of a field changes the wire format for both directions at
// once.
template <class IO, class M>
void Fields(IO& io, M& m) {
    if constexpr (std::is_same_v<M, W::Hello>) {
        io.Text("gameVersion", m.gameVersion);
        io.Text("userName", m.userName);
        io.Text("token", m.token);
    } else if constexpr (std::is_same_v<M, W::CreateRoom> || std::is_same_v<M, W::JoinOrCreate>) {
        io.U8("maxPlayers", m.maxPlayers);
        io.Flag("isOpen", m.isOpen);
        io.Flag("isVisible", m.isVisible);
    } else if constexpr (std::is_same_v<M, W::SetRoomOpen>) {
        io.Flag("isOpen", m.isOpen);
    } else if constexpr (std::is_same_v<M, W::LoadScene> || std::is_same_v<M, W::SceneLoad>) {
        io.Text("scene", m.scene);
    } else if constexpr (std::is_same_v<M, W::Instantiate> || std::is_same_v<M, W::Rpc> ||
                         std::is_same_v<M, W::State>) {
        Field(io, m);
    } else if constexpr (std::is_same_v<M, W::Refused> || std::is_same_v<M, W::JoinRandomFailed>) {
        io.I32("code", m.code);
        io.Text("message", m.message);
    } else if constexpr (std::is_same_v<M, W::Joined>) {
        io.Text("roomName", m.roomName);
        io.I32("localActor", m.localActor);
        io.List("players", m.players, W::maxPlayers, [&](W::Player& p) { Field(io, p); });
    } else if constexpr (std::is_same_v<M, W::PlayerEntered> || std::is_same_v<M, W::PlayerLeft>) {
        Field(io, m.player);
    } else if constexpr (std::is_same_v<M, W::MasterSwitched>) {
        io.I32("newMaster", m.newMaster);
    } else if constexpr (std::is_same_v<M, W::ObjectCreated>) {
        io.I32("ownerActor", m.ownerActor);
        Field(io, m.object);
    } else if constexpr (std::is_same_v<M, W::ObjectRemoved>) {
        io.I32("ownerActor", m.ownerActor);
        io.U32("objectId", m.objectId);
    } else if constexpr (std::is_same_v<M, W::RpcCall>) {
        // The sender's four bytes come first, then exactly the layout of an Rpc. That prefix is
        // what relayEnvelopeBytes leaves room for.
        io.I32("senderActor", m.senderActor);
        Field(io, m.call);
    } else if constexpr (std::is_same_v<M, W::StateUpdate>) {
        io.I32("ownerActor", m.ownerActor);
        Field(io, m.state);
    }
    // JoinRandom, Leave, Welcome, LeftRoom: no fields.
}

// Reads the alternative of index `kind` into `into`, reusing what it holds when it already is
// that alternative (every field is read, so nothing of the last message is left).
template <size_t I = 0>
void DecodeKind(size_t kind, Reader& reader, W::Message& into) {
    // Walks the variant's indexes at compile time until one equals the run-time kind. Kind 7
    // passes 0 to 6 and then reads an Rpc. Past the last index, 22 for SceneLoad, the else branch
    // refuses the kind.
    if constexpr (I < std::variant_size_v<W::Message>) {
        if (kind == I) {
            if (into.index() != I) into.template emplace<I>();
            Fields(reader, std::get<I>(into));
            return;
        }
        DecodeKind<I + 1>(kind, reader, into);
    } else {
        throw ProtocolError("kind", fmt::format("{} is not a known message", kind));
    }
}

}  // namespace

std::vector<uint8_t> RoomWire::Encode(const Message& message) {
    std::vector<uint8_t> out;
    EncodeInto(message, out);
    return out;
}

void RoomWire::EncodeInto(const Message& message, std::vector<uint8_t>& out) {
    out.clear();
    Writer writer(out);
    writer.out.push_back(version);
    // The position in the Message variant is the wire value, so inserting or reordering
    // alternatives renumbers the kinds.
    writer.out.push_back(static_cast<uint8_t>(message.index()));
    // The field functions take references for the reader's sake; the writer only reads them
    // (nothing is assigned when a value already is what it reads back), so no copy is needed.
    std::visit([&](const auto& m) { Fields(writer, const_cast<std::decay_t<decltype(m)>&>(m)); }, message);
    // Tested on the finished bytes because fields that are each legal can add up to too much. An
    // Rpc with 16 texts of 1024 bytes needs 16 * (1 + 2 + 1024) = 16432 bytes for its args alone,
    // over the client's 16380.
    const size_t limit = LimitOf(message.index());
    if (out.size() > limit)
        throw ProtocolError("", fmt::format("the message is longer than {} bytes", limit));
}

const char* RoomWire::Describe(CloseCode code) {
    switch (code) {
        case CloseCode::None:
            return "the other side stopped answering";
        case CloseCode::Leaving:
            return "the client left";
        case CloseCode::BadPacket:
            return "a packet did not read";
        case CloseCode::SignInRefused:
            return "the sign-in was refused";
        case CloseCode::NoSignIn:
            return "no sign-in in time";
        case CloseCode::RateLimit:
            return "too many messages a second";
        case CloseCode::Replaced:
            return "the player signed in on another connection";
        case CloseCode::ReplyFailed:
            return "the server could not answer a message";
        case CloseCode::ServerStopping:
            return "the room service is stopping";
        case CloseCode::Busy:
            return "too many connections from this address are waiting to sign in";
        case CloseCode::TokenReused:
            return "the sign-in's token has been used already";
    }
    // Reached for numbers that are not enumerators: RoomLink casts whatever value came with the
    // disconnect, so 11 ends here. Leaving out a default lets compilers warn about an enumerator
    // without a case.
    return "an unknown reason";
}

RoomWire::Message RoomWire::Decode(std::span<const uint8_t> packet) {
    Message m;
    DecodeInto(packet, m);
    return m;
}

void RoomWire::DecodeInto(std::span<const uint8_t> packet, Message& into) {
    // Comes before any parsing, as this limit holds for every kind.
    if (packet.size() > maxPacketBytes)
        throw ProtocolError("", fmt::format("the message is longer than {} bytes", maxPacketBytes));
    Reader reader(packet);
    uint8_t v = 0, kind = 0;
    reader.U8("version", v);
    // Tested before the kind is even read, because the meaning of the kind numbers depends on the
    // version.
    if (v != version)
        throw ProtocolError("version", fmt::format("{} is not the version spoken here ({})", v, version));
    reader.U8("kind", kind);
    // The tighter limit for client kinds: a packet of 16382 bytes is refused as kind 7 but allowed
    // as kind 20. An unknown kind is left to DecodeKind, so the error names the kind and not the
    // size.
    if (packet.size() > LimitOf(kind) && kind < std::variant_size_v<Message>)
        throw ProtocolError("", fmt::format("the message is longer than {} bytes", LimitOf(kind)));
    DecodeKind(kind, reader, into);
    // Leftover bytes make the packet invalid, so a message with a field too many is refused and
    // not silently cut short.
    reader.End();
}

}  // namespace bs
