/*
 * Builds the ordered list of database migrations: the first tables, then the table of idempotency
 * keys, then a step in code that rewrites the keys of display names. Only the first depends on the
 * dialect. The SQL of other classes leans on the constraints declared here, such as the primary
 * keys named in their ON CONFLICT clauses, so tables and queries have to change together.
 */
#include "services/backend/Schema.h"

#include <string>

#include "services/backend/DisplayName.h"

namespace bs {

namespace {

// Returns the first migration's SQL with the dialect's own auto-numbered ledger id spliced in; the
// rest of the text is shared, so it must stay valid in both stores.
std::string Version1(Store::Dialect d) {
    const char* ledgerId =
        d == Store::Dialect::Sqlite ? "id INTEGER PRIMARY KEY AUTOINCREMENT" : "id BIGSERIAL PRIMARY KEY";
    // Tables come before those that reference them. The CHECK on balance makes the store itself
    // refuse a negative wallet, whatever the calling code does. An item_count of 0 is allowed and
    // means the item is no longer held, which lets a purchase set it back to 1. The
    // statistics_rank index lists its columns in the leaderboard's sort order.
    return std::string(R"(
CREATE TABLE players (
  id TEXT PRIMARY KEY,
  created_at BIGINT NOT NULL,
  display_name TEXT NOT NULL DEFAULT ''
);
CREATE TABLE logins (
  kind TEXT NOT NULL,
  external_id TEXT NOT NULL,
  player_id TEXT NOT NULL REFERENCES players(id),
  PRIMARY KEY (kind, external_id)
);
CREATE TABLE sessions (
  ticket_hash TEXT PRIMARY KEY,
  player_id TEXT NOT NULL REFERENCES players(id),
  expires_at BIGINT NOT NULL
);
CREATE INDEX sessions_expiry ON sessions (expires_at);
CREATE TABLE display_names (
  name_key TEXT PRIMARY KEY,
  player_id TEXT NOT NULL UNIQUE REFERENCES players(id)
);
CREATE TABLE player_data (
  player_id TEXT NOT NULL REFERENCES players(id),
  data_key TEXT NOT NULL,
  data_value TEXT NOT NULL,
  PRIMARY KEY (player_id, data_key)
);
CREATE TABLE wallets (
  player_id TEXT NOT NULL REFERENCES players(id),
  currency TEXT NOT NULL,
  balance BIGINT NOT NULL CHECK (balance >= 0),
  PRIMARY KEY (player_id, currency)
);
CREATE TABLE ledger (
  )") + ledgerId +
           R"(,
  player_id TEXT NOT NULL REFERENCES players(id),
  currency TEXT NOT NULL,
  delta BIGINT NOT NULL,
  balance_after BIGINT NOT NULL,
  reason TEXT NOT NULL,
  reference TEXT NOT NULL DEFAULT '',
  at BIGINT NOT NULL
);
CREATE INDEX ledger_player ON ledger (player_id, currency);
CREATE TABLE inventory (
  player_id TEXT NOT NULL REFERENCES players(id),
  item_id TEXT NOT NULL,
  item_count BIGINT NOT NULL CHECK (item_count >= 0),
  PRIMARY KEY (player_id, item_id)
);
CREATE TABLE characters (
  player_id TEXT NOT NULL REFERENCES players(id),
  character_id TEXT NOT NULL,
  character_name TEXT NOT NULL,
  granted_at BIGINT NOT NULL,
  PRIMARY KEY (player_id, character_id)
);
CREATE TABLE statistics (
  player_id TEXT NOT NULL REFERENCES players(id),
  name TEXT NOT NULL,
  value BIGINT NOT NULL,
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (player_id, name)
);
CREATE INDEX statistics_rank ON statistics (name, value DESC, updated_at, player_id);
CREATE TABLE catalog_items (
  catalog_version TEXT NOT NULL,
  item_id TEXT NOT NULL,
  name TEXT NOT NULL,
  start_owned BIGINT NOT NULL,
  position BIGINT NOT NULL,
  PRIMARY KEY (catalog_version, item_id)
);
CREATE TABLE store_items (
  store_id TEXT NOT NULL,
  item_id TEXT NOT NULL,
  currency TEXT NOT NULL,
  price BIGINT NOT NULL CHECK (price >= 0),
  position BIGINT NOT NULL,
  PRIMARY KEY (store_id, item_id)
);
CREATE TABLE coupons (
  code_hash TEXT PRIMARY KEY,
  item_id TEXT NOT NULL,
  uses_left BIGINT NOT NULL CHECK (uses_left >= 0),
  created_at BIGINT NOT NULL
);
CREATE TABLE coupon_redemptions (
  code_hash TEXT NOT NULL REFERENCES coupons(code_hash),
  player_id TEXT NOT NULL REFERENCES players(id),
  at BIGINT NOT NULL,
  PRIMARY KEY (code_hash, player_id)
);
)";
}

// The primary key includes the player, so two players may send the same key without meeting each
// other's answers. The index on created_at serves finding keys by age.
const char* version2 = R"(
CREATE TABLE idempotency_keys (
  player_id TEXT NOT NULL REFERENCES players(id),
  idem_key TEXT NOT NULL,
  fingerprint TEXT NOT NULL,
  answer TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  PRIMARY KEY (player_id, idem_key)
);
CREATE INDEX idempotency_keys_age ON idempotency_keys (created_at);
)";

// Names were unique by their ASCII lower case; now by DisplayName::Key. Every stored name keeps
// its text; its key becomes the new one unless an older player's name already has that key,
// when it keeps the old one (which no new name can take: the new keys are folded forms).
void RefoldNameKeys(StoreTx& tx) {
    // Oldest players come first, so when two names fold to the same key the earlier account gets
    // it. The player id settles equal creation times and keeps the outcome repeatable.
    auto rows = tx.Query(
        "SELECT d.player_id, d.name_key, p.display_name FROM display_names d JOIN players p ON p.id = "
        "d.player_id "
        "ORDER BY p.created_at, d.player_id");
    for (const auto& r : rows) {
        const std::string key = DisplayName::Key(r.Text(2));
        // The key is already in its new form. Without this line the lookup below would find the
        // player's own row; the result would be the same, at the cost of a query.
        if (key == r.Text(1)) continue;
        // name_key is the primary key, so updating to a key that another row holds would fail the
        // migration. The lookup runs inside the loop because it must also see keys changed for
        // earlier rows.
        if (tx.QueryOne("SELECT 1 FROM display_names WHERE name_key = $1", {key})) continue;
        tx.Exec("UPDATE display_names SET name_key = $1 WHERE player_id = $2", {key, r.Text(0)});
    }
}

}  // namespace

std::vector<Migration> Schema::Migrations(Store::Dialect dialect) {
    // Version 3 has no SQL of its own and passes a function instead, since the folding is done in
    // C++.
    return {{1,
             "players, sessions, data, wallets and ledger, inventory, characters, statistics, catalog, "
             "store, coupons",
             Version1(dialect)},
            {2, "idempotency keys of coin and item writes", version2},
            {3, "display names unique by their folded Unicode form", "", RefoldNameKeys}};
}

}  // namespace bs
