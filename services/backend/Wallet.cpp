/*
 * Changes and reads players' balances, with a ledger row for each credit and debit. The methods
 * take the caller's open transaction and never start one, so a balance, its ledger row and
 * whatever the caller writes besides are committed or undone together. Credit and Debit change the
 * balance in a single statement and take the new value from RETURNING, so no separate read can go
 * stale in between.
 */
#include "services/backend/Wallet.h"

#include <fmt/format.h>

#include "protocol/ErrorCode.h"
#include "services/backend/ApiError.h"

namespace bs {

namespace {

// The delta is signed, and the balance after it is stored too, so each row can be checked against
// the one before.
void Ledger(StoreTx& tx, const std::string& playerId, const std::string& currency, int64_t delta,
            int64_t after, const std::string& reason, const std::string& reference, int64_t now) {
    tx.Exec(
        "INSERT INTO ledger (player_id, currency, delta, balance_after, reason, reference, at) "
        "VALUES ($1, $2, $3, $4, $5, $6, $7)",
        {playerId, currency, delta, after, reason, reference, now});
}

}  // namespace

void Wallet::Open(StoreTx& tx, const std::string& playerId, const std::string& currency, int64_t amount,
                  int64_t now) {
    tx.Exec("INSERT INTO wallets (player_id, currency, balance) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING",
            {playerId, currency, amount});
    // A wallet opened with 0 gets no ledger row, as no coins moved.
    if (amount > 0) Ledger(tx, playerId, currency, amount, amount, "start", "", now);
}

// Creates the wallet when the player has none in this currency: 50 credited to no row gives 50,
// and to a balance of 100 gives 150.
int64_t Wallet::Credit(StoreTx& tx, const std::string& playerId, const std::string& currency, int64_t amount,
                       const std::string& reason, const std::string& reference, int64_t now) {
    auto row = tx.QueryOne(
        "INSERT INTO wallets (player_id, currency, balance) VALUES ($1, $2, $3) "
        "ON CONFLICT (player_id, currency) DO UPDATE SET balance = wallets.balance + excluded.balance "
        "RETURNING balance",
        {playerId, currency, amount});
    // Needs no null check: the upsert either inserts or updates, so it returns a row.
    int64_t after = row->Int(0);
    Ledger(tx, playerId, currency, amount, after, reason, reference, now);
    return after;
}

int64_t Wallet::Debit(StoreTx& tx, const std::string& playerId, const std::string& currency, int64_t amount,
                      const std::string& reason, const std::string& reference, int64_t now) {
    // One conditional statement: under concurrent debits the store, not this code, decides
    // which ones the balance covers.
    auto row = tx.QueryOne(
        "UPDATE wallets SET balance = balance - $1 WHERE player_id = $2 AND currency = $3 AND balance >= $1 "
        "RETURNING balance",
        {amount, playerId, currency});
    // No row means that the balance is too small or there is no such wallet. With 50 coins and a
    // cost of 80, nothing changes and the 409 carries balance "50" and price "80"; without a
    // wallet it carries "0".
    if (!row) {
        int64_t have = Balance(tx, playerId, currency);
        throw ApiError(409, ErrorCode::InsufficientFunds,
                       fmt::format("you have {} {} but this costs {} {}", have, currency, amount, currency),
                       {{"balance", std::to_string(have)}, {"price", std::to_string(amount)}});
    }
    int64_t after = row->Int(0);
    // Negated for the ledger: paying 30 out of 50 is written as -30 with 20 after it.
    Ledger(tx, playerId, currency, -amount, after, reason, reference, now);
    return after;
}

// A missing wallet reads as 0, the same as an empty one.
int64_t Wallet::Balance(StoreTx& tx, const std::string& playerId, const std::string& currency) {
    auto row = tx.QueryOne("SELECT balance FROM wallets WHERE player_id = $1 AND currency = $2",
                           {playerId, currency});
    return row ? row->Int(0) : 0;
}

// Lists only currencies that have a wallet row, so a caller must take a missing one as 0.
std::map<std::string, int64_t> Wallet::Balances(StoreTx& tx, const std::string& playerId) {
    std::map<std::string, int64_t> out;
    for (const auto& r : tx.Query("SELECT currency, balance FROM wallets WHERE player_id = $1", {playerId}))
        out[r.Text(0)] = r.Int(1);
    return out;
}

}  // namespace bs
