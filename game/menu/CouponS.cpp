/*
 * Redeems a typed coupon code and grants the dancer it names. The confirm button leads to the
 * backend's check, whose answer is looked up in the catalog; a known dancer is then handed to
 * DancerGrant, which may report several outcomes over time. isProgress goes up with the check and
 * stays up across both steps until the grant's first outcome or a failure, which blocks a second
 * confirm and closing in between. BuildPanel creates the panel and wires its parts.
 */
#include "menu/CouponS.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "menu/CoinShopLook.h"
#include "menu/DancerGrant.h"
#include "menu/MenuM.h"
#include "online/BackendClient.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "sound/SoundS.h"
#include "startup/ErrorWords.h"
#include "startup/InfoS.h"

namespace bs {

namespace {

GlobalVarS& Var() {
    return *GlobalVarS::Instance;
}

void ShowInfo(const std::string& text) {
    if (InfoS::Instance) InfoS::Instance->DisplayInfo(text);
}

}  // namespace

std::string CouponS::UnlockedText(const std::string& name) {
    return "Success Unlocked New Character\n\"" + name + "\"";
}

void CouponS::Awake() {
    if (confirmBtn) confirmBtn->AddListener([this] { ClickConfirm(); });
}

void CouponS::ClickConfirm() {
    // An empty field is ignored silently, without a request or a message.
    if (Var().isProgress || !inputCouponT || inputCouponT->GetText().empty()) return;
    CallApiCheckCoupon();
}

// Ends the chain at any step: the flag has to come down here, or the panel could neither confirm
// nor close again.
void CouponS::Fail(const std::string& report) {
    Var().isProgress = false;
    ShowInfo(report);
}

void CouponS::CallApiCheckCoupon() {
    Var().isProgress = true;
    // The redemption waits for the backend's answer: only it knows the code and what it gives.
    BackendClient::Of(GetEngine())
        .RedeemCoupon(
            inputCouponT->GetText(), catalogVersion,
            [this](const RedeemCoupon::Answer& redeemed) {
                Log::Info("Redeem coupon success");
                const auto* catalog = ListCharacter::Instance;
                // Only the first item of the answer counts, and name stays empty when there is no
                // item, no catalog or no match.
                const auto name = redeemed.itemIds.empty() || !catalog
                                      ? std::nullopt
                                      : catalog->GetNameByID(redeemed.itemIds[0]);
                // A coupon must grant a dancer of the catalog; anything else is not ours to grant.
                if (!name) {
                    Fail(redeemed.itemIds.empty()
                             ? "This coupon grants nothing"
                             : "This coupon grants an unknown item: " + redeemed.itemIds[0]);
                    return;
                }
                // Kept in members for the next step, which runs without arguments; the busy flag
                // stays up across the call.
                itemIDTemp = redeemed.itemIds[0];
                charaNameTemp = *name;
                CallApiUpdateCharaOwned();
            },
            [this](const ErrorReport& error) { Fail(ErrorWords::Logged(error)); }, this);
}

void CouponS::CallApiUpdateCharaOwned() {
    // Redeemed: the dancer is owed to the player, and the grant, the revoke and the owned list go
    // through the outbox.
    auto life = Life();
    // The callback gets its own copy of the name, since it can run after the panel is gone or
    // after another coupon has replaced charaNameTemp.
    const std::string name = charaNameTemp;
    auto first = std::make_shared<bool>(true);  // the chain still holds the busy flag
    const bool saved = DancerGrant::Start(
        GetEngine(), itemIDTemp, name, {},
        [this, life, name, first](ProgressOutbox::Outcome outcome, const std::string& report) {
            const bool waiting = *first;
            // A late outcome must leave the flag alone, as it may by then belong to another
            // request.
            if (waiting) Var().isProgress = false;
            *first = false;
            if (outcome == ProgressOutbox::Outcome::Refused) {
                ShowInfo(report);
                return;
            }
            if (outcome == ProgressOutbox::Outcome::Saved) {
                // The life check comes before the member is touched; ShowInfo is a free function
                // and needs no living panel.
                if (!life.expired() && inputCouponT) inputCouponT->SetText("");
                ShowInfo("Your coupon is redeemed and saved on this device. \"" + name +
                         "\" unlocks as soon as the game server answers.");
                return;
            }
            // After a save the player has already been told of the dancer, so a later success
            // passes without sound or message.
            if (!waiting) return;
            if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxLevelUp);
            if (!life.expired() && inputCouponT) inputCouponT->SetText("");
            ShowInfo(UnlockedText(name));
        });
    // Nothing was stored, so the flag is lowered here; the code itself is already spent, which is
    // why the text says so.
    if (!saved)
        Fail(
            "Your coupon is redeemed, but this device could not keep the steps that unlock the dancer. "
            "Check that the game's data folder can be written.");
}

void CouponS::ClickClose() {
    // Closing waits until the running request has ended. Without a menu the panel hides its own
    // node.
    if (Var().isProgress) return;
    if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxButton);
    if (MenuM::Instance)
        MenuM::Instance->ShowCouponS(false);
    else
        node->SetActive(false);
}

Node* CouponS::BuildPanel(Engine& engine, Node* parent) {
    Engine::BuildScope scope(engine);
    auto parts = CoinShopLook::Panel(parent, "CouponS", "COUPON", {960, 560});
    CoinShopLook::Label(parts.body, "Hint", "Type your coupon code to unlock a new dancer", 34,
                        Text::FontFace::Body, CoinShopLook::secondary, {0, -140}, {860, 60});

    // The field: a glass card with the typed text and a hint while it is empty.
    Image* field = CoinShopLook::Card(parts.body, "Field", {0, -30}, {760, 100});
    field->color = Color::Hex(0x0B0620, 0.7f);
    field->outlineColor = CoinShopLook::cyan;
    Text* typed = CoinShopLook::Label(field->node, "Text", "", 44, Text::FontFace::Title, CoinShopLook::white,
                                      {0, 0}, {700, 90});
    // Label turns best fit on; typed text keeps its size of 44 instead of shrinking as the code
    // grows.
    typed->bestFit = false;
    Text* hint = CoinShopLook::Label(field->node, "Placeholder", "XXXX-XXXX-XXXX", 44, Text::FontFace::Title,
                                     Color::Hex(0xB9B3D6, 0.45f), {0, 0}, {700, 90});
    auto* input = field->node->AddBehaviour<InputField>();
    input->textComponent = typed;
    input->placeholder = hint;
    input->characterLimit = 32;

    Button* confirm =
        CoinShopLook::WideButton(parts.body, "Confirm", "REDEEM", {0, 120}, {360, 90}, CoinShopLook::magenta);
    auto* coupon = parts.root->AddBehaviour<CouponS>();
    // Awake adds the listener only if confirmBtn is set, so this must be assigned before Awake
    // runs.
    coupon->confirmBtn = confirm;
    coupon->inputCouponT = input;
    // The raw pointer is fine to capture because the button sits in the tree of the root that
    // carries the behaviour.
    parts.closeBtn->AddListener([coupon] { coupon->ClickClose(); });
    return parts.root;
}

}  // namespace bs
