/*
 * Keeps the dancers as records built from a catalog text and a parallel row of portraits.
 * LoadContent fills DataCharaDetail and pictS, and Init then turns them into DtCharacterList,
 * which the lookups and the owned-list methods work on. SetListOwned lays stored flags over those
 * records, so it has an effect only after Init; GetListOwned writes the flags back out in the same
 * shape.
 */
#include "profile/ListCharacter.h"

#include <algorithm>
#include <exception>

#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "profile/CatalogText.h"

namespace bs {

bool ListCharacter::Init() {
    DtCharacterList.clear();
    JsonNode list = BeginInit(DataCharaDetail);
    if (!list.IsValid()) return false;

    const int count = list.Count();
    DtCharacterList.reserve(count);
    std::string missing;
    for (int i = 0; i < count; ++i) {
        JsonNode e = list[i];
        // The index is checked before pictS is read, since the catalog may hold more entries than
        // there are portraits. Such a dancer still gets a record, which keeps positions equal to
        // catalog indexes.
        std::shared_ptr<Texture> pict = static_cast<size_t>(i) < pictS.size() ? pictS[i] : nullptr;
        if (!pict && missing.empty()) missing = e["id"].AsText();
        DtCharacterList.emplace_back(e["name"].AsText(), e["id"].AsText(), pict,
                                     GetBoolFromInt(e["isOwned"].AsInt()));
    }
    // Checked after the loop, so the list is complete even when Init fails. With 5 dancers and 3
    // loaded portraits, entries 3 and 4 have none and the message names entry 3, the first one
    // missing.
    if (static_cast<size_t>(count) > pictS.size())
        return Fail(fmt::format("{}: {} dancers but {} portraits; dancer \"{}\" has no portrait",
                                CatalogSourceName(DataCharaDetail, catalogFile), count, pictS.size(),
                                missing));
    return Built();
}

void ListCharacter::SetListOwned(const std::string& val) {
    JsonNode doc = JsonNode::Parse(val);
    JsonNode list = doc["list"];
    if (!doc.IsObject() || !list.IsArray()) {
        Log::Warn("ListOwnedChara is not an object with a \"list\" array; owned flags unchanged");
        return;
    }
    // The shorter list sets the limit: a stored list of 3 against 5 dancers leaves the last two
    // flags as Init set them, and surplus stored entries are ignored.
    const size_t n = std::min(static_cast<size_t>(list.Count()), DtCharacterList.size());
    for (size_t i = 0; i < n; ++i) {
        JsonNode e = list[i];
        // Only the same dancer at the same position counts: a reordered catalog keeps its flags.
        const std::string id = e["id"].AsText();
        if (!id.empty() && id == DtCharacterList[i]._id)
            DtCharacterList[i]._isOwned = GetBoolFromInt(e["isOwned"].AsInt());
    }
}

std::string ListCharacter::GetListOwned() const {
    std::string out = "{\"list\":[";
    for (size_t i = 0; i < DtCharacterList.size(); ++i) {
        if (i > 0) out += ',';
        out += "{\"id\":\"";
        out += DtCharacterList[i]._id;
        // The flag is written as a quoted integer, "1" or "0", which SetListOwned reads back
        // through AsInt.
        out += "\", \"isOwned\":\"";
        out += std::to_string(GetIntFromBool(DtCharacterList[i]._isOwned));
        out += "\"}";
    }
    out += "]}";
    return out;
}

std::optional<std::string> ListCharacter::GetNameByID(const std::string& id) const {
    for (const auto& c : DtCharacterList)
        if (c._id == id) return c._Name;
    return std::nullopt;
}

std::optional<std::string> ListCharacter::GetIDStrByIdx(int idx) const {
    if (idx < 0 || static_cast<size_t>(idx) >= DtCharacterList.size()) return std::nullopt;
    return DtCharacterList[idx]._id;
}

std::shared_ptr<Texture> ListCharacter::GetSpriteByID(const std::string& id) const {
    for (const auto& c : DtCharacterList)
        if (c._id == id) return c._pictSprite;
    return nullptr;
}

DataCharacter* ListCharacter::GetDataCharacterByID(const std::string& id) {
    for (auto& c : DtCharacterList)
        if (c._id == id) return &c;
    return nullptr;
}

bool ListCharacter::LoadContent(const std::filesystem::path& contentDir, std::string& error) {
    auto fail = [&error](std::string why) {
        error = std::move(why);
        Log::Error("{}", error);
        return false;
    };
    pictS.clear();
    JsonNode list = LoadCatalogText(contentDir, catalogFile, DataCharaDetail, error);
    // LoadCatalogText has already logged the reason and put it in `error`, so this path doesn't go
    // through `fail`.
    if (!list.IsValid()) return false;
    const std::filesystem::path file = contentDir / catalogFile;

    for (int i = 0; i < list.Count(); ++i) {
        const std::string id = list[i]["id"].AsText();
        if (id.empty()) return fail(fmt::format("{}: dancer {} has no \"id\"", file.string(), i));
        const std::filesystem::path pict = contentDir / PortraitFile(id);
        // Portraits are appended in catalog order and the first failure ends the load, so pictS[i]
        // belongs to entry i.
        try {
            // Read now so a broken portrait stops the start, then let go until a screen shows it.
            pictS.push_back(Texture::LoadFile(pict.string()));
            pictS.back()->ReleasePixels();
        } catch (const std::exception& ex) {
            return fail(fmt::format("{}: dancer \"{}\" has no portrait: {}", file.string(), id, ex.what()));
        }
    }
    return true;
}

}  // namespace bs
