/*
 * Turns a held inventory item into a character row for the player, and lets the item be taken away
 * only once that row exists. Grant and RevokeItem each run in a single store write: they first ask
 * Idempotency::Claim for an earlier answer and record their own last, so a retry under the same
 * key does not repeat the change. List joins the catalog with the grants, and CheckOwnedList holds
 * a JSON list of claimed characters against those same two sources.
 */
#include "services/backend/Characters.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <set>

#include "protocol/ErrorCode.h"
#include "services/backend/ApiError.h"
#include "services/backend/Idempotency.h"

namespace bs {

namespace {

// A catalog exists here only as rows of catalog_items, so one row is proof enough. Asking first
// lets Grant tell an unknown version (CatalogNotFound) from an unknown item (ItemNotFound).
void RequireCatalog(StoreTx& tx, const std::string& version) {
    if (!tx.QueryOne("SELECT 1 FROM catalog_items WHERE catalog_version = $1 LIMIT 1", {version}))
        throw ApiError(404, ErrorCode::CatalogNotFound, fmt::format("there is no catalog \"{}\"", version),
                       {{"catalog", version}});
}

// "isOwned" is written as a quoted digit by the game; a plain integer is read the same way.
bool ReadOwnedFlag(const nlohmann::json& v, bool& owned) {
    if (v.is_number_integer()) {
        owned = v.get<int64_t>() != 0;
        return true;
    }
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        // At most 18 characters, sign included, keep the number below 10^18, so the stoll further
        // down cannot overflow. "01" and "+1" read as owned and "-0" as not owned, while "" and a
        // lone "-" are refused.
        if (s.empty() || s.size() > 18) return false;
        size_t start = (s[0] == '-' || s[0] == '+') ? 1 : 0;
        if (start == s.size()) return false;
        for (size_t i = start; i < s.size(); ++i)
            if (s[i] < '0' || s[i] > '9') return false;
        owned = std::stoll(s) != 0;
        return true;
    }
    return false;
}

}  // namespace

// Looks for a grant row only. A dancer owned from the start has none unless it was granted as
// well, so RevokeItem refuses its item until then.
bool Characters::IsGranted(StoreTx& tx, const std::string& playerId, const std::string& characterId) {
    return tx
        .QueryOne("SELECT 1 FROM characters WHERE player_id = $1 AND character_id = $2",
                  {playerId, characterId})
        .has_value();
}

GrantCharacter::Answer Characters::Grant(BackendContext& ctx, const Session& session,
                                         const GrantCharacter::Request& q) {
    GrantCharacter::Answer a;
    const int64_t now = ctx.now();
    ctx.store.Write([&](StoreTx& tx) {
        // A kept answer ends the work before any check is made, so a retry still succeeds when the
        // item has been revoked since the first call.
        if (auto first = Idempotency::Claim(tx, session, now)) {
            a = GrantCharacter::Answer::FromJson(*first);
            return;
        }
        RequireCatalog(tx, q.catalogVersion);
        auto item = tx.QueryOne("SELECT name FROM catalog_items WHERE catalog_version = $1 AND item_id = $2",
                                {q.catalogVersion, q.itemId});
        if (!item)
            throw ApiError(404, ErrorCode::ItemNotFound,
                           fmt::format("the catalog has no character \"{}\"", q.itemId),
                           {{"item", q.itemId}});
        std::string name = item->Text(0);
        // An empty name in the request skips the comparison. Either way the name stored and
        // answered is the catalog's, not the caller's.
        if (!q.characterName.empty() && q.characterName != name)
            throw ApiError(400, ErrorCode::CharacterNameMismatch,
                           fmt::format("the character \"{}\" is called \"{}\", not \"{}\"", q.itemId, name,
                                       q.characterName),
                           {{"item", q.itemId}});
        auto held = tx.QueryOne("SELECT item_count FROM inventory WHERE player_id = $1 AND item_id = $2",
                                {session.playerId, q.itemId});
        // Holding the item is enough: the grant leaves the count as it is, and RevokeItem takes
        // the item out in a separate call.
        if (!held || held->Int(0) < 1)
            throw ApiError(
                403, ErrorCode::ItemNotInInventory,
                fmt::format("you do not hold the item \"{}\"; buy it or redeem a coupon for it first",
                            q.itemId),
                {{"item", q.itemId}});
        // A second grant under a new key passes the same checks but keeps the first row, with its
        // original name and granted_at, and still answers normally.
        tx.Exec(
            "INSERT INTO characters (player_id, character_id, character_name, granted_at) VALUES ($1, $2, "
            "$3, $4) "
            "ON CONFLICT (player_id, character_id) DO NOTHING",
            {session.playerId, q.itemId, name, now});
        a = {q.itemId, name};
        Idempotency::Record(tx, session, a.ToJson());
    });
    return a;
}

