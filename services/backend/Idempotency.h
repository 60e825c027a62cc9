#pragma once
#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "services/backend/BackendContext.h"

namespace bs {

// Writes that move coins or items carry an Idempotency-Key. The first call with a key does the
// write and keeps its answer with the key, in the same transaction; a repeat of the key by the
// same player within 24 hours answers that first answer and changes nothing. A client that
// timed out and sends again is never paid or charged twice.
class Idempotency {
public:
    static constexpr const char* header = "Idempotency-Key";
    static constexpr int64_t keepMs = 24 * 3600 * 1000;
    static constexpr size_t maxKeyLength = 128;

    // The call of a request: empty without the header. ApiError 400 for a key that is not 1 to
    // 128 visible ASCII characters.
    static std::optional<IdempotentCall> CallOf(const std::string& key, const std::string& operation,
                                                const nlohmann::json& body);

    // At the start of the write's transaction: takes the key for this call, or, when the
    // player used it before, answers the first answer (the caller then writes nothing).
    // ApiError 422 when the key came with another request. Without a key, nothing.
    static std::optional<nlohmann::json> Claim(StoreTx& tx, const Session& session, int64_t nowMs);
    // At the end of the write's transaction: keeps the answer with the key.
    static void Record(StoreTx& tx, const Session& session, const nlohmann::json& answer);

    // Forgets keys older than 24 hours; answers how many.
    static int64_t Purge(BackendContext& ctx);
};

}  // namespace bs
