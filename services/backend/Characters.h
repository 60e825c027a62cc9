#pragma once
#include <string>

#include "protocol/GrantCharacter.h"
#include "protocol/ListCharacters.h"
#include "services/backend/BackendContext.h"

namespace bs {

// Owned dancers: granted from inventory items, listed, and the item revoked after a grant.
class Characters {
public:
    static GrantCharacter::Answer Grant(BackendContext& ctx, const Session& session,
                                        const GrantCharacter::Request& q);
    static ListCharacters::Answer List(BackendContext& ctx, const Session& session);
    // "revokeItemPlayer": takes one of itemId out of the player's inventory, once the character
    // of that id has been granted. Answers the count left.
    static int64_t RevokeItem(BackendContext& ctx, const Session& session, const std::string& itemId);

    // The owned list ("ListOwnedChara") may mark as owned only the dancers every player owns
    // from the start and those granted to this player. ApiError otherwise.
    static void CheckOwnedList(StoreTx& tx, const std::string& playerId, const std::string& text);

    static bool IsGranted(StoreTx& tx, const std::string& playerId, const std::string& characterId);
};

}  // namespace bs
