#pragma once
#include "match/RewardBackend.h"

namespace bs {

class BackendClient;

// The result screen's writes over the game's backend client. Online while the client holds a
// session; every failure hands on the error's full report text.
class RewardBackendOnline : public RewardBackend {
public:
    explicit RewardBackendOnline(BackendClient& client) : client(client) {}

    bool IsOnline() const override;
    void UpdatePlayerData(const Entries& entries, Success onSuccess, Failure onFailure) override;
    void UpdateRank(int rank, Success onSuccess, Failure onFailure) override;
    void AddCoin(int coins, Success onSuccess, Failure onFailure) override;

private:
    BackendClient& client;
};

}  // namespace bs
