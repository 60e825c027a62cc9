/*
 * Runs the server functions that the game calls by name. Execute picks the handler, which reads
 * its arguments from JSON, does the work through Wallet, Statistics or Characters, and returns a
 * JSON result for the answer. Each handler turns a ProtocolError from reading its arguments into
 * an ApiError 400 that names the field. Only adding coins goes through Idempotency here, because
 * repeating it would pay again.
 */
#include "services/backend/ServerFunctions.h"

#include <fmt/format.h>

#include "protocol/ErrorCode.h"
#include "protocol/ProtocolError.h"
#include "services/backend/ApiError.h"
#include "services/backend/Characters.h"
#include "services/backend/Idempotency.h"
#include "services/backend/Statistics.h"
#include "services/backend/Wallet.h"

namespace bs {

namespace {

// Arguments and cap are checked before the transaction opens, so a refused call neither takes its
// key nor touches the wallet.
nlohmann::json AddCoin(BackendContext& ctx, const Session& session, const nlohmann::json& args) {
    int64_t val = 0;
    try {
        val = ExecuteFunction::AddCoinValue(args);
    } catch (const ProtocolError& e) {
        throw ApiError(400, ErrorCode::InvalidArgument,
                       fmt::format("addCoin needs a positive whole number val ({})", e.problem),
                       {{"field", e.field}});
    }
    // The cap itself is allowed: with a cap of 500, 500 passes and 501 is refused.
    if (val > ctx.settings.addCoinCap)
        throw ApiError(
            400, ErrorCode::InvalidArgument,
            fmt::format("addCoin adds at most {} coins per call, not {}", ctx.settings.addCoinCap, val),
            {{"field", "functionParameter.val"}});
    nlohmann::json result;
    const int64_t now = ctx.now();
    ctx.store.Write([&](StoreTx& tx) {
        // The return leaves only the lambda; AddCoin then answers the stored result. Its balance
        // is the one from the first call: if 50 coins made it 150 and 30 were spent since, a
        // repeat still says 150.
        if (auto first = Idempotency::Claim(tx, session, now)) {
            result = *first;
            return;
        }
        // The ledger names the call's key, so support can tell which call paid what.
        int64_t balance = Wallet::Credit(tx, session.playerId, GameNames::coin, val, "addCoin",
                                         session.call ? session.call->key : "", now);
        result = {{"added", val}, {"balance", balance}};
        // Has to stay in this transaction, after the credit: the coins and the kept answer are
        // then committed together or not at all.
        Idempotency::Record(tx, session, result);
    });
    return result;
}

// Sets the rank instead of adding to it, so the same call sent twice in a row leaves the statistic
// as the first one did, including the time it was reached.
nlohmann::json UpdateRank(BackendContext& ctx, const Session& session, const nlohmann::json& args) {
    int64_t rank = 0;
    try {
        rank = ExecuteFunction::UpdateELORankValue(args);
    } catch (const ProtocolError& e) {
        throw ApiError(400, ErrorCode::InvalidArgument,
                       fmt::format("updateELORank needs a whole number Rank ({})", e.problem),
                       {{"field", e.field}});
    }
    Statistics::Set(ctx, session, GameNames::eloStatistic, rank);
    return {{"statistic", GameNames::eloStatistic}, {"value", rank}};
}

// Takes one item id from the player and answers the count that RevokeItem reports as left.
nlohmann::json Revoke(BackendContext& ctx, const Session& session, const nlohmann::json& args) {
    std::string item;
    try {
        item = ExecuteFunction::RevokeItemId(args);
    } catch (const ProtocolError& e) {
        throw ApiError(400, ErrorCode::InvalidArgument,
                       fmt::format("revokeItemPlayer needs an itemID ({})", e.problem), {{"field", e.field}});
    }
    int64_t left = Characters::RevokeItem(ctx, session, item);
    return {{"itemID", item}, {"remaining", left}};
}

}  // namespace

ExecuteFunction::Answer ServerFunctions::Execute(BackendContext& ctx, const Session& session,
                                                 const ExecuteFunction::Request& q) {
    ExecuteFunction::Answer a;
    a.functionName = q.functionName;
    // Names are compared exactly, and an unknown one is refused before anything is written. The
    // shape of functionResult depends on the function called.
    if (q.functionName == ExecuteFunction::addCoin)
        a.functionResult = AddCoin(ctx, session, q.functionParameter);
    else if (q.functionName == ExecuteFunction::updateELORank)
        a.functionResult = UpdateRank(ctx, session, q.functionParameter);
    else if (q.functionName == ExecuteFunction::revokeItemPlayer)
        a.functionResult = Revoke(ctx, session, q.functionParameter);
    else
        throw ApiError(404, ErrorCode::FunctionNotFound,
                       fmt::format("there is no server function \"{}\"", q.functionName),
                       {{"function", q.functionName}});
    return a;
}

}  // namespace bs
