#pragma once
#include <string>

#include "engine/core/Behaviour.h"

namespace bs {

class Button;
class Engine;
class InputField;
class Node;

// The coupon dialog: a typed code is redeemed on the backend, and the dancer it grants is made
// the player's the way a bought one is (grant, revoke the item, store the owned list).
class CouponS : public Behaviour {
public:
    static constexpr const char* catalogVersion = "ver0";

    Button* confirmBtn = nullptr;
    InputField* inputCouponT = nullptr;
    std::string itemIDTemp;
    std::string charaNameTemp;

    void ClickConfirm();
    void ClickClose();
    void CallApiCheckCoupon();
    void CallApiUpdateCharaOwned();

    // "Success Unlocked New Character\n\"<name>\"".
    static std::string UnlockedText(const std::string& name);

    // The dialog under parent, hidden, with its close button bound to ClickClose. The CouponS
    // sits on the returned node.
    static Node* BuildPanel(Engine& engine, Node* parent);

protected:
    void Awake() override;

private:
    void Fail(const std::string& report);
};

}  // namespace bs
