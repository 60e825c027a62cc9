#pragma once
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace bs {

// What the result screen writes to the game backend: the player's progress, the rating, and
// the coins earned. Every answer arrives on the main thread; a failure carries the error's full
// report text, as the player is shown it.
class RewardBackend {
public:
    using Success = std::function<void()>;
    using Failure = std::function<void(const std::string& report)>;
    using Entries = std::vector<std::pair<std::string, std::string>>;

    virtual ~RewardBackend() = default;

    // Whether a backend is there to write to; without one the progress stays on this device.
    virtual bool IsOnline() const = 0;
    // The update-player-data operation with these entries, in this order.
    virtual void UpdatePlayerData(const Entries& entries, Success onSuccess, Failure onFailure) = 0;
    // The server function "updateELORank" with {"Rank": rank}.
    virtual void UpdateRank(int rank, Success onSuccess, Failure onFailure) = 0;
    // The server function "addCoin" with {"val": coins}.
    virtual void AddCoin(int coins, Success onSuccess, Failure onFailure) = 0;
};

// No backend: nothing is written anywhere and every operation succeeds at once.
class RewardBackendOffline : public RewardBackend {
public:
    bool IsOnline() const override { return false; }
    void UpdatePlayerData(const Entries&, Success onSuccess, Failure) override {
        if (onSuccess) onSuccess();
    }
    void UpdateRank(int, Success onSuccess, Failure) override {
        if (onSuccess) onSuccess();
    }
    void AddCoin(int, Success onSuccess, Failure) override {
        if (onSuccess) onSuccess();
    }
};

}  // namespace bs
