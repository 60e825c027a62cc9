/*
 * Gives the engine its store and reads the coin packs on sale. Of() has LoadPacks() read the
 * content file whole and hand the text to ParsePacks(), which does the checking; one bad pack
 * rejects the entire list.
 */
#include "platform/InAppStore.h"

#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "engine/core/Log.h"
#include "engine/core/Paths.h"
#include "platform/InAppStoreLocal.h"

namespace bs {

InAppStore& InAppStore::Of(Engine& engine) {
    if (auto* store = engine.GetSystem<InAppStore>()) return *store;
    std::vector<CoinPack> packs;
    std::string error;
    // A store with no packs still answers: the coin page is then empty, and the log says why.
    if (!LoadPacks(Paths::ContentFile(packsFile), packs, error)) Log::Error("{}", error);
    return *engine.AddSystem<InAppStoreLocal>(engine, std::move(packs));
}

bool InAppStore::LoadPacks(const std::filesystem::path& file, std::vector<CoinPack>& packs,
                           std::string& error) {
    std::ifstream in(file, std::ios::binary);
    // Returns before ParsePacks() clears the list, so packs keeps whatever the caller had in it.
    if (!in) {
        error = fmt::format("coin packs {}: cannot be read", file.string());
        return false;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return ParsePacks(text.str(), file.string(), packs, error);
}

bool InAppStore::ParsePacks(const std::string& text, const std::string& source, std::vector<CoinPack>& packs,
                            std::string& error) {
    packs.clear();
    // With exceptions turned off, malformed text gives a discarded value, tested below, instead of
    // a throw.
    const auto doc = nlohmann::json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("packs") || !doc["packs"].is_array()) {
        error = fmt::format("coin packs {}: not an object with a \"packs\" array", source);
        return false;
    }
    for (size_t i = 0; i < doc["packs"].size(); ++i) {
        const auto& p = doc["packs"][i];
        CoinPack pack;
        if (p.is_object()) {
            pack.productId = p.value("productId", std::string());
            pack.title = p.value("title", std::string());
            pack.price = p.value("price", std::string());
            // A fraction or a quoted number, such as 500.5 or "500", leaves coins at 0, which the
            // check below refuses.
            if (p.contains("coins") && p["coins"].is_number_integer()) pack.coins = p["coins"].get<int>();
        }
        // An entry that is not an object arrives here with an empty productId and fails too. The
        // index in the message counts from 0.
        if (pack.productId.empty() || pack.coins < 1) {
            error = fmt::format(
                "coin packs {}: pack {} needs a productId and a whole number of coins above 0", source, i);
            packs.clear();
            return false;
        }
        packs.push_back(std::move(pack));
    }
    return true;
}

}  // namespace bs
