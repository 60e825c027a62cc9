#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>
#include <variant>
#include <vector>

namespace bs {

// The room service's messages on the wire, both directions. One message per packet:
//   [version u8][kind u8][fields...]
// Integers little-endian; text a u16 byte length then UTF-8 bytes; a flag one byte 0 or 1; a
// float 4 bytes IEEE-754, finite only. Decode reads the whole packet or throws ProtocolError
// (naming the field): a wrong version or kind, a short or overlong packet, text or lists past
// their limits, a flag that is not 0 or 1, a float that is not finite. A server drops a sender
// whose packet does not decode.
//
// The server relays a client's call, object or state with the sender's actor number in front,
// so a client's message may be at most maxClientPacketBytes: whatever a client may send, its
// relayed form still fits a packet.
struct RoomWire {
    // 2: JoinOrCreate (kind 9; the server's kinds one further on).
    static constexpr uint8_t version = 2;
    static constexpr size_t maxPacketBytes = 16 * 1024;
    static constexpr size_t relayEnvelopeBytes = 4;
    static constexpr size_t maxClientPacketBytes = maxPacketBytes - relayEnvelopeBytes;
    static constexpr size_t maxTextBytes = 1024;
    static constexpr size_t maxArgs = 16;
    static constexpr size_t maxPlayers = 8;
    // A player's nickname as rooms report it (room lists must fit a packet at any room size).
    static constexpr size_t maxNickNameBytes = 128;
    // The longest sign-in: its three texts at their limit. Before a Hello nothing longer is due.
    static constexpr size_t maxHelloBytes = 2 + 3 * (2 + maxTextBytes);
    // What an ENet host may hold of a peer's packets not yet handed over (ENet's default is
    // 32 MiB, and an unfinished fragmented packet counts whole from its first fragment): a few
    // of the longest messages, so a legal burst passes and a peer that never finishes its
    // packets holds no more.
    static constexpr size_t maxWaitingBytes = 4 * maxPacketBytes;

    using Value = std::variant<int32_t, std::string>;
    using Vec3 = std::array<float, 3>;

    struct Player {
        int32_t actorNumber = 0;
        std::string nickName;
        bool isMasterClient = false;
        bool operator==(const Player&) const = default;
    };

    // ---- client to server ----
    struct Hello {  // custom authentication; the reply is Welcome or Refused
        std::string gameVersion, userName, token;
        bool operator==(const Hello&) const = default;
    };
    struct JoinRandom {
        bool operator==(const JoinRandom&) const = default;
    };
    struct CreateRoom {
        uint8_t maxPlayers = 2;
        bool isOpen = true, isVisible = true;
        bool operator==(const CreateRoom&) const = default;
    };
    struct Leave {
        bool operator==(const Leave&) const = default;
    };
    struct SetRoomOpen {
        bool isOpen = false;
        bool operator==(const SetRoomOpen&) const = default;
    };
    struct LoadScene {  // the master's synchronised load, relayed to the others
        std::string scene;
        bool operator==(const LoadScene&) const = default;
    };
    struct Instantiate {
        uint32_t objectId = 0;  // chosen by the owner, unique among its objects
        std::string templateName;
        Vec3 position{}, rotation{};
        uint8_t group = 0;
        bool operator==(const Instantiate&) const = default;
    };
    enum class Target : uint8_t { All = 0, MasterClient = 1, AllViaServer = 2 };
    struct Rpc {
        int32_t ownerActor = 0;  // with objectId, names the object in the room
        uint32_t objectId = 0;
        std::string method;
        Target target = Target::All;
        std::vector<Value> args;
        bool operator==(const Rpc&) const = default;
    };
    struct State {  // the owner's observed value of an object (a dancer's score)
        uint32_t objectId = 0;
        int32_t value = 0;
        bool operator==(const State&) const = default;
    };
    // Joins the oldest open room or, when there is none, creates this one, in one step: two
    // players who ask at the same instant meet, where a join-random then a create made each a
    // room of their own. The answer is Joined either way (alone in it: created).
    struct JoinOrCreate {
        uint8_t maxPlayers = 2;
        bool isOpen = true, isVisible = true;
        bool operator==(const JoinOrCreate&) const = default;
    };

