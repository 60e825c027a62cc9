/*
 * Runs a client's UDP link to the room service as a state machine on ENet: Idle, Connecting,
 * Connected, Closing, Closed. Connect opens the socket and starts the handshake; the rest advances
 * only when the caller keeps calling Service, which takes ENet's events, decodes packets and then
 * checks the timeouts. Sends go through SendBytes, which refuses unless the link is Connected, so
 * a sign-in made earlier is stored and sent on the connect event. Endings that Service detects go
 * through Close, which fills in the one Disconnection and makes later Service calls return empty
 * events.
 */
#include "protocol/RoomLink.h"

#include <enet/enet.h>
#include <enet/time.h>
#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <stdexcept>

#include "protocol/EnetLibrary.h"
#include "protocol/ProtocolError.h"

namespace bs {

namespace {

// State has a channel of its own because ENet orders packets per channel: a lost reliable message
// being resent would otherwise hold back the state packets sent after it.
constexpr uint8_t kReliableChannel = 0;
constexpr uint8_t kStateChannel = 1;

ENetAddress ParseAddress(const std::string& text) {
    std::string_view rest = text;
    if (rest.starts_with("udp://")) rest.remove_prefix(6);
    const size_t colon = rest.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        throw std::invalid_argument(
            fmt::format("the room service address \"{}\" is not udp://host:port", text));
    std::string hostName(rest.substr(0, colon));
    if (hostName.size() > 2 && hostName.front() == '[' && hostName.back() == ']')
        throw std::invalid_argument(
            fmt::format("the room service address \"{}\": IPv6 is not supported", text));
    const std::string_view portText = rest.substr(colon + 1);
    unsigned port = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The end check makes the whole text count, so "80x" is refused although from_chars reads 80
    // from it. An empty port gives an error, and 0 and 70000 fall outside the range. The range
    // test comes before the cast to 16 bits, which would turn 70000 into 4464.
    if (error != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535)
        throw std::invalid_argument(fmt::format("the room service address \"{}\" has no valid port", text));
    ENetAddress address{};
    address.port = static_cast<enet_uint16>(port);
    // The numeric form is tried first because it needs no name lookup; only a text that is not an
    // IPv4 address reaches the second call, which may block on DNS.
    if (enet_address_set_host_ip(&address, hostName.c_str()) != 0 &&
        enet_address_set_host(&address, hostName.c_str()) != 0)
        throw std::invalid_argument(fmt::format("the room service host \"{}\" is not known", hostName));
    return address;
}

}  // namespace

RoomLink::RoomLink() : RoomLink(Options{}) {}

RoomLink::RoomLink(Options o) : options(o), library(std::make_unique<EnetLibrary>()) {}

RoomLink::~RoomLink() {
    // The state is tested as well as the pointer because peer stays set after the link has closed.
    // enet_peer_disconnect_now sends the goodbye without waiting for an acknowledgement, so it
    // must run before the host and its socket are destroyed. The library member outlives this
    // body, so ENet is still held here.
    if (peer && (state == State::Connected || state == State::Closing)) {
        enet_peer_disconnect_now(peer, static_cast<enet_uint32>(RoomWire::CloseCode::Leaving));
    }
    if (host) enet_host_destroy(host);
}

int RoomLink::SocketFd() const {
    return host ? static_cast<int>(host->socket) : -1;
}

void RoomLink::Connect(const std::string& addressText) {
    if (state != State::Idle) throw std::logic_error("a room link connects once");
    // Both addresses are parsed before a socket is opened, so a bad one throws with the link still
    // Idle and nothing allocated.
    const ENetAddress target = ParseAddress(addressText);
    ENetAddress local{};
    if (!options.localAddress.empty() && enet_address_set_host_ip(&local, options.localAddress.c_str()) != 0)
        throw std::invalid_argument(fmt::format("\"{}\" is not a local IPv4 address", options.localAddress));
    // One peer, two channels and no bandwidth limits. The local port stays 0, so the system picks
    // a free one.
    host = enet_host_create(options.localAddress.empty() ? nullptr : &local, 1, 2, 0, 0);
    if (!host) throw std::runtime_error("cannot open a UDP socket for the room service");
    // Nothing the service may send is larger; ENet would otherwise reassemble up to 32 MiB.
    host->maximumPacketSize = RoomWire::maxPacketBytes;
    // And holds no more than a few of them unread (ENet's default is 32 MiB).
    host->maximumWaitingData = RoomWire::maxWaitingBytes;
    peer = enet_host_connect(host, &target, 2, 0);
    if (!peer) throw std::runtime_error("cannot start a connection to the room service");
    // ENet notices a silent link only at its doubling resend times; Service checks the silence
    // itself. Pings keep a quiet but live link from looking silent to either side.
    enet_peer_timeout(peer, 0, options.peerTimeoutMs, options.peerTimeoutMs);
    // A quarter of the timeout leaves room for several pings before the link counts as silent.
    // With 5000 ms the quarter is 1250, so ENet's default of 500 wins; with 1000 ms it is 250. The
    // floor of 1 matters because ENet takes 0 to mean its default.
    enet_peer_ping_interval(
        peer, std::max<uint32_t>(1, std::min<uint32_t>(ENET_PEER_PING_INTERVAL, options.peerTimeoutMs / 4)));
    address = addressText;
    state = State::Connecting;
    deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.connectTimeoutMs);
    // Sends the connection request now; otherwise it would wait for the first Service call.
    enet_host_flush(host);
}

