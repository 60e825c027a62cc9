#pragma once
#include <string>
#include <vector>

#include "engine/core/Behaviour.h"

namespace bs {

class Button;
class CharaShopItemS;
class Engine;
class Node;
class ScrollView;
class Text;

// The shop panel: a coin page (packs sold through the platform's in-app store) and a
// character page (dancers sold for coins by the backend's store "charactershop"). Buying a
// dancer runs purchase -> grant -> revoke the bought item -> reload the list and store the
// owned list; a completed coin pack is credited with the server function "addCoin". A dancer the
// player can pay for is bought after one question (price, balance after); one they cannot shows
// a dimmed button with the coins missing.
class BuyS : public Behaviour {
public:
    static constexpr const char* storeId = "charactershop";
    static constexpr const char* currency = "CO";
    static constexpr const char* catalogVersion = "ver0";

    Node* rectCont = nullptr;           // child 0 the coin page, child 1 the character page
    Node* rectContCharaShop = nullptr;  // one child per dancer offer, in store order
    ScrollView* offerStrip =
        nullptr;                   // optional: the offers' scroll view, whose content is rectContCharaShop
    std::vector<Button*> btnShop;  // 0 the coin tab, 1 the character tab
    std::string charaItemPref = "Menu/CharaShopItem";
    int slideTab = 0;
    int valTemp = 0;
    CharaShopItemS* charaShopTemp = nullptr;
    // The question a purchase asks first: the dancer, the price and the balance after it.
    Node* confirmCont = nullptr;
    Text* confirmT = nullptr;
    Button* confirmYesBtn = nullptr;
    Button* confirmNoBtn = nullptr;

    void SetSlide(int tab) { slideTab = tab; }
    void ChangeTabs();
    void ClickTabBuyCoin();
    void ClickTabBuyChara();
    void CallApiGetCharaStore();
    void removeCharaContItems();
    void ClickCharaItemBuy(int i);
    // The answers to the question: yes buys (the purchase chain), no only closes the question.
    void ConfirmPurchase();
    void CancelPurchase();
    bool IsAsking() const;
    void CallApiPurchaseChara();
    void CallApiUpdateCharaOwned();
    void OnSuccessBuyCoin(int coins);
    void CallApiAddCoin(int coins);
    void ClickBuy();
    void ClickClose();
    // A coin pack's button: the click sound, then the in-app store runs the purchase.
    void ClickBuyCoinPack(const std::string& productId);

    // The panel under parent, hidden, with its close button bound to ClickClose and one card
    // per pack of the in-app store. The BuyS sits on the returned node.
    static Node* BuildPanel(Engine& engine, Node* parent);

protected:
    void Awake() override;
    void OnEnable() override;
    void LateUpdate() override;

private:
    void PlaceOffers();
    // The bought dancer's grant, revoke and owned list, through the progress outbox.
    void GrantBought(const std::string& id, const std::string& name);
    void AskPurchase(const CharaShopItemS& offer);
    void ShowTabLook();
};

}  // namespace bs
