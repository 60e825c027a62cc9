#pragma once
#include <functional>

#include "engine/core/Behaviour.h"
#include "platform/InAppStore.h"

namespace bs {

class Button;
class Engine;
class Text;

// The local store's payment sheet: a full-screen shade that takes every touch and a card naming
// the pack and its price, with a confirm and a cancel button. It closes on either.
class InAppStoreOverlay : public Behaviour {
public:
    CoinPack pack;
    std::function<void(int coins)> onPurchased;

    Text* messageT = nullptr;
    Button* confirmBtn = nullptr;
    Button* cancelBtn = nullptr;

    void ClickConfirm();
    void ClickCancel();
    bool IsFinished() const { return finished; }

    // Builds the sheet as the last (topmost) root of the engine.
    static InAppStoreOverlay* Build(Engine& engine, const CoinPack& pack,
                                    std::function<void(int coins)> onPurchased);

protected:
    void Awake() override;

private:
    void Finish(bool purchased);

    bool finished = false;
};

}  // namespace bs
