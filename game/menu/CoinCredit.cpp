/*
 * Submits a coin credit to the progress outbox and turns its outcomes into callbacks for the
 * caller. One credit can report more than once, for instance saved first and refused later, so a
 * small shared state remembers what was already done.
 */
#include "menu/CoinCredit.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "menu/MenuM.h"
#include "online/BackendClient.h"
#include "online/ProgressOutbox.h"
#include "profile/GlobalVarS.h"
#include "protocol/ErrorReport.h"
#include "startup/ErrorWords.h"

namespace bs {

namespace {

// Shared by the outcomes of one credit; the callback's copy of the pointer keeps it alive after
// Start returns.
struct State {
    bool settled = false;   // the first outcome came
    bool credited = false;  // the coins count on the device
};

void SetBusy(bool busy) {
    if (GlobalVarS::Instance) GlobalVarS::Instance->isProgress = busy;
}

}  // namespace

bool CoinCredit::Start(Engine& engine, int coins, Credited onCredited, Refused onRefused) {
    auto state = std::make_shared<State>();
    // Raised before Submit, so that an outcome arriving during the call would not have its
    // clearing overwritten.
    SetBusy(true);
    const auto ids = ProgressOutbox::Of(engine).Submit(
        BackendClient::Of(engine).PlayerId(), {ProgressOutbox::AddCoin(coins)},
        [state, coins, onCredited, onRefused](ProgressOutbox::Outcome outcome, const nlohmann::json& answer) {
            // Only the first outcome lowers the flag; by a later one it may belong to another
            // request.
            if (!state->settled) SetBusy(false);
            state->settled = true;
            if (outcome == ProgressOutbox::Outcome::Refused) {
                ErrorReport error;
                const std::string report = ErrorReport::FromJson(answer, error)
                                               ? ErrorWords::Logged(error)
                                               : "The game server refused the coins.";
                // For 100 coins saved and then refused, -100 is applied here; a refusal as first
                // outcome has nothing to take back.
                if (state->credited) {
                    // Shown earlier while the backend was away; it has now said no.
                    state->credited = false;
                    if (MenuM::Instance)
                        MenuM::Instance->UpdateCoin(-coins);
                    else if (GlobalVarS::Instance)
                        GlobalVarS::Instance->totCoin -= coins;
                }
                if (onRefused) onRefused(report);
                return;
            }
            if (outcome == ProgressOutbox::Outcome::Saved)
                Log::Info("{} coins saved on this device; they go to the game server when it answers", coins);
            // An acceptance after an earlier save must not credit the same coins twice.
            if (state->credited) return;
            state->credited = true;
            if (onCredited) onCredited();
        });
    if (ids.empty()) SetBusy(false);
    return !ids.empty();
}

}  // namespace bs
