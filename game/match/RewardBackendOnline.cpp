#include "match/RewardBackendOnline.h"

#include <map>
#include <nlohmann/json.hpp>
#include <utility>

#include "online/BackendClient.h"

namespace bs {

namespace {

BackendClient::Failure ReportTo(RewardBackend::Failure onFailure) {
    return [onFailure = std::move(onFailure)](const ErrorReport& error) {
        if (onFailure) onFailure(error.Report());
    };
}

}  // namespace

bool RewardBackendOnline::IsOnline() const {
    return client.SignedIn();
}

void RewardBackendOnline::UpdatePlayerData(const Entries& entries, Success onSuccess, Failure onFailure) {
    // The request carries the keys as one object; a repeated key keeps its last value.
    std::map<std::string, std::string> data;
    for (const auto& [key, value] : entries) data[key] = value;
    client.UpdatePlayerData(
        data,
        [onSuccess = std::move(onSuccess)](const UpdatePlayerData::Answer&) {
            if (onSuccess) onSuccess();
        },
        ReportTo(std::move(onFailure)));
}

void RewardBackendOnline::UpdateRank(int rank, Success onSuccess, Failure onFailure) {
    client.ExecuteFunction(
        "updateELORank", nlohmann::json{{"Rank", rank}},
        [onSuccess = std::move(onSuccess)](const ExecuteFunction::Answer&) {
            if (onSuccess) onSuccess();
        },
        ReportTo(std::move(onFailure)));
}

void RewardBackendOnline::AddCoin(int coins, Success onSuccess, Failure onFailure) {
    client.ExecuteFunction(
        ExecuteFunction::addCoin, ExecuteFunction::AddCoinArgs(coins),
        [onSuccess = std::move(onSuccess)](const ExecuteFunction::Answer&) {
            if (onSuccess) onSuccess();
        },
        ReportTo(std::move(onFailure)));
}

}  // namespace bs
