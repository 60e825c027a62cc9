#pragma once
#include <cstdint>
#include <string>

namespace bs {

// What a player without a display name is called wherever others see them: "Player 4821", a
// number drawn from the account id, so the id itself never reaches a screen. The backend lists
// such players by it and the game shows it, so both sides call one player the same.
struct StandInName {
    // A stable 32-bit digest of the account id (FNV-1a); also what a generated picture is drawn from.
    static uint32_t Seed(const std::string& playerId);
    // "Player NNNN" (1000 to 9999); "Player" alone for an empty id.
    static std::string For(const std::string& playerId);
    // Nothing but spaces and tabs (or nothing): no name of the player's own.
    static bool IsBlank(const std::string& name);
    // The display name when it holds more than spaces, else the stand-in.
    static std::string Shown(const std::string& displayName, const std::string& playerId);
};

}  // namespace bs
