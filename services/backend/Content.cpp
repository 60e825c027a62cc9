/*
 * Fills the catalog and the store from two JSON files. The files are read and checked for
 * structure first, and then one store write deletes the old rows and inserts the new ones in file
 * order. Each dancer gets a catalog row, and those not owned from the start also get a priced
 * store row. IsLoaded looks for the catalog rows that Load writes.
 */
#include "services/backend/Content.h"

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <stdexcept>

namespace bs {

namespace {

nlohmann::json ReadJson(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    // Parsing without exceptions turns broken JSON into a discarded value, which is not an object,
    // so it fails the next check with the path in the message.
    auto doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (!doc.is_object()) throw std::runtime_error(path + " is not a JSON object");
    return doc;
}

// "isOwned" may be an integer or a string holding one; anything but 0 is owned from the start.
bool OwnedFromStart(const nlohmann::json& v) {
    if (v.is_number_integer()) return v.get<int64_t>() != 0;
    if (v.is_string()) {
        try {
            return std::stoll(v.get<std::string>()) != 0;
        } catch (const std::exception&) {
            // Text that does not start with a number, or a number too large for stoll, counts as
            // not owned. Such a dancer is then put up for sale and needs a price.
            return false;
        }
    }
    return false;
}

}  // namespace

Content::Summary Content::Load(Store& store, const std::string& dir) {
    const std::string charactersPath = dir + "/characters.json";
    const std::string storePath = dir + "/backend/store.json";
    auto characters = ReadJson(charactersPath);
    auto seed = ReadJson(storePath);

    struct Dancer {
        std::string id, name;
        bool startOwned;
    };
    std::vector<Dancer> dancers;
    // Serves twice: it catches repeated ids in the list, and later rejects prices for ids that are
    // not in it.
    std::set<std::string> ids;
    auto list = characters.find("list");
    if (list == characters.end() || !list->is_array())
        throw std::runtime_error(charactersPath + " has no \"list\"");
    for (const auto& e : *list) {
        if (!e.is_object() || !e.contains("id") || !e["id"].is_string() || e["id"].get<std::string>().empty())
            throw std::runtime_error(charactersPath + ": every dancer needs a text \"id\"");
        Dancer d{e["id"].get<std::string>(), e.value("name", ""),
                 OwnedFromStart(e.value("isOwned", nlohmann::json(0)))};
        if (!ids.insert(d.id).second)
            throw std::runtime_error(charactersPath + ": the id " + d.id + " appears twice");
        dancers.push_back(std::move(d));
    }

    const std::string storeId = seed.value("storeId", "charactershop");
    const std::string currency = seed.value("currency", "CO");
    const int64_t defaultPrice = seed.value("defaultPrice", int64_t(0));
    std::map<std::string, int64_t> prices;
    if (seed.contains("prices")) {
        if (!seed["prices"].is_object())
            throw std::runtime_error(storePath + ": \"prices\" must be an object");
        for (const auto& [id, p] : seed["prices"].items()) {
            if (!ids.count(id))
                throw std::runtime_error(
                    fmt::format("{}: {} is not a dancer of {}", storePath, id, charactersPath));
            // Zero passes here because a price for a start-owned dancer is never looked up. For a
            // dancer that goes on sale, zero is refused in the write below.
            if (!p.is_number_integer() || p.get<int64_t>() < 0)
                throw std::runtime_error(
                    fmt::format("{}: the price of {} must be a whole number of coins", storePath, id));
            prices[id] = p.get<int64_t>();
        }
    }

    Summary summary;
    store.Write([&](StoreTx& tx) {
        // The counters are only incremented, so they have to start from zero each time this body
        // runs.
        summary = {};
        tx.Exec("DELETE FROM catalog_items WHERE catalog_version = $1", {GameNames::catalogVersion});
        // Only rows of the seed's own storeId are replaced; changing that id leaves the rows of
        // the former store in place.
        tx.Exec("DELETE FROM store_items WHERE store_id = $1", {storeId});
        int64_t position = 0;
        for (const auto& d : dancers) {
            tx.Exec(
                "INSERT INTO catalog_items (catalog_version, item_id, name, start_owned, position) "
                "VALUES ($1, $2, $3, $4, $5)",
                {GameNames::catalogVersion, d.id, d.name, d.startOwned ? 1 : 0, position});
            ++summary.characters;
            if (!d.startOwned) {
                auto p = prices.find(d.id);
                // A listed price wins over the default, even when it is 0: with a default of 100
                // and a listed 0, the load fails instead of charging 100.
                int64_t price = p != prices.end() ? p->second : defaultPrice;
                if (price <= 0) throw std::runtime_error(fmt::format("{}: no price for {}", storePath, d.id));
                tx.Exec(
                    "INSERT INTO store_items (store_id, item_id, currency, price, position) VALUES ($1, $2, "
                    "$3, $4, $5)",
                    {storeId, d.id, currency, price, position});
                ++summary.storeItems;
            }
            // Advances for start-owned dancers too, so both tables share one order. If the second
            // of three dancers is start-owned, the store positions are 0 and 2.
            ++position;
        }
    });
    return summary;
}

// One row of the current version is enough. Loading an empty "list" succeeds but leaves this
// false.
bool Content::IsLoaded(Store& store) {
    bool loaded = false;
    store.Read([&](StoreTx& tx) {
        loaded = tx.QueryOne("SELECT 1 FROM catalog_items WHERE catalog_version = $1 LIMIT 1",
                             {GameNames::catalogVersion})
                     .has_value();
    });
    return loaded;
}

}  // namespace bs
