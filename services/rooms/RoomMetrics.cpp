/*
 * Turns the counters of one or more shards into one page of Prometheus text. Sums over the shards
 * come first, then the drops by cause, then the series of each shard. The counters are read one by
 * one while host threads may be writing them, so a page is no snapshot of a single instant: a sum
 * and its per-shard figures can differ slightly.
 */
#include "services/rooms/RoomMetrics.h"

#include <fmt/format.h>

namespace bs {

namespace {

// The label of each cause a client is dropped for; the rest are not drops.
const char* DropLabel(RoomWire::CloseCode c) {
    using C = RoomWire::CloseCode;
    switch (c) {
        // RoomServer counts clients that went silent under None, so here that value is a drop and
        // has a label.
        case C::None:
            return "timeout";
        case C::BadPacket:
            return "bad_packet";
        case C::SignInRefused:
            return "sign_in_refused";
        case C::NoSignIn:
            return "no_sign_in";
        case C::RateLimit:
            return "rate_limit";
        case C::Replaced:
            return "replaced";
        case C::ReplyFailed:
            return "reply_failed";
        case C::Busy:
            return "busy";
        case C::TokenReused:
            return "token_reused";
        // Null makes Text skip these two, so they stay out of the drop figures.
        case C::Leaving:
        case C::ServerStopping:
            return nullptr;
    }
    return nullptr;
}

}  // namespace

std::string RoomMetrics::Text() const {
    // One server takes the same path as a list of one, so its per-shard series carry shard="0".
    return Text({this});
}

std::string RoomMetrics::Text(const std::vector<const RoomMetrics*>& shards) {
    std::string out;
    auto sum = [&](auto field) {
        uint64_t v = 0;
        for (const RoomMetrics* m : shards) v += (m->*field).load();
        return v;
    };
    // Adds the header and one summed sample: shards with 3 and 4 rooms give bs_rooms_rooms 7, and
    // an empty list gives 0.
    auto series = [&](const char* kind, const char* name, const char* help, auto field) {
        out += fmt::format("# HELP {} {}\n# TYPE {} {}\n{} {}\n", name, help, name, kind, name, sum(field));
    };
    series("gauge", "bs_rooms_rooms", "Rooms open now.", &RoomMetrics::rooms);
    series("gauge", "bs_rooms_clients", "Connections now, signed in or not.", &RoomMetrics::clients);
    series("gauge", "bs_rooms_players", "Signed-in players now.", &RoomMetrics::players);
    series("gauge", "bs_rooms_pending", "Connections that have not signed in yet.", &RoomMetrics::pending);
    series("gauge", "bs_rooms_waiting_bytes", "Bytes of clients' packets the hosts hold, not yet read.",
           &RoomMetrics::waitingBytes);
    series(
        "counter", "bs_rooms_datagrams_dropped_total",
        "Datagrams dropped unread: past an address's allowance, or past a Hello's bytes before signing in.",
        &RoomMetrics::datagramsDropped);
    series("gauge", "bs_rooms_banned_addresses",
           "Addresses banned now for sending past their datagrams (nothing of them is read).",
           &RoomMetrics::bannedAddresses);
    series("counter", "bs_rooms_connects_ignored_total",
           "Connects left unanswered: their address was refused too often in the last second.",
           &RoomMetrics::connectsIgnored);
    series("counter", "bs_rooms_messages_received_total", "Messages read from clients.",
           &RoomMetrics::received);
    series("counter", "bs_rooms_messages_relayed_total", "Messages sent to clients.", &RoomMetrics::relayed);
    out +=
        "# HELP bs_rooms_drops_total Clients the server dropped, by cause (timeout: the client stopped "
        "answering).\n";
    out += "# TYPE bs_rooms_drops_total counter\n";
    // Turns each index of drops back into its cause. A labelled cause without drops is still
    // written, as 0, so its series exists before the first one.
    for (size_t i = 0; i < kinds; ++i)
        if (const char* label = DropLabel(static_cast<CloseCode>(i))) {
            uint64_t v = 0;
            for (const RoomMetrics* m : shards) v += m->drops[i].load();
            out += fmt::format("bs_rooms_drops_total{{cause=\"{}\"}} {}\n", label, v);
        }
    // Writes one header, then a sample per shard. The label is the position in the list, so the
    // order must stay the same between calls or a series would switch to another shard.
    auto perShard = [&](const char* kind, const char* name, const char* help, auto field) {
        out += fmt::format("# HELP {} {}\n# TYPE {} {}\n", name, help, name, kind);
        for (size_t i = 0; i < shards.size(); ++i)
            out += fmt::format("{}{{shard=\"{}\"}} {}\n", name, i, (shards[i]->*field).load());
    };
    perShard("gauge", "bs_rooms_shard_rooms", "Rooms open now on each shard.", &RoomMetrics::rooms);
    // RoomServer refreshes this and the match count about every 100 ms, not on each turn, so they
    // can trail the room count.
    perShard("gauge", "bs_rooms_shard_open_rooms", "Rooms taking players on each shard.",
             &RoomMetrics::openRooms);
    perShard("gauge", "bs_rooms_shard_matches", "Rooms that have held two players, on each shard.",
             &RoomMetrics::matches);
    perShard("gauge", "bs_rooms_shard_clients", "Connections now on each shard.", &RoomMetrics::clients);
    perShard("gauge", "bs_rooms_shard_players", "Signed-in players now on each shard.",
             &RoomMetrics::players);
    perShard("counter", "bs_rooms_shard_messages_received_total", "Messages read from clients on each shard.",
             &RoomMetrics::received);
    perShard("counter", "bs_rooms_shard_messages_relayed_total", "Messages sent to clients on each shard.",
             &RoomMetrics::relayed);
    return out;
}

}  // namespace bs
