#include "services/rooms/RoomMetrics.h"

#include <fmt/format.h>

namespace bs {

namespace {

// The label of each cause a client is dropped for; the rest are not drops.
const char* DropLabel(RoomWire::CloseCode c) {
    using C = RoomWire::CloseCode;
    switch (c) {
        case C::None: return "timeout";
        case C::BadPacket: return "bad_packet";
        case C::SignInRefused: return "sign_in_refused";
        case C::NoSignIn: return "no_sign_in";
        case C::RateLimit: return "rate_limit";
        case C::Replaced: return "replaced";
        case C::ReplyFailed: return "reply_failed";
        case C::Leaving:
        case C::ServerStopping: return nullptr;
    }
    return nullptr;
}

}  // namespace

std::string RoomMetrics::Text() const {
    std::string out;
    auto gauge = [&](const char* name, const char* help, uint64_t v) {
        out += fmt::format("# HELP {} {}\n# TYPE {} gauge\n{} {}\n", name, help, name, name, v);
    };
    auto counter = [&](const char* name, const char* help, uint64_t v) {
        out += fmt::format("# HELP {} {}\n# TYPE {} counter\n{} {}\n", name, help, name, name, v);
    };
    gauge("bs_rooms_rooms", "Rooms open now.", rooms.load());
    gauge("bs_rooms_clients", "Connections now, signed in or not.", clients.load());
    gauge("bs_rooms_players", "Signed-in players now.", players.load());
    counter("bs_rooms_messages_received_total", "Messages read from clients.", received.load());
    counter("bs_rooms_messages_relayed_total", "Messages sent to clients.", relayed.load());
    out += "# HELP bs_rooms_drops_total Clients the server dropped, by cause (timeout: the client stopped answering).\n";
    out += "# TYPE bs_rooms_drops_total counter\n";
    for (size_t i = 0; i < kinds; ++i)
        if (const char* label = DropLabel(static_cast<CloseCode>(i)))
            out += fmt::format("bs_rooms_drops_total{{cause=\"{}\"}} {}\n", label, drops[i].load());
    return out;
}

}  // namespace bs
