#include "menu/CouponS.h"

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/Text.h"
#include "menu/CoinShopLook.h"
#include "menu/MenuM.h"
#include "online/BackendClient.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "sound/SoundS.h"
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
    if (Var().isProgress || !inputCouponT || inputCouponT->GetText().empty()) return;
    CallApiCheckCoupon();
}

void CouponS::Fail(const std::string& report) {
    Var().isProgress = false;
    ShowInfo(report);
}

void CouponS::CallApiCheckCoupon() {
    Var().isProgress = true;
    auto fail = [this](const ErrorReport& error) { Fail(error.Report()); };
    BackendClient::Of(GetEngine())
        .RedeemCoupon(
            inputCouponT->GetText(), catalogVersion,
            [this, fail](const RedeemCoupon::Answer& redeemed) {
                Log::Info("Redeem coupon success");
                const auto* catalog = ListCharacter::Instance;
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
                itemIDTemp = redeemed.itemIds[0];
                charaNameTemp = *name;
                BackendClient::Of(GetEngine())
                    .GrantCharacter(
                        catalogVersion, itemIDTemp, charaNameTemp,
                        [this, fail](const GrantCharacter::Answer&) {
                            Log::Info("Grant Chara success");
                            if (ListCharacter::Instance)
                                if (auto* chara = ListCharacter::Instance->GetDataCharacterByID(itemIDTemp))
                                    chara->_isOwned = true;
                            BackendClient::Of(GetEngine())
                                .ExecuteFunction(
                                    ExecuteFunction::revokeItemPlayer, {{"itemID", itemIDTemp}},
                                    [this](const ExecuteFunction::Answer&) {
                                        Log::Info("success revoke user item");
                                        CallApiUpdateCharaOwned();
                                    },
                                    fail, this);
                        },
                        fail, this);
            },
            fail, this);
}

void CouponS::CallApiUpdateCharaOwned() {
    BackendClient::Of(GetEngine())
        .UpdatePlayerData(
            {{"ListOwnedChara",
              ListCharacter::Instance ? ListCharacter::Instance->GetListOwned() : std::string()}},
            [this](const UpdatePlayerData::Answer&) {
                Log::Info("Success update owned chara");
                Var().isProgress = false;
                if (SoundS::Instance) SoundS::Instance->PlaySfx(SoundS::sfxLevelUp);
                if (inputCouponT) inputCouponT->SetText("");
                ShowInfo(UnlockedText(charaNameTemp));
            },
            [this](const ErrorReport& error) { Fail(error.Report()); }, this);
}

void CouponS::ClickClose() {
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
    coupon->confirmBtn = confirm;
    coupon->inputCouponT = input;
    parts.closeBtn->AddListener([coupon] { coupon->ClickClose(); });
    return parts.root;
}

}  // namespace bs
