#include "match/RewardBackendOnline.h"

#include <algorithm>
#include <map>
#include <nlohmann/json.hpp>

#include "online/BackendClient.h"
#include "online/ProgressOutbox.h"

namespace bs {

bool RewardBackendOnline::IsOnline() const {
    return client.SignedIn();
}

bool RewardBackendOnline::Save(const Entries& entries, int rank, int coins) {
    // The request carries the keys as one object; a repeated key keeps its last value.
    std::map<std::string, std::string> data;
    for (const auto& [key, value] : entries) data[key] = value;
    std::vector<ProgressOutbox::Write> writes{
        ProgressOutbox::PlayerData(data),
        ProgressOutbox::Function(ExecuteFunction::updateELORank, {{"Rank", rank}}),
    };
    // A match that earned nothing owes no credit (the backend refuses a credit of 0).
    if (coins > 0) writes.push_back(ProgressOutbox::AddCoin(coins));
    saved = outbox.Add(client.PlayerId(), writes);
    return !saved.empty();
}

bool RewardBackendOnline::ProgressDelivered() const {
    return saved.size() >= 2 && !outbox.IsPending(saved[0]) && !outbox.IsPending(saved[1]);
}

bool RewardBackendOnline::AllDelivered() const {
    return std::none_of(saved.begin(), saved.end(), [this](int64_t id) { return outbox.IsPending(id); });
}

bool RewardBackendOnline::Waiting() const {
    return outbox.Stalled() && !AllDelivered();
}

}  // namespace bs
