#include "menu/DancerGrant.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "online/BackendClient.h"
#include "profile/ListCharacter.h"
#include "protocol/ErrorReport.h"
#include "protocol/ExecuteFunction.h"
#include "protocol/GrantCharacter.h"
#include "startup/ErrorWords.h"

namespace bs {

namespace {

// The owned list as it will stand once this dancer is granted.
std::string OwnedListWith(const std::string& itemId) {
    ListCharacter* catalog = ListCharacter::Instance;
    if (!catalog) return {};
    DataCharacter* chara = catalog->GetDataCharacterByID(itemId);
    if (!chara) return catalog->GetListOwned();
    const bool was = chara->_isOwned;
    chara->_isOwned = true;
    std::string list = catalog->GetListOwned();
    chara->_isOwned = was;
    return list;
}

std::string ReportOf(const nlohmann::json& answer) {
    ErrorReport error;
    return ErrorReport::FromJson(answer, error) ? ErrorWords::Logged(error)
                                                : "The game server refused the dancer.";
}

struct State {
    bool settled = false;  // the first outcome was told
    bool refused = false;  // a refusal was told
};

}  // namespace

bool DancerGrant::Start(Engine& engine, const std::string& itemId, const std::string& name, Owned onOwned,
                        Settled onSettled) {
    auto& outbox = ProgressOutbox::Of(engine);
    const std::string player = BackendClient::Of(engine).PlayerId();
    const std::vector<ProgressOutbox::Write> writes{
        {GrantCharacter::path, GrantCharacter::Request{catalogVersion, itemId, name}.ToJson(), true},
        ProgressOutbox::Function(ExecuteFunction::revokeItemPlayer, {{"itemID", itemId}}),
        ProgressOutbox::PlayerData({{"ListOwnedChara", OwnedListWith(itemId)}}),
    };
    auto state = std::make_shared<State>();
    const auto ids = outbox.Submit(
        player, writes, [state, onSettled](ProgressOutbox::Outcome outcome, const nlohmann::json& answer) {
            if (outcome == ProgressOutbox::Outcome::Accepted) Log::Info("Success update owned chara");
            if (outcome == ProgressOutbox::Outcome::Refused) {
                if (state->refused) return;
                state->refused = true;
            } else if (state->settled) {
                return;  // delivered after it was saved for later: the grant told it already
            }
            state->settled = true;
            if (onSettled)
                onSettled(outcome,
                          outcome == ProgressOutbox::Outcome::Refused ? ReportOf(answer) : std::string());
        });
    if (ids.size() != writes.size()) return false;
    outbox.WhenDelivered(ids[0],
                         [state, itemId, onOwned, onSettled](bool accepted, const nlohmann::json& answer) {
                             if (!accepted) {
                                 // The rest of the chain is refused after it; one report is enough.
                                 if (!state->refused && onSettled)
                                     onSettled(ProgressOutbox::Outcome::Refused, ReportOf(answer));
                                 state->refused = state->settled = true;
                                 return;
                             }
                             Log::Info("Grant Chara success");
                             if (ListCharacter::Instance)
                                 if (auto* chara = ListCharacter::Instance->GetDataCharacterByID(itemId))
                                     chara->_isOwned = true;
                             if (onOwned) onOwned();
                         });
    outbox.WhenDelivered(ids[1], [](bool accepted, const nlohmann::json&) {
        if (accepted) Log::Info("success revoke user item");
    });
    return true;
}

}  // namespace bs