    // ---- server to client ----
    struct Welcome {
        bool operator==(const Welcome&) const = default;
    };
    struct Refused {  // also any failure the service reports
        int32_t code = 0;
        std::string message;
        bool operator==(const Refused&) const = default;
    };
    struct JoinRandomFailed {
        int32_t code = 0;
        std::string message;
        bool operator==(const JoinRandomFailed&) const = default;
    };
    struct Joined {
        std::string roomName;
        int32_t localActor = 0;
        std::vector<Player> players;
        bool operator==(const Joined&) const = default;
    };
    struct PlayerEntered {
        Player player;
        bool operator==(const PlayerEntered&) const = default;
    };
    struct PlayerLeft {
        Player player;
        bool operator==(const PlayerLeft&) const = default;
    };
    struct MasterSwitched {
        int32_t newMaster = 0;
        bool operator==(const MasterSwitched&) const = default;
    };
    struct LeftRoom {
        bool operator==(const LeftRoom&) const = default;
    };
    struct ObjectCreated {
        int32_t ownerActor = 0;
        Instantiate object;
        bool operator==(const ObjectCreated&) const = default;
    };
    struct ObjectRemoved {
        int32_t ownerActor = 0;
        uint32_t objectId = 0;
        bool operator==(const ObjectRemoved&) const = default;
    };
    struct RpcCall {
        int32_t senderActor = 0;
        Rpc call;
        bool operator==(const RpcCall&) const = default;
    };
    struct StateUpdate {
        int32_t ownerActor = 0;
        State state;
        bool operator==(const StateUpdate&) const = default;
    };
    struct SceneLoad {
        std::string scene;
        bool operator==(const SceneLoad&) const = default;
    };

    // The kind byte is the alternative's index.
    using Message =
        std::variant<Hello, JoinRandom, CreateRoom, Leave, SetRoomOpen, LoadScene, Instantiate, Rpc, State,
                     JoinOrCreate, Welcome, Refused, JoinRandomFailed, Joined, PlayerEntered, PlayerLeft,
                     MasterSwitched, LeftRoom, ObjectCreated, ObjectRemoved, RpcCall, StateUpdate, SceneLoad>;

    // Why a connection ended: the word that travels with ENet's disconnect. The server sends a
    // Refused with the readable reason first when it ends one itself.
    enum class CloseCode : uint32_t {
        None = 0,           // no word: the other side stopped answering (a timeout)
        Leaving = 1,        // the client said goodbye
        BadPacket = 2,      // a packet that does not read
        SignInRefused = 3,  // token or game version refused
        NoSignIn = 4,       // connected, but did not sign in in time
        RateLimit = 5,      // more messages a second than the server allows
        Replaced = 6,       // the same player signed in on another connection
        ReplyFailed = 7,    // the server could not build an answer to the client's message
        ServerStopping = 8,
        Busy = 9,          // too many connections from the client's address wait to sign in
        TokenReused = 10,  // the sign-in's token has been used already
    };
    static constexpr CloseCode lastCloseCode = CloseCode::TokenReused;
    static const char* Describe(CloseCode code);

    // The first server-to-client kind; the kinds before it are the client's.
    static constexpr size_t firstServerKind = 10;
    static constexpr bool IsClientKind(size_t kind) { return kind < firstServerKind; }
    // The longest packet of a message of this kind.
    static constexpr size_t LimitOf(size_t kind) {
        return IsClientKind(kind) ? maxClientPacketBytes : maxPacketBytes;
    }

    // Throws ProtocolError when the message would break a limit (so nothing undecodable is sent).
    static std::vector<uint8_t> Encode(const Message& message);
    static Message Decode(std::span<const uint8_t> packet);
    // The same into buffers the caller keeps, so a relay that reuses them allocates nothing per
    // message: `out` is replaced (its capacity kept); `into` keeps its strings' and lists'
    // capacity when it already holds the packet's kind. After a throw `into` holds no message
    // worth reading and `out` nothing worth sending.
    static void EncodeInto(const Message& message, std::vector<uint8_t>& out);
    static void DecodeInto(std::span<const uint8_t> packet, Message& into);
};

static_assert(std::is_same_v<std::variant_alternative_t<RoomWire::firstServerKind, RoomWire::Message>,
                             RoomWire::Welcome>,
              "the client's kinds come first");

}  // namespace bs
