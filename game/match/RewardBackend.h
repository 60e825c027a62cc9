#pragma once
#include <string>
#include <utility>
#include <vector>

namespace bs {

// Where the result screen's writes go: the player's progress, the rating and the coins earned.
// They are saved first (on this device, until the backend has them) and then delivered; the
// screen asks how far they got.
class RewardBackend {
public:
    using Entries = std::vector<std::pair<std::string, std::string>>;

    virtual ~RewardBackend() = default;

    // Whether a backend is there to write to; without one the progress stays on this device.
    virtual bool IsOnline() const = 0;
    // Saves one match's writes, in this order: the update-player-data operation with these
    // entries, the server function "updateELORank" with {"Rank": rank}, the server function
    // "addCoin" with {"val": coins}; then starts delivering them. False when they could not be
    // saved.
    virtual bool Save(const Entries& entries, int rank, int coins) = 0;
    // The progress and the rating of the last saved match reached the backend.
    virtual bool ProgressDelivered() const = 0;
    // Everything of the last saved match reached the backend.
    virtual bool AllDelivered() const = 0;
    // What is not delivered yet waits for a backend that did not answer: saved, sent again later.
    virtual bool Waiting() const = 0;
};

// No backend: nothing is written anywhere and everything counts as delivered at once.
class RewardBackendOffline : public RewardBackend {
public:
    bool IsOnline() const override { return false; }
    bool Save(const Entries&, int, int) override { return true; }
    bool ProgressDelivered() const override { return true; }
    bool AllDelivered() const override { return true; }
    bool Waiting() const override { return false; }
};

}  // namespace bs
