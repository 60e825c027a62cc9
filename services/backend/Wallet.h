#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "services/common/StoreTx.h"

namespace bs {

// Coin balances. Every change goes through Credit or Debit, which write the ledger row in the
// same transaction as the balance, so a balance always equals the sum of its ledger.
class Wallet {
public:
    // A new account's balance, with its ledger row when it starts above 0.
    static void Open(StoreTx& tx, const std::string& playerId, const std::string& currency, int64_t amount,
                     int64_t now);
    // Answers the balance after.
    static int64_t Credit(StoreTx& tx, const std::string& playerId, const std::string& currency,
                          int64_t amount, const std::string& reason, const std::string& reference,
                          int64_t now);
    // ApiError 409 InsufficientFunds when the balance does not cover amount; nothing changes then.
    static int64_t Debit(StoreTx& tx, const std::string& playerId, const std::string& currency,
                         int64_t amount, const std::string& reason, const std::string& reference,
                         int64_t now);
    static int64_t Balance(StoreTx& tx, const std::string& playerId, const std::string& currency);
    static std::map<std::string, int64_t> Balances(StoreTx& tx, const std::string& playerId);
};

}  // namespace bs
