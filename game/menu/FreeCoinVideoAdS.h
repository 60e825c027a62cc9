#pragma once

#include "engine/core/Behaviour.h"

namespace bs {

class Button;
class Engine;
class Node;

// The free-coin dialog: watching a rewarded video to its end credits freeCoinVal coins with
// the server function "addCoin".
class FreeCoinVideoAdS : public Behaviour {
public:
    Button* yesBtn = nullptr;
    Button* noBtn = nullptr;
    int freeCoinVal = 100;

    void InitBtn();
    void ClickYes();
    void ClickNo();
    void ClickClose();
    void FinishRewardedVideo(bool isSuccess);
    void CallApiAddCoin(int coins);

    // The dialog under parent, hidden, with its close button bound to ClickClose. The
    // FreeCoinVideoAdS sits on the returned node.
    static Node* BuildPanel(Engine& engine, Node* parent);

protected:
    void Awake() override { InitBtn(); }
};

}  // namespace bs