ListCharacters::Answer Characters::List(BackendContext& ctx, const Session& session) {
    ListCharacters::Answer a;
    ctx.store.Read([&](StoreTx& tx) {
        // The left join keeps start-owned dancers without a grant, whose fourth column is then
        // NULL. That column becomes the last field of the answer: false for a start-owned dancer
        // never granted, true for one with a grant row.
        auto rows = tx.Query(
            "SELECT c.item_id, c.name, c.start_owned, g.character_id FROM catalog_items c "
            "LEFT JOIN characters g ON g.player_id = $1 AND g.character_id = c.item_id "
            "WHERE c.catalog_version = $2 AND (c.start_owned <> 0 OR g.character_id IS NOT NULL) "
            "ORDER BY c.position",
            {session.playerId, GameNames::catalogVersion});
        for (const auto& r : rows) a.characters.push_back({r.Text(0), r.Text(1), !r.IsNull(3)});
        // Characters granted from items a later catalog no longer lists are still the player's.
        for (const auto& r : tx.Query("SELECT g.character_id, g.character_name FROM characters g WHERE "
                                      "g.player_id = $1 AND NOT EXISTS "
                                      "(SELECT 1 FROM catalog_items c WHERE c.catalog_version = $2 AND "
                                      "c.item_id = g.character_id) "
                                      "ORDER BY g.granted_at, g.character_id",
                                      {session.playerId, GameNames::catalogVersion}))
            a.characters.push_back({r.Text(0), r.Text(1), true});
    });
    return a;
}

int64_t Characters::RevokeItem(BackendContext& ctx, const Session& session, const std::string& itemId) {
    int64_t left = 0;
    const int64_t now = ctx.now();
    ctx.store.Write([&](StoreTx& tx) {
        if (auto first = Idempotency::Claim(tx, session, now)) {
            // The key "remaining" must stay the one recorded at the end of this method, otherwise
            // a replay would quietly answer 0.
            left = first->value("remaining", int64_t(0));
            return;
        }
        // Checked before the count is touched, so an item cannot be used up before it has been
        // turned into its character.
        if (!IsGranted(tx, session.playerId, itemId))
            throw ApiError(
                409, ErrorCode::CharacterNotGranted,
                fmt::format("the item \"{}\" can only be removed once its character was granted", itemId),
                {{"item", itemId}});
        // The condition and the decrement are one statement, so the count cannot fall below zero.
        // A count of 2 becomes 1 and the row stays; a count of 1 becomes 0 and the row is deleted
        // below; no matching row means nothing was held.
        auto row = tx.QueryOne(
            "UPDATE inventory SET item_count = item_count - 1 WHERE player_id = $1 AND item_id = $2 AND "
            "item_count > 0 "
            "RETURNING item_count",
            {session.playerId, itemId});
        if (!row)
            throw ApiError(409, ErrorCode::ItemNotInInventory,
                           fmt::format("your inventory holds no item \"{}\"", itemId), {{"item", itemId}});
        left = row->Int(0);
        if (left == 0)
            tx.Exec("DELETE FROM inventory WHERE player_id = $1 AND item_id = $2 AND item_count = 0",
                    {session.playerId, itemId});
        Idempotency::Record(tx, session, {{"remaining", left}});
    });
    return left;
}

void Characters::CheckOwnedList(StoreTx& tx, const std::string& playerId, const std::string& text) {
    auto bad = [](const std::string& why) {
        return ApiError(400, ErrorCode::InvalidField, "the owned-character list is not readable: " + why,
                        {{"field", std::string("data.") + GameNames::ownedListKey}});
    };
    // The JSON parser would stop at a NUL byte and take what follows for nothing.
    auto doc =
        text.find('\0') == std::string::npos ? nlohmann::json::parse(text, nullptr, false) : nlohmann::json();
    // Unparsable text gives a discarded value and a NUL byte gives null. Neither is an object, so
    // both end in this one error.
    if (!doc.is_object()) throw bad("it is not a JSON object");
    auto list = doc.find("list");
    if (list == doc.end() || !list->is_array()) throw bad("it has no \"list\" array");
    std::set<std::string> claimed;
    for (const auto& e : *list) {
        if (!e.is_object()) throw bad("an entry is not an object");
        auto id = e.find("id");
        auto flag = e.find("isOwned");
        if (id == e.end() || !id->is_string()) throw bad("an entry has no text \"id\"");
        bool owned = false;
        // A missing "isOwned" leaves the entry unowned, but one that is present and unreadable
        // rejects the whole list.
        if (flag != e.end() && !ReadOwnedFlag(*flag, owned)) throw bad("an \"isOwned\" is not 0 or 1");
        if (owned) claimed.insert(id->get<std::string>());
    }
    // A list that claims nothing needs no lookup, whatever unowned ids it names.
    if (claimed.empty()) return;
    std::set<std::string> allowed;
    for (const auto& r :
         tx.Query("SELECT item_id FROM catalog_items WHERE catalog_version = $1 AND start_owned <> 0",
                  {GameNames::catalogVersion}))
        allowed.insert(r.Text(0));
    for (const auto& r : tx.Query("SELECT character_id FROM characters WHERE player_id = $1", {playerId}))
        allowed.insert(r.Text(0));
    std::string refused;
    // The set gives sorted ids without repeats. With A, B and C claimed and only A allowed, the
    // error carries "B, C".
    for (const auto& id : claimed)
        if (!allowed.count(id)) refused += (refused.empty() ? "" : ", ") + id;
    if (!refused.empty())
        throw ApiError(403, ErrorCode::OwnershipRefused,
                       "the owned-character list marks characters as owned that were never granted to you",
                       {{"characters", refused}});
}

}  // namespace bs
