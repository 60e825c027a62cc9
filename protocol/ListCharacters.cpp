#include "protocol/ListCharacters.h"

#include "protocol/FieldReader.h"

namespace bs {

ListCharacters::Request ListCharacters::Request::FromJson(const nlohmann::json& body) {
    FieldReader r(body);  // checks it is an object; nothing is read
    return {};
}

nlohmann::json ListCharacters::Answer::ToJson() const {
    nlohmann::json list = nlohmann::json::array();
    for (const auto& c : characters)
        list.push_back(
            {{"characterId", c.characterId}, {"characterName", c.characterName}, {"granted", c.granted}});
    return {{"characters", list}};
}

ListCharacters::Answer ListCharacters::Answer::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    Answer a;
    auto it = body.find("characters");
    if (it == body.end() || !it->is_array()) throw ProtocolError("characters", "must be a list");
    for (const auto& e : *it) {
        FieldReader er(e, "characters[].");
        a.characters.push_back(
            {er.String("characterId", 64), er.String("characterName", 256), er.Bool("granted", false)});
    }
    return a;
}

}  // namespace bs
