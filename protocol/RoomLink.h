#pragma once
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "protocol/RoomWire.h"

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;

namespace bs {

class EnetLibrary;

// One client connection to the room service over ENet, speaking RoomWire: connect (returns at
// once; Service reports when the link is up or could not be made in time), sign in with the
// Hello, send messages reliably and in order (channel 0) or an object's state unreliably and
// sequenced (channel 1). Service never waits: it sends what is queued, reads what came, and
// answers the decoded messages and, once, how the link ended. One thread uses a link.
class RoomLink {
public:
    struct Options {
        int64_t connectTimeoutMs = 5000;
        // A link whose other side stops answering this long is given up (ENet's own are 5-30 s).
        uint32_t peerTimeoutMs = 5000;
        // The local IPv4 address the link's socket binds to; empty: any (a load generator spreads
        // its links over loopback addresses, as real players come from many).
        std::string localAddress;
    };
    enum class State { Idle, Connecting, Connected, Closing, Closed };

    struct Disconnection {
        enum class Cause {
            ConnectFailed,   // no answer within the connect time, or the address did not resolve
            TimedOut,        // the service stopped answering
            ClosedByServer,  // the service ended the link; code says why
            BadPacket,       // the service sent something that does not read
            ClosedHere,      // Disconnect was called
        };
        Cause cause = Cause::ClosedHere;
        RoomWire::CloseCode code = RoomWire::CloseCode::None;
        std::string reason;  // readable: the service's Refused text when it sent one
    };
    struct Events {
        bool connected = false;  // the link came up during this call (send the first messages now)
        std::vector<RoomWire::Message> messages;     // in arrival order
        std::optional<Disconnection> disconnection;  // the link is gone; reported once
    };

    RoomLink();
    explicit RoomLink(Options options);
    ~RoomLink();  // ends a live link at once (the service is told, without waiting)
    RoomLink(const RoomLink&) = delete;
    RoomLink& operator=(const RoomLink&) = delete;

    // Starts connecting to "udp://host:port" (or "host:port"). An IP address never waits; a
    // host name is looked up here. Throws std::invalid_argument when the address does not read;
    // std::runtime_error when no local socket can be made.
    void Connect(const std::string& address);
    // Sends the sign-in as soon as the link is up (at once when it is). The answer, Welcome or
    // Refused, comes through Service. Throws ProtocolError for a Hello past the limits.
    void SignIn(const RoomWire::Hello& hello);
    // False when the link is not up. Throws ProtocolError for a message past the client's
    // limits (RoomWire::maxClientPacketBytes and the field limits).
    bool Send(const RoomWire::Message& message);
    bool SendState(const RoomWire::State& state);
    Events Service();
    // Says goodbye; Service reports ClosedHere once the service acknowledged it (or at the
    // peer timeout).
    void Disconnect();

    State GetState() const { return state; }
    bool IsSignedIn() const { return signedIn; }
    // The link's socket, for a caller that waits on many links at once (poll); -1 before Connect.
    int SocketFd() const;

private:
    bool SendBytes(const std::vector<uint8_t>& bytes, bool reliable);
    void Close(Events& events, Disconnection disconnection);
    bool Silent() const;

    Options options;
    std::unique_ptr<EnetLibrary> library;
    ENetHost* host = nullptr;
    ENetPeer* peer = nullptr;
    State state = State::Idle;
    bool signedIn = false;
    std::optional<std::vector<uint8_t>> pendingHello;  // encoded, sent when the link is up
    std::string lastRefusal;  // the last Refused text, to explain a close that follows it
    std::string address;
    std::chrono::steady_clock::time_point deadline;  // of connecting, or of closing
    uint32_t heard = 0;                              // ENet time of the last packet from the service
};

}  // namespace bs
