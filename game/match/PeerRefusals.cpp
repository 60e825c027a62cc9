/*
 * Counts each refused call or state, logs the first of its kind, and checks argument kinds before
 * values are read.
 */
#include "match/PeerRefusals.h"

#include <variant>

#include "engine/core/Log.h"
#include "online/NetworkObject.h"

namespace bs {

void PeerRefusals::Refuse(int sender, std::string_view what, std::string_view why, std::string_view detail) {
    ++total;
    // Counted before the log check, so repeats still add up.
    ++counts[std::string(what)];
    // Bounded: a sender has a handful of calls and each a handful of reasons.
    if (!logged.emplace(sender, std::string(what), std::string(why)).second) return;
    Log::Warn("refused {} from actor {}: {}{}{} (further ones like it are not logged)", what, sender, why,
              detail.empty() ? "" : ": ", detail);
}

int PeerRefusals::Count(std::string_view what) const {
    // find, unlike operator[], adds no entry for a name never refused.
    const auto it = counts.find(what);
    return it == counts.end() ? 0 : it->second;
}

bool PeerRefusals::Shaped(const RpcArgs& args, std::string_view kinds) {
    // The counts must match first, since the loop indexes values by the length of kinds.
    if (args.Count() != kinds.size()) return false;
    for (size_t i = 0; i < kinds.size(); ++i) {
        const bool isInt = std::holds_alternative<int32_t>(args.values[i]);
        if (isInt != (kinds[i] == 'i')) return false;
    }
    return true;
}

}  // namespace bs
