#pragma once
#include <optional>
#include <string>

#include "services/common/Clock.h"
#include "services/common/ServerSettings.h"
#include "services/common/Store.h"

namespace bs {

// What every domain operation works with: the store, the settings and the clock.
struct BackendContext {
    Store& store;
    const ServerSettings& settings;
    Clock now;  // milliseconds since the epoch

    int64_t NowSeconds() const { return now() / 1000; }
};

// A write the client may send again: its Idempotency-Key and what the request asked.
struct IdempotentCall {
    std::string key;
    std::string fingerprint;  // of the operation and its body
};

// The player a request acts for, always taken from its session ticket, and, for a write that
// moves coins or items, the key that makes a repeat of it harmless.
struct Session {
    std::string playerId;
    std::optional<IdempotentCall> call;
};

// Names of the game's economy, fixed by the game.
struct GameNames {
    static constexpr const char* coin = "CO";
    static constexpr const char* catalogVersion = "ver0";
    static constexpr const char* characterStore = "charactershop";
    static constexpr const char* eloStatistic = "ELO Ranking";
    static constexpr const char* ownedListKey = "ListOwnedChara";
};

}  // namespace bs