void RoomLink::SignIn(const RoomWire::Hello& hello) {
    // Encoding comes before the state check, so a Hello past the limits throws to this caller and
    // not later out of Service.
    auto bytes = RoomWire::Encode(hello);
    if (state == State::Connected) {
        SendBytes(bytes, true);
    } else {
        // May happen before Connect too. A second SignIn before the link is up replaces the first.
        pendingHello = std::move(bytes);
    }
}

bool RoomLink::Send(const RoomWire::Message& message) {
    const auto bytes = RoomWire::Encode(message);  // throws before anything is queued
    return SendBytes(bytes, true);
}

bool RoomLink::SendState(const RoomWire::State& s) {
    return SendBytes(RoomWire::Encode(s), false);
}

bool RoomLink::SendBytes(const std::vector<uint8_t>& bytes, bool reliable) {
    if (state != State::Connected) return false;
    ENetPacket* packet =
        enet_packet_create(bytes.data(), bytes.size(), reliable ? ENET_PACKET_FLAG_RELIABLE : 0);
    if (!packet) return false;
    if (enet_peer_send(peer, reliable ? kReliableChannel : kStateChannel, packet) != 0) {
        // enet_peer_send takes ownership of the packet only when it succeeds; after a failure it
        // is still ours to free.
        enet_packet_destroy(packet);
        return false;
    }
    // Out now rather than at the next Service: a state stream's delay is the frame's.
    enet_host_flush(host);
    return true;
}

void RoomLink::Disconnect() {
    if (state == State::Connected) {
        enet_peer_disconnect(peer, static_cast<enet_uint32>(RoomWire::CloseCode::Leaving));
        enet_host_flush(host);
        state = State::Closing;
        // Bounds the wait for the acknowledgement: if none comes, Service ends the link at this
        // time.
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options.peerTimeoutMs);
    } else if (state == State::Connecting) {
        // There is no established link to say goodbye on, so the peer is dropped locally. ENet
        // raises no event for a reset; the deadline of now is what makes the next Service report
        // the end.
        enet_peer_reset(peer);
        state = State::Closing;
        deadline = std::chrono::steady_clock::now();  // reported at the next Service
    }
}

void RoomLink::Close(Events& events, Disconnection d) {
    // The reason is chosen in order: the caller's text, the last Refused text, then the words for
    // the code. Service leaves it empty only for ClosedByServer, so code 5 without an earlier
    // Refused reads "too many messages a second".
    if (d.reason.empty()) d.reason = lastRefusal.empty() ? RoomWire::Describe(d.code) : lastRefusal;
    events.disconnection = std::move(d);
    state = State::Closed;
    signedIn = false;
}

bool RoomLink::Silent() const {
    // ENet marks the service's acknowledgements; our own mark covers its packets and the connect.
    const enet_uint32 acked = peer->lastReceiveTime;  // 0 until the first acknowledgement
    // Takes the later of the two marks, with ENet's macro because its millisecond clock wraps.
    // With heard 1000, acked 4000 and a 5000 ms timeout, the link is silent from 9001 on.
    const enet_uint32 last = acked != 0 && ENET_TIME_LESS(heard, acked) ? acked : heard;
    return ENET_TIME_DIFFERENCE(enet_time_get(), last) > options.peerTimeoutMs;
}

