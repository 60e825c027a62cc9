/*
 * Runs the shop panel, where coin packs are bought through the in-app store and dancers are bought
 * for coins from the backend. Changing tab shows one page, and the dancer page reloads its offers
 * from the backend each time. A press on an offer leads through a check of the coin total and a
 * question to the purchase, then to the grant, and ends by loading the list again. The shared flag
 * isProgress is raised at the start of a backend request and has to be lowered on each way out,
 * because tabs, offers and the confirm button refuse to act while it is up.
 */
#include "menu/BuyS.h"

#include <memory>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "menu/CharaShopItemS.h"
#include "menu/CoinCredit.h"
#include "menu/CoinShopItemS.h"
#include "menu/CoinShopLook.h"
#include "menu/DancerGrant.h"
#include "menu/MenuM.h"
#include "online/BackendClient.h"
#include "platform/InAppStore.h"
#include "profile/GlobalVarS.h"
#include "profile/ListCharacter.h"
#include "sound/SoundS.h"
#include "startup/ErrorWords.h"
#include "startup/InfoS.h"
#include "ui/AnimShowUI.h"
#include "ui/UiKit.h"

namespace bs {

namespace {

void PlaySfx(int id) {
    if (SoundS::Instance) SoundS::Instance->PlaySfx(id);
}

void ShowReport(const std::string& text) {
    if (InfoS::Instance) InfoS::Instance->DisplayInfo(text);
}

// Dereferences the instance without a test, so a GlobalVarS must exist before any caller runs.
// LateUpdate, which runs unprompted, tests for it first.
GlobalVarS& Var() {
    return *GlobalVarS::Instance;
}

}  // namespace

// The tabs are wired from btnShop, so that list has to be filled before Awake runs; a missing or
// null tab is simply left out.
void BuyS::Awake() {
    if (btnShop.size() > 0 && btnShop[0]) btnShop[0]->AddListener([this] { ClickTabBuyCoin(); });
    if (btnShop.size() > 1 && btnShop[1]) btnShop[1]->AddListener([this] { ClickTabBuyChara(); });
}

// Pages and tabs are matched by index: child i of rectCont belongs to btnShop[i]. Calling this
// with the dancer tab already open still fetches the offers anew.
void BuyS::ChangeTabs() {
    if (!rectCont) return;
    for (size_t i = 0; i < btnShop.size(); ++i)
        if (Node* page = rectCont->Child(i)) page->SetActive(static_cast<int>(i) == slideTab);
    ShowTabLook();
    if (slideTab == 1) CallApiGetCharaStore();
}

void BuyS::ShowTabLook() {
    for (size_t i = 0; i < btnShop.size(); ++i) {
        if (!btnShop[i]) continue;
        const bool on = static_cast<int>(i) == slideTab;
        if (auto* img = btnShop[i]->node->Get<Image>())
            img->color = on ? CoinShopLook::magenta : CoinShopLook::border;
    }
}

// A press during a request is dropped, as it would start a second list request and both would
// share the one busy flag. slideTab must be set before ChangeTabs, which reads it.
void BuyS::ClickTabBuyChara() {
    if (Var().isProgress) return;
    PlaySfx(SoundS::sfxButton);
    slideTab = 1;
    ChangeTabs();
}

void BuyS::ClickTabBuyCoin() {
    if (Var().isProgress) return;
    PlaySfx(SoundS::sfxButton);
    slideTab = 0;
    ChangeTabs();
}

void BuyS::CallApiGetCharaStore() {
    Var().isProgress = true;
    BackendClient::Of(GetEngine())
        .GetStoreItems(
            storeId,
            [this](const GetStoreItems::Answer& answer) {
                Var().isProgress = false;
                // The old offers go only once an answer has arrived, so a failed request leaves
                // the previous list on screen.
                removeCharaContItems();
                if (!rectContCharaShop) return;
                auto* catalog = ListCharacter::Instance;
                for (size_t i = 0; i < answer.items.size(); ++i) {
                    const StoreItem& storeItem = answer.items[i];
                    Node* n = GetEngine().Instantiate(charaItemPref, rectContCharaShop);
                    auto* item = n ? n->Get<CharaShopItemS>() : nullptr;
                    if (!item) continue;
                    item->SetID(storeItem.itemId);
                    if (catalog) {
                        // A dancer the catalogue has no name for is shown under its raw id.
                        item->SetName(catalog->GetNameByID(storeItem.itemId).value_or(storeItem.itemId));
                        item->SetImg(catalog->GetSpriteByID(storeItem.itemId));
                    }
                    const DataCharacter* chara =
                        catalog ? catalog->GetDataCharacterByID(storeItem.itemId) : nullptr;
                    if (chara && chara->_isOwned) {
                        // Price 0 marks an offer that is not for sale, here because it is owned.
                        // LateUpdate skips such offers, so the affordable look never replaces the
                        // owned one.
                        item->SetPrice(0);
                        item->ShowOwned(true);
                    } else {
                        auto price = storeItem.prices.find(currency);
                        // An item without a price in coins is shown but cannot be bought.
                        if (price == storeItem.prices.end()) {
                            item->SetPrice(0);
                            if (item->buyBtn) item->buyBtn->node->SetActive(false);
                            continue;
                        }
                        item->SetPrice(static_cast<int>(price->second));
                        item->ShowOwned(false);
                        // The listener keeps the offer's position in the answer, not a pointer to
                        // it. Offers that are owned or have no price are still created as
                        // children, so they hold their place and the positions after them stay
                        // true.
                        const int index = static_cast<int>(i);
                        item->GetBtn()->AddListener([this, index] { ClickCharaItemBuy(index); });
                    }
                }
                PlaceOffers();
            },
            [](const ErrorReport& error) {
                Var().isProgress = false;
                ShowReport(ErrorWords::Logged(error));
            },
            this);
}

// Needs rectContCharaShop to be set; the store callback checks that before it calls here.
void BuyS::PlaceOffers() {
    // Offers stand in one row, centred; the container's children still being destroyed are
    // skipped (they go at the end of this frame).
    std::vector<Node*> live;
    for (size_t i = 0; i < rectContCharaShop->ChildCount(); ++i)
        if (!rectContCharaShop->Child(i)->IsDestroyed()) live.push_back(rectContCharaShop->Child(i));
    const float step = 340, width = 320;
    // The row's length is one step per offer less the last gap of 20: four offers take 1340 and
    // five take 1680. In a room of 1440 four are centred with the first at -510, while five start
    // at -720 + 160 + 10 = -550.
    const float row = step * static_cast<float>(live.size()) - (step - width);
    const float room = rectContCharaShop->size.x;
    // Centred while they fit; from the left edge, to be scrolled, once they do not.
    const float first =
        row <= room ? -step * (static_cast<float>(live.size()) - 1) / 2 : -room / 2 + width / 2 + 10;
    for (size_t i = 0; i < live.size(); ++i)
        live[i]->anchoredPosition = {first + step * static_cast<float>(i), 0};
    // Setting the offset to its own value sends it through SetOffset again now that the offers
    // have moved.
    if (offerStrip) offerStrip->SetOffset(offerStrip->Offset());
}

// Listeners are taken off before Destroy because the old nodes live until the end of the frame. A
// press on one in that time would otherwise pass its old position to ClickCharaItemBuy, which
// would look it up in the new list.
void BuyS::removeCharaContItems() {
    if (!rectContCharaShop) return;
    for (size_t i = 0; i < rectContCharaShop->ChildCount(); ++i) {
        Node* child = rectContCharaShop->Child(i);
        if (auto* item = child->Get<CharaShopItemS>())
            if (item->GetBtn()) item->GetBtn()->RemoveAllListeners();
        child->Destroy();
    }
    // The chosen offer may be one of the nodes just destroyed, so the pointer must not outlive
    // this call.
    charaShopTemp = nullptr;
}

void BuyS::ClickCharaItemBuy(int i) {
    if (Var().isProgress || !rectContCharaShop) return;
    // Offer i among the live offers: the list being replaced this frame does not count.
    int seen = 0;
    CharaShopItemS* offer = nullptr;
    for (size_t k = 0; k < rectContCharaShop->ChildCount(); ++k) {
        Node* child = rectContCharaShop->Child(k);
        if (child->IsDestroyed()) continue;
        // The count rises for each live child, whether or not it matches. With two destroyed
        // children in front, i = 1 finds the child at index 3.
        if (seen++ == i) {
            offer = child->Get<CharaShopItemS>();
            break;
        }
    }
    if (!offer) return;
    charaShopTemp = offer;
    // A total equal to the price is enough: 500 coins for a price of 500 goes on to the question,
    // with a balance after of 0.
    if (Var().totCoin < offer->GetPrice()) {
        PlaySfx(SoundS::sfxRefuse);
        return;
    }
    PlaySfx(SoundS::sfxButton);
    AskPurchase(*offer);
}

// Without a confirm node there is nothing to ask with, so the purchase starts at once. Otherwise
// the offer waits in charaShopTemp until ConfirmPurchase picks it up.
void BuyS::AskPurchase(const CharaShopItemS& offer) {
    if (!confirmCont) {
        CallApiPurchaseChara();
        return;
    }
    const std::string name = offer.nameT ? offer.nameT->text : offer.GetID();
    if (confirmT)
        confirmT->text = name + " for " + std::to_string(offer.GetPrice()) +
                         " coins?\nYour balance after: " + std::to_string(Var().totCoin - offer.GetPrice());
    confirmCont->SetActive(true);
}

bool BuyS::IsAsking() const {
    return confirmCont && confirmCont->ActiveSelf();
}

void BuyS::ConfirmPurchase() {
    // charaShopTemp is empty if the list was replaced while the question stood open, and then
    // there is no offer left to buy.
    if (Var().isProgress || !charaShopTemp) return;
    if (confirmCont) confirmCont->SetActive(false);
    PlaySfx(SoundS::sfxButton);
    CallApiPurchaseChara();
}

// No request has been sent at this point, so there is nothing to undo. charaShopTemp keeps its
// value until the next offer is pressed or the list is replaced.
void BuyS::CancelPurchase() {
    if (confirmCont) confirmCont->SetActive(false);
    PlaySfx(SoundS::sfxButton);
}

// A question left open when the panel was hidden must not greet the player on return. The tab
// shown is whatever slideTab holds, so SetSlide before enabling chooses the page.
void BuyS::OnEnable() {
    if (confirmCont) confirmCont->SetActive(false);
    ChangeTabs();
}

void BuyS::LateUpdate() {
    // The coin total moves (a pack, free coins, a purchase): the buttons follow it.
    if (!rectContCharaShop || !GlobalVarS::Instance) return;
    for (size_t i = 0; i < rectContCharaShop->ChildCount(); ++i) {
        Node* child = rectContCharaShop->Child(i);
        auto* offer = child->IsDestroyed() ? nullptr : child->Get<CharaShopItemS>();
        // Owned and unpriced offers both carry price 0 and drop out here, as do offers whose
        // button is hidden.
        if (offer && offer->GetPrice() > 0 && offer->GetBtn() && offer->GetBtn()->node->ActiveSelf())
            offer->ShowAffordable(Var().totCoin);
    }
}

void BuyS::CallApiPurchaseChara() {
    if (!charaShopTemp) return;
    Var().isProgress = true;
    // The chain outlives the list it started from (the list is rebuilt at its end), so it
    // carries the offer's id rather than the offer.
    const std::string id = charaShopTemp->GetID();
    auto& client = BackendClient::Of(GetEngine());
    // The failure handler captures nothing from the panel, so lowering the flag and reporting the
    // error do not depend on it.
    auto fail = [](const ErrorReport& error) {
        Var().isProgress = false;
        ShowReport(ErrorWords::Logged(error));
    };
    // The purchase itself waits for the backend's answer: only the backend can check the price and
    // the balance, and nothing is shown as bought before it said yes.
    client.PurchaseItem(
        storeId, currency, id, charaShopTemp->GetPrice(),
        [this, id](const PurchaseItem::Answer& bought) {
            Log::Info("success purchase chara");
            const std::string boughtId = bought.items.empty() ? id : bought.items[0].itemId;
            // The total drops by the price the backend reports, not the one on the card. If the
            // answer lists no items, the requested id is used and the total is left as it is.
            if (!bought.items.empty()) Var().totCoin -= static_cast<int>(bought.items[0].unitPrice);
            if (MenuM::Instance) MenuM::Instance->DisplayCoin();
            std::string name;
            if (ListCharacter::Instance) name = ListCharacter::Instance->GetNameByID(boughtId).value_or("");
            // The busy flag is still up here; from now on GrantBought is responsible for lowering
            // it.
            GrantBought(boughtId, name);
        },
        fail, this);
}

void BuyS::GrantBought(const std::string& id, const std::string& name) {
    // Paid for: the rest is owed to the player and goes through the outbox.
    auto life = Life();
    // Both callbacks need to see the same value, hence the shared pointer. It turns false at the
    // first outcome, after which isProgress may belong to some other request.
    auto first = std::make_shared<bool>(true);  // the chain still holds the busy flag
    const bool saved = DancerGrant::Start(
        GetEngine(), id, name,
        [this, life, first] {
            // Granted later, after a lost answer: the list shows it owned.
            if (!*first && !life.expired() && !Var().isProgress && node->ActiveInHierarchy())
                CallApiGetCharaStore();
        },
        [this, life, first](ProgressOutbox::Outcome outcome, const std::string& report) {
            const bool waiting = *first;
            *first = false;
            if (outcome == ProgressOutbox::Outcome::Refused) {
                // A refusal that comes after the first outcome leaves the flag alone, since the
                // purchase gave it up earlier.
                if (waiting) Var().isProgress = false;
                ShowReport(report);
                return;
            }
            if (outcome == ProgressOutbox::Outcome::Saved) {
                Var().isProgress = false;
                ShowReport(
                    "Your dancer is paid for and saved on this device. It unlocks as soon as the game "
                    "server answers.");
                return;
            }
            // With the panel gone there is no list to reload, so the flag is lowered here.
            // Otherwise it stays up and the reload below lowers it when its answer or error comes.
            if (life.expired()) {
                Var().isProgress = false;
                return;
            }
            CallApiGetCharaStore();
        });
    if (!saved) {
        // Without this the flag would stay up, and tabs, offers and the confirm button would
        // ignore presses from then on.
        Var().isProgress = false;
        ShowReport(
            "Your dancer is paid for, but this device could not keep the steps that unlock it. "
            "Check that the game's data folder can be written.");
    }
}

void BuyS::CallApiUpdateCharaOwned() {
    if (!ListCharacter::Instance) return;
    ProgressOutbox::Of(GetEngine())
        .Add(BackendClient::Of(GetEngine()).PlayerId(),
             {ProgressOutbox::PlayerData({{"ListOwnedChara", ListCharacter::Instance->GetListOwned()}})});
}

void BuyS::OnSuccessBuyCoin(int coins) {
    CallApiAddCoin(coins);
}

// The credit callback captures the amount and the life token but not the panel, so the coins still
// reach the total if the panel is destroyed first. The token decides only whether the shop is
// closed as well.
void BuyS::CallApiAddCoin(int coins) {
    // The store has taken the payment: the coins are owed, saved before they are sent.
    valTemp = coins;
    auto life = Life();
    const bool saved = CoinCredit::Start(
        GetEngine(), coins,
        [life, coins] {
            if (MenuM::Instance) {
                MenuM::Instance->UpdateCoin(coins);
                if (!life.expired()) MenuM::Instance->ShowBuyS(false, 0);
            } else {
                Var().totCoin += coins;
            }
        },
        [](const std::string& report) { ShowReport(report); });
    if (!saved)
        ShowReport(
            "The coins of your pack could not be saved on this device, so they were not added. "
            "Check that the game's data folder can be written.");
}

void BuyS::ClickBuy() {
    PlaySfx(SoundS::sfxButton);
}

void BuyS::ClickBuyCoinPack(const std::string& productId) {
    ClickBuy();
    std::weak_ptr<const bool> life = Life();
    InAppStore::Of(GetEngine()).Purchase(productId, [this, life](int coins) {
        if (!life.expired()) OnSuccessBuyCoin(coins);
    });
}

// MenuM closes the shop when there is one; without it the panel hides its own node.
void BuyS::ClickClose() {
    PlaySfx(SoundS::sfxButton);
    if (MenuM::Instance)
        MenuM::Instance->ShowBuyS(false, 0);
    else
        node->SetActive(false);
}

Node* BuyS::BuildPanel(Engine& engine, Node* parent) {
    Engine::BuildScope scope(engine);
    CharaShopItemS::RegisterTemplate(engine);
    auto parts = CoinShopLook::Panel(parent, "BuyS", "SHOP", {1500, 840});

    Button* coinTab = CoinShopLook::WideButton(parts.body, "TabCoins", "COINS", {-170, -300}, {300, 72},
                                               CoinShopLook::magenta);
    Button* charaTab = CoinShopLook::WideButton(parts.body, "TabDancers", "DANCERS", {170, -300}, {300, 72},
                                                CoinShopLook::border);

    Node* pages = parts.body->CreateChild("Pages");
    pages->anchoredPosition = {0, 50};
    pages->size = {1440, 520};

    // The coin page must be created before the dancer page, because ChangeTabs finds pages by
    // child index, in the order of btnShop below.
    Node* coinPage = pages->CreateChild("CoinPage");
    coinPage->size = {1440, 520};
    Node* charaPage = pages->CreateChild("CharaPage");
    charaPage->size = {1440, 520};
    // The offers stand in one row that scrolls sideways once there are more than fit.
    ScrollView* strip = UiKit::ScrollList(charaPage, "Strip", "Offers", {0, -10}, {1440, 540}, true);
    strip->endPadding = 0;
    Node* offers = strip->content;
    offers->size = {1440, 520};

    auto* buy = parts.root->AddBehaviour<BuyS>();
    buy->rectCont = pages;
    buy->rectContCharaShop = offers;
    buy->offerStrip = strip;
    buy->btnShop = {coinTab, charaTab};

    const auto& packs = InAppStore::Of(engine).Packs();
    const float step = 340;
    // Centres the cards around x = 0: three packs stand at -340, 0 and 340, and a single pack at
    // 0.
    const float first = -step * (static_cast<float>(packs.size()) - 1) / 2;
    for (size_t i = 0; i < packs.size(); ++i) {
        auto* pack =
            CoinShopItemS::Build(engine, coinPage, packs[i], {first + step * static_cast<float>(i), 0});
        // The id is copied into the listener, so a press does not read it back from the card.
        const std::string productId = pack->productId;
        pack->buyBtn->AddListener([buy, productId] { buy->ClickBuyCoinPack(productId); });
    }
    parts.closeBtn->AddListener([buy] { buy->ClickClose(); });

    // The question before a dancer is bought, over the whole panel.
    Node* ask = CoinShopLook::Fill(parts.root, "Confirm");
    auto* askGroup = ask->AddBehaviour<CanvasGroup>();
    askGroup->blocksRaycasts = true;
    CoinShopLook::Plate(ask, CoinShopLook::outline.WithAlpha(0.55f))->raycastTarget = true;
    Image* card = CoinShopLook::Card(ask, "Card", {0, 0}, {760, 400});
    card->color = CoinShopLook::glass.WithAlpha(0.97f);
    card->cornerRadius = 24;
    card->outlineColor = CoinShopLook::border;
    Node* askHeader = CoinShopLook::Place(card->node, "Header", {0, 0}, {760, 96});
    CoinShopLook::HeaderBar(askHeader, "BUY THIS DANCER?", 760, CoinShopLook::white.WithAlpha(0.95f), 88);
    buy->confirmT = CoinShopLook::Label(card->node, "Question", "", 38, Text::FontFace::Body,
                                        CoinShopLook::white, {0, 10}, {680, 130});
    buy->confirmT->lineSpacing = 1.2f;
    buy->confirmYesBtn =
        CoinShopLook::WideButton(card->node, "Yes", "BUY", {-170, 130}, {280, 80}, CoinShopLook::magenta);
    buy->confirmNoBtn =
        CoinShopLook::WideButton(card->node, "No", "CANCEL", {170, 130}, {280, 80}, CoinShopLook::border);
    buy->confirmYesBtn->AddListener([buy] { buy->ConfirmPurchase(); });
    buy->confirmNoBtn->AddListener([buy] { buy->CancelPurchase(); });
    auto* askPop = ask->AddBehaviour<AnimShowUI>();
    askPop->cg = askGroup;
    askPop->rect = card->node;
    // Setting confirmCont is what makes AskPurchase ask at all. The node starts hidden, so
    // IsAsking is false until an offer is pressed.
    buy->confirmCont = ask;
    ask->SetActive(false);
    return parts.root;
}

}  // namespace bs
