#pragma once
#include <functional>
#include <string>

#include "online/ProgressOutbox.h"

namespace bs {

class Engine;

// What makes a dancer the player's once the backend has sold it or a coupon gave it: the grant,
// the bought item revoked from the inventory, the owned list stored. The three are owed to the
// player from that answer on, so they are saved in the progress outbox and sent in order from
// there: a lost answer or a closed game resumes them at the next chance. The dancer shows as
// owned only when the backend has granted it.
class DancerGrant {
public:
    static constexpr const char* catalogVersion = "ver0";

    // onOwned: the backend granted it (the catalog marks it owned first). onSettled: how the
    // first try of the whole chain went; a refusal carries its report, told once.
    using Owned = std::function<void()>;
    using Settled = std::function<void(ProgressOutbox::Outcome outcome, const std::string& report)>;

    // False when the steps could not be saved on this device (nothing was sent).
    static bool Start(Engine& engine, const std::string& itemId, const std::string& name, Owned onOwned,
                      Settled onSettled);
};

}  // namespace bs
