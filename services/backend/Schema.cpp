#include "services/backend/Schema.h"

#include <string>

namespace bs {

namespace {

std::string Version1(Store::Dialect d) {
    const char* ledgerId = d == Store::Dialect::Sqlite ? "id INTEGER PRIMARY KEY AUTOINCREMENT" : "id BIGSERIAL PRIMARY KEY";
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
  )") + ledgerId + R"(,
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

}  // namespace

std::vector<Migration> Schema::Migrations(Store::Dialect dialect) {
    return {{1, "players, sessions, data, wallets and ledger, inventory, characters, statistics, catalog, store, coupons",
             Version1(dialect)}};
}

}  // namespace bs
