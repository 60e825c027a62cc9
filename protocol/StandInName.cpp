/*
 * Turns an account id into a fixed label by hashing its bytes and folding the hash into four
 * digits, for use where a display name is blank.
 */
#include "protocol/StandInName.h"

#include <algorithm>

namespace bs {

uint32_t StandInName::Seed(const std::string& playerId) {
    uint32_t h = 2166136261u;
    for (unsigned char c : playerId) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

std::string StandInName::For(const std::string& playerId) {
    if (playerId.empty()) return "Player";
    // The remainder runs from 0 to 8999, so the sum keeps four digits. Different ids can share a
    // number.
    return "Player " + std::to_string(1000 + Seed(playerId) % 9000);
}

bool StandInName::IsBlank(const std::string& name) {
    // all_of holds for an empty range, so an empty name counts as blank too.
    return std::all_of(name.begin(), name.end(), [](unsigned char c) { return c == ' ' || c == '\t'; });
}

std::string StandInName::Shown(const std::string& displayName, const std::string& playerId) {
    return IsBlank(displayName) ? For(playerId) : displayName;
}

}  // namespace bs
