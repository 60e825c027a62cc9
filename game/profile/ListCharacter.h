#pragma once
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/TextResource.h"
#include "engine/core/Texture.h"
#include "profile/CatalogList.h"
#include "profile/DataCharacter.h"

namespace bs {

// The fixed catalog of dancers, the player's owned flags, and the owned-list text stored on
// the backend under "ListOwnedChara". A dancer's position in DtCharacterList is the dancer
// index (charaID); its id ties together the backend item, the template "Chara/<id>" and the
// owned list.
//
// Catalog text: {"list":[{"name":"...","id":"...","isOwned":1}, ...]} ("isOwned" may also be a
// string holding the integer). Entry i takes portrait i of pictS.
class ListCharacter : public CatalogList<ListCharacter> {
public:
    static constexpr const char* nodeName = "ListCharacter";
    // Where the catalog and portraits live in the content directory.
    static constexpr const char* catalogFile = "characters.json";
    static std::string PortraitFile(const std::string& id) { return "pict/portrait_" + id + ".png"; }

    TextResource DataCharaDetail;                 // the catalog text, set in the scene
    std::vector<std::shared_ptr<Texture>> pictS;  // one portrait per entry, catalog order
    std::vector<DataCharacter> DtCharacterList;   // built by Init

    // Builds DtCharacterList from DataCharaDetail and pictS. A text that is not an object with
    // a "list" array gives an empty catalog; an entry without its portrait is kept with no
    // picture. Both are logged, naming the file, and return false with the reason in
    // InitError(): the game cannot run without its catalog.
    bool Init();

    // Applies a stored owned list, entry i to record i, where the ids agree. A text that is
    // not an object with a "list" array changes nothing.
    void SetListOwned(const std::string& val);
    // {"list":[{"id":"a", "isOwned":"1"},{"id":"b", "isOwned":"0"}]} for the current flags.
    std::string GetListOwned() const;

    // Lookups by id walk the catalog from the start and take the first exact match. "None" is
    // std::nullopt for texts and nullptr for pictures and records.
    std::optional<std::string> GetNameByID(const std::string& id) const;
    std::optional<std::string> GetIDStrByIdx(int idx) const;
    std::shared_ptr<Texture> GetSpriteByID(const std::string& id) const;
    // The record itself, so the shop and coupons can mark a granted dancer as owned. Stays
    // valid until the next Init.
    DataCharacter* GetDataCharacterByID(const std::string& id);

    static bool GetBoolFromInt(int val) { return val != 0; }
    static int GetIntFromBool(bool val) { return val ? 1 : 0; }

    // Reads the catalog text and every dancer's portrait from contentDir into DataCharaDetail
    // and pictS. False, logged and with the reason in `error`, when the text is missing or
    // malformed or a dancer has no portrait.
    bool LoadContent(const std::filesystem::path& contentDir, std::string& error);
};

}  // namespace bs
