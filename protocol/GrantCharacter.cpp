/*
 * Carries the character grant request and its answer to and from JSON. Both directions use the
 * same member names, so a change to one must be made in the other.
 */
#include "protocol/GrantCharacter.h"

#include "protocol/FieldReader.h"

namespace bs {

nlohmann::json GrantCharacter::Request::ToJson() const {
    return {{"catalogVersion", catalogVersion}, {"itemId", itemId}, {"characterName", characterName}};
}

GrantCharacter::Request GrantCharacter::Request::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    Request q;
    q.catalogVersion = r.String("catalogVersion", 64);
    q.itemId = r.String("itemId", 64);
    // Optional in the request, where an absent name reads as empty; the answer must carry one.
    q.characterName = r.String("characterName", 256, false);
    return q;
}

nlohmann::json GrantCharacter::Answer::ToJson() const {
    return {{"characterId", characterId}, {"characterName", characterName}};
}

GrantCharacter::Answer GrantCharacter::Answer::FromJson(const nlohmann::json& body) {
    FieldReader r(body);
    return {r.String("characterId", 64), r.String("characterName", 256)};
}

}  // namespace bs
