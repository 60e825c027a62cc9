#pragma once
#include <functional>
#include <string>

namespace bs {

class Engine;

// A coin credit the player waits on (the coins of a watched video, of a bought pack). It is saved
// in the progress outbox before it is sent, and it counts as soon as the backend took it or, when
// the backend does not answer, at once: the coins show and reach the backend later. A refusal is
// told to the player, and coins shown already are taken back. The busy flag is set until the
// first outcome.
class CoinCredit {
public:
    using Credited = std::function<void()>;
    using Refused = std::function<void(const std::string& report)>;

    // False, with nothing changed, when the credit could not be saved on this device.
    static bool Start(Engine& engine, int coins, Credited onCredited, Refused onRefused);
};

}  // namespace bs
