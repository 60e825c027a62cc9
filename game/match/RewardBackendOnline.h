#pragma once
#include <cstdint>
#include <vector>

#include "match/RewardBackend.h"

namespace bs {

class BackendClient;
class ProgressOutbox;

// The result screen's writes through the progress outbox, for the player the game's backend
// client has signed in: saved durably with their keys, then sent, and sent again until the
// backend answers them.
class RewardBackendOnline : public RewardBackend {
public:
    RewardBackendOnline(BackendClient& client, ProgressOutbox& outbox) : client(client), outbox(outbox) {}

    bool IsOnline() const override;
    bool Save(const Entries& entries, int rank, int coins) override;
    bool ProgressDelivered() const override;
    bool AllDelivered() const override;
    bool Waiting() const override;

private:
    BackendClient& client;
    ProgressOutbox& outbox;
    std::vector<int64_t> saved;  // the last match's writes: data, rating, coins
};

}  // namespace bs