RoomLink::Events RoomLink::Service() {
    using Cause = Disconnection::Cause;
    Events events;
    if (state == State::Idle || state == State::Closed) return events;
    ENetEvent event;
    // A zero timeout does one round of sending and receiving without waiting. A negative result
    // skips the loop, but the time checks below still run.
    int got = enet_host_service(host, &event, 0);
    while (got > 0 && state != State::Closed) {
        switch (event.type) {
            case ENET_EVENT_TYPE_CONNECT:
                heard = enet_time_get();
                // Must be set before the stored Hello goes out, since SendBytes refuses in any
                // other state.
                state = State::Connected;
                events.connected = true;
                if (pendingHello) {
                    SendBytes(*pendingHello, true);
                    pendingHello.reset();
                }
                break;
            case ENET_EVENT_TYPE_RECEIVE: {
                heard = enet_time_get();
                bool bad = false;
                std::string why;
                try {
                    RoomWire::Message m = RoomWire::Decode({event.packet->data, event.packet->dataLength});
                    if (std::holds_alternative<RoomWire::Welcome>(m)) signedIn = true;
                    if (const auto* refused = std::get_if<RoomWire::Refused>(&m))
                        lastRefusal = refused->message;
                    events.messages.push_back(std::move(m));
                } catch (const ProtocolError& e) {
                    bad = true;
                    why = e.what();
                }
                // The packet belongs to us once received. Decoding has copied its fields, so it is
                // freed here on both paths; that is why the catch only notes the failure.
                enet_packet_destroy(event.packet);
                if (bad) {
                    // This resets the peer at once and raises no disconnect event, so the link has
                    // to be closed here.
                    enet_peer_disconnect_now(peer, static_cast<enet_uint32>(RoomWire::CloseCode::BadPacket));
                    Close(events, {Cause::BadPacket, RoomWire::CloseCode::BadPacket,
                                   "the room service sent a packet that does not read: " + why});
                }
                break;
            }
            case ENET_EVENT_TYPE_DISCONNECT: {
                const auto code = static_cast<RoomWire::CloseCode>(event.data);
                // The order of these tests decides the cause. After our own Disconnect the event
                // is the expected end, whatever its data; before the link was up it is a failed
                // connect. Only then does the data tell a server's close, such as 6 for Replaced,
                // from ENet's own timeout, which carries 0.
                if (state == State::Closing) {
                    Close(events, {Cause::ClosedHere, RoomWire::CloseCode::Leaving, "disconnected"});
                } else if (state == State::Connecting) {
                    Close(events, {Cause::ConnectFailed, code,
                                   fmt::format("the room service at {} did not answer", address)});
                } else if (event.data != 0) {
                    Close(events, {Cause::ClosedByServer, code, ""});
                } else {
                    Close(events, {Cause::TimedOut, code,
                                   fmt::format("the room service at {} stopped answering", address)});
                }
                break;
            }
            case ENET_EVENT_TYPE_NONE:
                break;
        }
        // Takes only events ENet has already queued and does not read the socket again, so a busy
        // sender cannot keep this loop running.
        if (state != State::Closed) got = enet_host_check_events(host, &event);
    }
    // The time checks come after the events, so an answer already waiting in the socket counts
    // even when the caller was late to call Service.
    if (state == State::Connecting && std::chrono::steady_clock::now() >= deadline) {
        enet_peer_reset(peer);
        Close(events, {Cause::ConnectFailed, RoomWire::CloseCode::None,
                       fmt::format("no answer from the room service at {} within {} ms", address,
                                   options.connectTimeoutMs)});
    } else if (state == State::Connected && Silent()) {
        enet_peer_reset(peer);
        Close(events, {Cause::TimedOut, RoomWire::CloseCode::None,
                       fmt::format("the room service at {} stopped answering", address)});
    } else if (state == State::Closing && std::chrono::steady_clock::now() >= deadline) {
        enet_peer_reset(peer);
        Close(events, {Cause::ClosedHere, RoomWire::CloseCode::Leaving, "disconnected"});
    }
    return events;
}

}  // namespace bs
